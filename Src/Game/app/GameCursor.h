#pragma once

#include "Corvane/Core/Widget/CursorWidget.h"

#include <memory>

namespace render
{
class Image;
class Render;
}

namespace Sexy
{

// The kinds of the game's pointer.
enum EQstCursorType : int
{
    CURSOR_ARROW0 = 0,
    CURSOR_ARROW = 1,
    CURSOR_RED = 2,
    CURSOR_DOOR = 3,
    // The two active pictures alternating.
    CURSOR_ACTIVE = 4,
    CURSOR_MAGNIFIER = 5,
};

} // namespace Sexy

// The game's own mouse pointer: a picture at half size whose top-left corner lies 50 logical pixels
// up and left of the pointer, chosen by the requested kind. The frame manager moves the widget's
// empty layer with the pointer and draws it last; the pictures are drawn by the pre-draw hook. The
// cursor owns its pictures and its layer, and is its own listener.
class GameCursor : public widget::CursorWidget, public widget::WidgetListener
{
public:
    static constexpr float kToggleSeconds = 0.3f;

    GameCursor();
    ~GameCursor() override;
    GameCursor(const GameCursor&) = delete;
    GameCursor& operator=(const GameCursor&) = delete;

    // The seven pictures in field order through the renderer (the application's when null); stops
    // at the first that fails, logs its name and returns the loader's code; the ones before stay.
    CVResultEnum LoadImages(render::Render* render = nullptr);

    // Hidden, it draws nothing and its active animation stands still.
    void SetVisible(bool visible) { m_visible = visible; }
    bool IsVisible() const { return m_visible; }
    void SetKind(int kind) { m_kind = kind; }
    int GetKind() const { return m_kind; }

    CVResultEnum PreDraw(render::Graphics* graphics, layer::Layer* layer) override;
    CVResultEnum Update(float dt) override;

    // The picture the current kind draws now; null when it is missing.
    render::Image* GetCurrentPicture() const;
    bool GetActiveToggle() const { return m_activeToggle; }

    enum EPicture
    {
        PICTURE_ARROW,
        PICTURE_ACTIVE1,
        PICTURE_ACTIVE2,
        PICTURE_DOOR,
        // Loaded and kept, drawn by no kind.
        PICTURE_ITEM,
        PICTURE_MAGNIFIER,
        PICTURE_RED,
        PICTURE_COUNT
    };
    static const wchar_t* const kPictureNames[PICTURE_COUNT];
    render::Image* GetPicture(EPicture picture) const { return m_pictures[picture].get(); }

private:
    std::unique_ptr<render::Image> m_pictures[PICTURE_COUNT];
    int m_kind = Sexy::CURSOR_ARROW;
    bool m_activeToggle = false;
    float m_toggleTimer = 0.0f;
    bool m_visible = true;
};
