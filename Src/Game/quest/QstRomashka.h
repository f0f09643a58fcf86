#pragma once

#include "Corvane/Core/Math/Color.h"
#include "Src/Game/quest/SLoadLayerData.h"

#include <memory>
#include <string>
#include <vector>

class GameServices;

namespace render
{
class Graphics;
class Image;
} // namespace render

namespace Sexy
{

class QstPartHost;
class QstScene;
class QstXmlElement;

// One piece of a hidden-object entry.
class QstRomashkaItemPart
{
public:
    void SaveToProfile(QstXmlElement& entryWriter) const;

    bool m_isFound = false;
    std::wstring m_name;
};

// One entry of a hidden-object list: an item to find, or pieces to collect. Owns its pieces.
class QstRomashkaItem
{
public:
    QstRomashkaItem() = default;
    ~QstRomashkaItem();
    QstRomashkaItem(const QstRomashkaItem&) = delete;
    QstRomashkaItem& operator=(const QstRomashkaItem&) = delete;

    bool Parce(const QstXmlElement& element, SLoadLayers& layers);
    void SaveToProfile(QstXmlElement& listWriter) const;

    // With pieces: all of them found; without: the entry itself found.
    bool IsComplete() const;
    // Pieces not found, or 1 / 0 for an entry without pieces.
    int GetRemaining() const;
    bool HasName(const std::wstring& name) const;
    // The entry itself when the name is its item, else the first piece of that name.
    void MarkFound(const std::wstring& name);
    void MarkAllFound();
    // The item name (when set), then every piece's name.
    void GetAllNames(std::vector<std::wstring>& names) const;
    QstRomashkaItemPart* FindPart(const std::wstring& name) const;

    std::wstring m_tag;
    bool m_isFound = false;
    std::vector<std::unique_ptr<QstRomashkaItemPart>> m_parts;
    std::wstring m_itemName;
    bool m_in = false;
};

// A hidden-object list of a scene; the scene owns it, it owns its entries. Its panel shows at most
// eight names at a time; the Complete group runs once when every entry is found.
class QstRomashka
{
public:
    static constexpr int kSlotCount = 8;

    // One text of the panel: what, where (x centre, y top, or both centred for the completion
    // text) and in which colour.
    struct SPanelText
    {
        std::wstring text;
        float x = 0;
        float y = 0;
        bool centredVertically = false;
        math::Color color;
    };

    // The services (not owned) give the spotlight picture, the font and the screen; null takes
    // those the game handed the game state.
    explicit QstRomashka(GameServices* services = nullptr);
    ~QstRomashka();
    QstRomashka(const QstRomashka&) = delete;
    QstRomashka& operator=(const QstRomashka&) = delete;

    bool Parce(const QstXmlElement& element, SLoadLayers& layers, QstPartHost* host);
    bool SaveToProfile(QstXmlElement& writer) const;
    // False at the first missing done or complete; what was marked before stays marked.
    bool LoadFromProfile(const QstXmlElement& element);

    // The panel's fade, and the completion group once every entry is complete.
    void Update(float dt);
    void Draw(render::Graphics* graphics);
    // Fills the slots as Draw does and gives the texts it would draw.
    void LayoutPanel(std::vector<SPanelText>& texts);
    // The darkened screen with the lit spot around the point; t counts down from 3 s.
    void DrawSpotlight(render::Graphics* graphics, const float point[2], float t);
    // The overlay's alpha factor at t (0 at 0 s and 3 s, 1 from 0.5 s to 2.5 s).
    static float SpotlightAlpha(float t);

    bool IsHidden() const { return m_isLeaving && m_panelAlpha == 0.0f; }
    bool IsComplete() const;
    bool HasItem(const std::wstring& name) const;
    void MarkFound(const std::wstring& name);
    // The first entry of the name sits in a panel slot.
    bool IsShown(const std::wstring& name) const;
    std::wstring GetItemNameByPart(const std::wstring& name) const;
    // Every entry found at once, their items sent to the state "pool"; false when nothing was left.
    bool CompleteAll();
    void Reset() {}
    void MouseDown(int /*x*/, int /*y*/) {}
    void MouseMove(int /*x*/, int /*y*/) {}

    const std::wstring& GetName() const { return m_name; }

    std::wstring m_name;
    std::vector<std::unique_ptr<QstRomashkaItem>> m_items;
    std::wstring m_completeGroup;
    bool m_isDone = false;
    int m_posX = 0;
    int m_posY = 0;
    QstScene* m_scene = nullptr;
    QstPartHost* m_host = nullptr;
    bool m_isLeaving = false;
    float m_panelAlpha = 1.0f;
    GameServices* m_services;
    render::Image* m_blackHole = nullptr;
    int m_slots[kSlotCount] = {-1, -1, -1, -1, -1, -1, -1, -1};

private:
    void AssignSlots();
    bool IsInSlot(int index) const;
    // The language key of the list: scene name + "_" + list name.
    std::wstring KeyPrefix() const;
};

} // namespace Sexy
