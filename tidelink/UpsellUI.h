#pragma once

// The upsell screen: a native page built from the file "upsell-<game id>.txt" of the directory
// the host names, with images, buttons and slide views. Its pictures load one per frame behind a
// busy indicator (state 0); then the page shows (state 100). The slide view shows the frames of
// an animation as an endless ring of pages that advances every frame time and follows drags.

#include "tidelink/BaseUI.h"
#include "tidelink/Tween.h"

namespace tidelink
{

class CSlideViewItem : public CItem
{
public:
    enum
    {
        kIdle,
        kAnimating,
        kDragging
    };
    using CItem::CItem;
    const char* GetKind() const override { return "slideview"; }
    int SetProperty(const char* name, const char* value) override;
    bool Load(bool all) override;
    void UpdateVisible() override;
    void Update() override;
    void Render() override;
    bool OnPointerPressed(int x, int y) override;
    bool OnPointerReleased(int x, int y) override;
    bool OnDrag(int previousX, int previousY, int dx, int dy) override;

    float Scroll() const { return m_scroll; }
    int State() const { return m_state; }
    const STween& Tween() const { return m_tween; }
    size_t PageCount() const { return m_pages.FrameCount(); }

private:
    // Pages of no width (a picture that failed) cannot scroll: every step would divide by zero.
    bool Scrollable() const { return m_width > 0 && m_pages.FrameCount() > 0; }
    void Wrap();
    void LoadDot(CPicture& dot, const char* name);

    CAnimation m_pages; // its frame time is the slide interval
    KDint32 m_indicatorX = 0, m_indicatorY = 0;
    KDint32 m_dotWidth = 0, m_dotHeight = 0;
    CPicture m_off, m_on;
    float m_scroll = 0.0f;
    float m_previousScroll = 0.0f;
    int m_state = kIdle;
    KDint64 m_lastUpdate = 0;
    KDint64 m_countdown = 0;
    STween m_tween{kEaseInOut, 0, 0.0f, 1.0f, 1.0f};
    float m_velocity = 0.0f; // pixels per millisecond
};

class CUpsellUI : public CBaseUI
{
public:
    // handler may be null; directory is where "upsell-<game id>.txt" and its pictures are.
    CUpsellUI(IGraphicsDevice* device, IEventHandler* handler, const char* directory);

    int GetState() override { return m_state; }
    bool SetState(int) override { return true; }
    int Render() override;
    const char* GetProperty(const char* name) override;
    bool SetProperty(const char* name, const char* value) override;
    void OnElementClicked(CItem* element) override;
    void OnViewportChanged() override;
    void ClearElements() override;
    int GetScale() override { return m_profile.imageScale; }

    // The page file's lines, from any stream (the stream stays open).
    void ReadPage(KDFile* file);

protected:
    ~CUpsellUI() override;

private:
    void ReadPageFile();
    void LayOut();

    int m_state = 0;
    TItemList m_loading; // the file's elements while their pictures load
};

} // namespace tidelink
