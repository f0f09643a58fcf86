#pragma once

#include "Corvane/Core/Math/Color.h"

#include <string>

class GameServices;

namespace render
{
class Font;
class Graphics;
} // namespace render

namespace Sexy
{

// The small box that follows the pointer with the name of the inventory item under it. Only the
// first tooltip of a board slides in; later ones appear in place. Fades at 10 per second.
class ToolTip
{
public:
    // Its font, the pointer it follows and the screen come from the services.
    explicit ToolTip(const GameServices* services = nullptr) : m_services(services) {}
    virtual ~ToolTip() = default;

    virtual void Draw(render::Graphics* graphics);
    virtual void Reserved() {}

    // An empty text asks it to fade out; the same text again restarts the hide delay. Seconds -1
    // means the default of 3.
    void Show(const std::wstring& text, int unusedX = 0, int unusedY = 0, float seconds = -1.0f);
    void Update(float dt);

    const std::wstring& GetText() const { return m_text; }
    const std::wstring& GetPendingText() const { return m_pending; }
    float GetOpacity() const { return m_opacity; }
    float GetSlide() const { return m_slide; }
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    int GetBoxWidth() const { return m_boxWidth; }
    int GetTextHeight() const { return m_textHeight; }
    float GetHideDelay() const { return m_hideDelay; }

private:
    void TakePending();

    const GameServices* m_services;
    std::wstring m_text;
    std::wstring m_pending;
    bool m_hideRequest = false;
    float m_opacity = 0.0f;
    float m_slide = 0.0f;
    int m_slideX = 10;
    int m_slideY = 0;
    float m_hideDelay = 0.0f;
    int m_x = 0;
    int m_y = 0;
    int m_boxWidth = 300;
    int m_textHeight = 0;
};

// The part of the screen a banner lays its text out in; only the width and the left and right
// margins matter.
struct MessageBubbleArea
{
    bool flag = false;
    int x = 0;
    int width = 1024;
    int reserved1 = 0;
    int reserved2 = 0;
    int marginLeft = 0;
    int marginTop = 0;
    int marginRight = 0;
    int marginBottom = 0;
};

// The banner that slides down from the top edge with a message, stays for its reading time and
// slides back up; a new text while it shows makes it go up first.
class MessageBubble
{
public:
    enum EState : int
    {
        STATE_IDLE = 0,
        STATE_DOWN = 1,
        STATE_SHOWING = 2,
        STATE_UP = 3,
    };

    // Its font and the screen come from the services.
    MessageBubble(const MessageBubbleArea& area, const math::Color& colour,
                  const GameServices* services = nullptr);
    virtual ~MessageBubble() = default;

    virtual void Draw(render::Graphics* graphics);
    // Whether the banner covers a point at height y.
    virtual bool IsCovering(int x, int y) const;
    virtual void Hide();

    // Seconds -1: the text's reading time.
    void Show(const std::wstring& text, int unusedX = 0, int unusedY = 0, float seconds = -1.0f);
    void Update(float dt);

    // The slide eased at both ends, 0 when the banner has no height.
    float GetOffset() const;
    int GetState() const { return m_state; }
    float GetSlide() const { return m_slide; }
    float GetShowTime() const { return m_showTime; }
    int GetBannerHeight() const { return m_bannerHeight; }
    const std::wstring& GetText() const { return m_text; }
    const std::wstring& GetPendingText() const { return m_pending; }
    int GetLayoutWidth() const { return m_area.width - m_area.marginLeft - m_area.marginRight; }

private:
    void TakePending();

    std::wstring m_text;
    std::wstring m_pending;
    float m_slide = 0.0f;
    float m_showTime = 0.0f;
    int m_state = STATE_IDLE;
    bool m_hideRequest = false;
    int m_bannerHeight = 0;
    MessageBubbleArea m_area;
    math::Color m_colour;
    const GameServices* m_services;
};

} // namespace Sexy
