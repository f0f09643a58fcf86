#pragma once

#include "Corvane/Core/Math/Color.h"
#include "Corvane/Core/Widget/Button.h"
#include "Corvane/Core/Widget/Frame.h"
#include "Corvane/Core/Widget/Widget.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GameServices;
class PsdItemSet;

namespace gui
{
class GButton;
}

namespace render
{
class Image;
}

namespace Sexy
{

class QstScene;

// The in-game board, told when the journal has faded out; it then removes and deletes the frame.
class QstBookListener
{
public:
    virtual ~QstBookListener() = default;
    virtual void OnBookClosed() = 0;
};

// The journal: the records of one story part, two facing pages at a time, over the picture set
// "data.dat/gui/journal_final". It reopens at the spread the player left it at.
class QstBook : public widget::Frame, public widget::ButtonListener, public widget::WidgetListener
{
public:
    static constexpr const wchar_t* kPictureSet = L"data.dat/gui/journal_final";
    static constexpr const wchar_t* kSection = L"book_new";

    struct Rect
    {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool IsZero() const { return x == 0 && y == 0 && width == 0 && height == 0; }
    };

    struct SPage
    {
        std::wstring heading;
        std::wstring text;
        Rect textRect;
        // Only a record's first page has one.
        std::unique_ptr<render::Image> picture;
        int pictureX = 0;
        int pictureY = 0;
    };

    // Without services, those the game state holds.
    QstBook(QstBookListener* listener, const std::wstring& partName, QstScene* scene,
            GameServices* services = nullptr);
    ~QstBook() override;

    // 0, or the code of the first button that could not be made; the window then shows what it
    // has and fades out by itself.
    int Build();

    CVResultEnum Update(float dt) override;
    CVResultEnum PreDraw(render::Graphics* graphics, layer::Layer* layer) override;
    CVResultEnum OnButtonClick(widget::Button* button) override;
    // 0 closes, 1 goes back a spread, 2 forward.
    virtual void TurnPage(int what);

    const std::vector<SPage>& GetPages() const { return m_pages; }
    uint32_t GetCurrentPage() const { return m_currentPage; }
    float GetOpacity() const { return m_opacity; }
    float GetOpacityTarget() const { return m_opacityTarget; }
    gui::GButton* GetCloseButton() const { return m_close; }
    gui::GButton* GetLeftArrow() const { return m_left; }
    gui::GButton* GetRightArrow() const { return m_right; }
    bool IsLeftArrowShown() const;
    bool IsRightArrowShown() const;
    const Rect& GetNumberArea(bool right) const { return right ? m_rightNumber : m_leftNumber; }

private:
    void BuildPages();
    void TurnBack();
    void TurnForward();
    void RefreshArrows();
    void DrawPage(render::Graphics* graphics, uint64_t index, const math::Color& colour);

    QstBookListener* m_listener;
    GameServices* m_services;
    std::wstring m_partName;
    PsdItemSet* m_set = nullptr;
    float m_opacity = 0.0f;
    float m_opacityTarget = 1.0f;
    gui::GButton* m_close = nullptr;
    gui::GButton* m_left = nullptr;
    gui::GButton* m_right = nullptr;
    std::vector<SPage> m_pages;
    render::Image* m_back = nullptr;
    Rect m_backRect;
    Rect m_leftText;
    Rect m_rightText;
    Rect m_leftNumber;
    Rect m_rightNumber;
    uint32_t m_currentPage = 0;
    bool m_built = false;
    bool m_closedTold = false;
};

} // namespace Sexy
