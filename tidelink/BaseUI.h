#pragma once

// The native page base: a page picks the screen profile nearest to the device's viewport, keeps
// an ordered list of elements read from "kind.id.property=value" lines, slides toward a target,
// routes pointer input to its elements (the one drawn last first) and runs the action of a
// clicked button. Pages own their elements; elements keep a pointer to their page, which
// outlives them. The device belongs to the host and must outlive the page.

#include "tidelink/Context.h"
#include "tidelink/PageInterface.h"
#include "tidelink/Picture.h"

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tidelink
{

struct SRect
{
    KDint32 x;
    KDint32 y;
    KDint32 width;
    KDint32 height;
    bool operator==(const SRect&) const = default;
};

// One row of the built-in profiles; the skin metrics are pixels of the skin image "ui.png".
struct ScreenProfile
{
    TViewport rect;
    KDint32 imageScale;
    KDint32 uiScale;
    float zoom;
    SRect grip;
    KDint32 unused[3];
    KDint32 gripOverlap;
    SRect arrowUp;
    SRect arrowDown;
    KDint32 spinnerX;
    KDint32 spinnerY;
    KDint32 spinnerWidth; // the strip
    KDint32 spinnerSize;  // one square frame
    SRect busyText;
    SRect newMarker;
};

constexpr int kScreenProfileCount = 5;
const ScreenProfile& BuiltInProfile(int row);
// The first row with the least |longer side - reference width| + |shorter side - height|.
int NearestProfile(KDint32 width, KDint32 height);

class CBaseUI;

// A decimal number of a page file, held to +-2^24 so that scaling and layout cannot overflow.
constexpr long kMaxPageNumber = 1L << 24;
KDint32 PageNumber(const char* text);

// The element base: position, alignment, dates and the pictures still to load.
class CItem
{
public:
    CItem(CBaseUI* page, std::string key, std::string id);
    CItem(const CItem&) = delete;
    CItem& operator=(const CItem&) = delete;
    virtual ~CItem() = default;

    virtual const char* GetKind() const { return "item"; }
    virtual const char* GetProperty(const char* name);
    // 0 accepted, 1 not a name of this element, 2 an invalid value (the element is dropped).
    virtual int SetProperty(const char* name, const char* value);
    // All pending pictures, or the next one; true when none is left.
    virtual bool Load(bool all);
    virtual void Layout(const TViewport& parent);
    virtual void UpdateVisible();
    virtual void Update() {}
    virtual void Render() {}
    virtual bool OnPointerPressed(int /*x*/, int /*y*/) { return false; }
    virtual bool OnPointerReleased(int /*x*/, int /*y*/) { return false; }
    virtual bool OnDrag(int /*previousX*/, int /*previousY*/, int /*dx*/, int /*dy*/) { return false; }
    virtual bool IsOverlay() const { return false; }
    virtual void OnClick() {}

    // Left and top edges inclusive, offsets counted.
    bool Contains(int x, int y) const;
    bool HasPending() const { return !m_pending.empty(); }
    KDint64 Area() const { return KDint64(m_width) * m_height; }

    const std::string& Key() const { return m_key; }
    const std::string& Id() const { return m_id; }

    CBaseUI* m_page;
    std::string m_key;
    std::string m_id;
    KDint32 m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    // x and y as the page file gave them; layout starts from these each time.
    KDint32 m_declaredX = 0, m_declaredY = 0;
    bool m_enabled = true;
    bool m_visible = true;
    KDint32 m_alignX = -1, m_alignY = -1;
    TTime m_from = 0, m_to = 0;
    float m_offsetX = 0.0f, m_offsetY = 0.0f;
    std::vector<CPicture*> m_pending; // owned by the element's animations

protected:
    // Queues the frames of an animation named in a page file (see CBaseUI::ResolveImageName).
    void LoadAnimation(CAnimation& animation, const char* name);
    // The current frame at the element's place, cut to its size.
    void DrawFrame(const CAnimation& animation, KDuint32 colour = 0xFFFFFFFF) const;
};

class CImageItem : public CItem
{
public:
    using CItem::CItem;
    const char* GetKind() const override { return "image"; }
    int SetProperty(const char* name, const char* value) override;
    bool Load(bool all) override;
    void Update() override { m_animation.Update(); }
    void Render() override { DrawFrame(m_animation); }

    CAnimation m_animation;
};

class CButtonItem : public CItem
{
public:
    enum
    {
        kNormal,
        kPress,
        kHover,
        kStates
    };
    using CItem::CItem;
    const char* GetKind() const override { return "button"; }
    int SetProperty(const char* name, const char* value) override;
    bool Load(bool all) override;
    void Update() override;
    void Render() override;
    bool OnPointerPressed(int x, int y) override;
    bool OnPointerReleased(int x, int y) override;
    bool OnDrag(int previousX, int previousY, int dx, int dy) override;
    void OnClick() override;

    const std::string& Label() const { return m_label; }
    const std::string& Action() const { return m_action; }
    bool Pressed() const { return m_pressed; }

protected:
    CAnimation* Shown();

    std::unique_ptr<CAnimation> m_states[kStates];
    std::string m_label;
    std::string m_action;
    bool m_pressed = false;
    int m_state = kNormal;
};

class CBusyIndicatorItem : public CItem
{
public:
    enum
    {
        kSpinner = 1,
        kBusyText = 2
    };
    CBusyIndicatorItem(CBaseUI* page, int flags);
    const char* GetKind() const override { return "busyindicator"; }
    void Layout(const TViewport& parent) override;
    void Render() override;
    bool OnPointerPressed(int, int) override { return true; }
    bool OnPointerReleased(int, int) override { return true; }
    bool OnDrag(int, int, int, int) override { return true; }
    bool IsOverlay() const override { return true; }

private:
    int m_flags;
    CPicture m_skin;
};

typedef std::vector<std::unique_ptr<CItem>> TItemList;

class CBaseUI : public IMoreGamesUI, public IContextListener
{
public:
    CBaseUI(IGraphicsDevice* device, const char* directory, const char* name);

    // The page interface.
    unsigned long AddRef() override;
    unsigned long Release() override;
    int GetState() override { return 0; }
    bool SetState(int /*state*/) override { return false; }
    int Render() override;
    bool OnPointerPressed(int x, int y) override;
    bool OnPointerReleased(int x, int y) override;
    bool OnPointerMoved(int x, int y) override;
    bool OnKeyPressed(int) override { return false; }
    bool OnKeyReleased(int) override { return false; }
    bool OnChar(unsigned int) override { return false; }
    const char* GetProperty(const char* name) override;
    bool SetProperty(const char* name, const char* value) override;
    void SetEventHandler(IEventHandler* handler) override { m_handler = handler; }

    // The listener interface.
    const char* GetName() override { return m_name.c_str(); }
    void OnResume() override { Refresh(); }

    // Every element re-reads its visibility (dates, enabled).
    virtual void Refresh();
    virtual void OnElementClicked(CItem* element);
    virtual void OnDrag(int dx, int dy);
    virtual void OnViewportChanged();
    virtual void ClearElements();
    virtual bool IsActive() { return true; }
    virtual int GetScale() { return m_profile.uiScale; }
    virtual const char* GetDirectory() { return m_directory.c_str(); }

    // Adds one busy indicator over the whole viewport unless there is one.
    void AddBusyIndicator(int flags);
    void RemoveBusyIndicator();
    // The spinner frame of the moment from the skin, its corner (or centre) at (x, y).
    void DrawSpinner(const CPicture& skin, int period, int x, int y, bool centred) const;

    // A name a page file gave, as a path of the page's directory, scaled; false (with a log line)
    // for a name that would leave the directory: absolute, or with a ".." part.
    bool ResolveImageName(const char* name, std::string& path);
    // The per-game skin "ui.png" of the main site, scaled; empty when there is none.
    std::string SkinPath() const;

    // One "kind.id.property=value" line applied to the list: kind and id name the element, made
    // by make(kind, key, id) when new (null: the line is ignored). An element that answers 2 is
    // destroyed and its later lines, remembered in rejected, are ignored.
    typedef std::function<CItem*(const std::string& kind, const std::string& key, const std::string& id)> TMaker;
    void ApplyPropertyLine(TItemList& list, const std::string& key, const std::string& value, const TMaker& make,
                           std::set<std::string>& rejected);

    IGraphicsDevice* Device() const { return m_device; }
    const ScreenProfile& Profile() const { return m_profile; }
    int LastPointerX() const { return m_lastX; }
    int LastPointerY() const { return m_lastY; }
    void SetClicked(CItem* element) { m_clicked = element; }
    TItemList& Elements() { return m_elements; }
    IEventHandler* Handler() const { return m_handler; }

    float m_offsetX = 0.0f, m_offsetY = 0.0f;
    KDint32 m_targetX = 0, m_targetY = 0;

protected:
    ~CBaseUI() override;
    void ChooseProfile();
    // The action of a clicked button: the handler, the two mail entry points, or a web link.
    void RunButtonAction(CButtonItem& button);
    static CItem* FindElement(TItemList& list, const std::string& key);
    // The element of "kind.id.property" (split at the last ".") and where its property name starts.
    static CItem* FindNamed(TItemList& list, const char* name, const char*& property);

    std::atomic<unsigned long> m_refs{1};
    KDuint32 m_flags = 0;
    int m_lastX = 0, m_lastY = 0;
    bool m_pointerDown = false;
    KDust m_lastFrame = 0;
    TItemList m_elements;
    CItem* m_clicked = nullptr;
    IGraphicsDevice* m_device;
    std::string m_directory;
    IEventHandler* m_handler = nullptr;
    ScreenProfile m_profile;
    std::string m_name;
};

} // namespace tidelink
