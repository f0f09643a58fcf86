#pragma once

#include <string>

class PsdItemSet;

namespace render
{
class Graphics;
class Image;
} // namespace render

namespace Sexy
{

class QstField;

// A close-up's close (325) or skip (326) button: three pictures of the interface set in one box,
// a fade, a countdown that uncovers the picture from the left, and over/down weights once ready.
class FieldButton
{
public:
    static constexpr int kCloseId = 325;
    static constexpr int kSkipId = 326;

    // Takes the three named pictures from the set; a missing one is left out (never drawn, never
    // hit). The frame margins are the game's close-up margins.
    FieldButton(QstField* owner, int id, PsdItemSet* set, const std::wstring& normal, const std::wstring& over,
                const std::wstring& down, int frameMarginX, int frameMarginY);
    ~FieldButton();
    FieldButton(const FieldButton&) = delete;
    FieldButton& operator=(const FieldButton&) = delete;

    // Starts a countdown of that many seconds (0: ready at once); the elapsed time stays.
    void SetCountdown(float seconds);
    void Update(float dt);
    void Draw(render::Graphics* graphics) const;
    // An opaque pixel of the normal picture at its drawn place.
    bool HitTest(int x, int y) const;
    bool IsReady() const { return m_progress == 1.0f; }
    void Move(int dx, int dy)
    {
        m_x += dx;
        m_y += dy;
    }

    QstField* m_owner;
    int m_id;
    int m_width = 0;
    int m_height = 0;
    render::Image* m_normalImage = nullptr;
    int m_normalOffsetX = 0;
    int m_normalOffsetY = 0;
    render::Image* m_overImage = nullptr;
    int m_overOffsetX = 0;
    int m_overOffsetY = 0;
    render::Image* m_downImage = nullptr;
    int m_downOffsetX = 0;
    int m_downOffsetY = 0;
    float m_alpha = 1.0f;
    float m_overAlpha = 0.0f;
    float m_downAlpha = 0.0f;
    bool m_isOver = false;
    bool m_isPressed = false;
    float m_progress = 1.0f;
    float m_total = 0.0f;
    float m_elapsed = 0.0f;
    int m_x = 0;
    int m_y = 0;
    bool m_isVisible = true;
};

} // namespace Sexy
