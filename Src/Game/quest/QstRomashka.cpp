/*
 * Keeps a hidden-object list: which names are to be found, which of them the panel shows, and what
 * happens when all are found. Parce reads the items and their pieces, after which LoadFromProfile
 * can restore the found marks by name. MarkFound and CompleteAll only set marks; Update notices
 * that nothing is left and runs the completion group once. Draw goes through LayoutPanel, which
 * first hands the panel's slots to unfinished items. The slots hold indices into m_items, so items
 * must not be removed or reordered while the list is in use.
 */
#include "Src/Game/quest/QstRomashka.h"
#include "Src/Game/progress/GameControllerCommon.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/quest/QstActor.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstItemState.h"
#include "Src/Game/quest/QstPartHost.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/util/GameUtil.h"

#include <algorithm>
#include <utility>

namespace Sexy
{
namespace
{

const math::Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const math::Color kInColor{57.0f / 255.0f, 160.0f / 255.0f, 1.0f, 1.0f};
// The game's "data.dat/fonts/Franklin18".
constexpr int kListFontSlot = 10;

} // namespace

void QstRomashkaItemPart::SaveToProfile(QstXmlElement& entryWriter) const
{
    // The element and attribute names here must match those LoadFromProfile reads.
    QstXmlElement writer(&entryWriter, "RomashkaItemPart");
    writer.SetWString("name", m_name);
    writer.SetBool("complete", m_isFound);
}

QstRomashkaItem::~QstRomashkaItem() = default;

bool QstRomashkaItem::Parce(const QstXmlElement& element, SLoadLayers& /*layers*/)
{
    // Missing attributes become empty strings, and only the exact text "1" turns the in flag on.
    m_tag = element.GetWString("tag", std::wstring());
    m_itemName = element.GetWString("item", std::wstring());
    m_in = element.GetWString("in", L"0") == L"1";
    for (QstXmlElement child = element.FirstChild("RomashkaItemPart"); !child.IsNull();
         child = child.NextSibling("RomashkaItemPart"))
    {
        // A piece without item is kept, with an empty name that is never found.
        auto part = std::make_unique<QstRomashkaItemPart>();
        child.ReadWString("item", part->m_name);
        m_parts.push_back(std::move(part));
    }
    return true;
}

void QstRomashkaItem::SaveToProfile(QstXmlElement& listWriter) const
{
    QstXmlElement writer(&listWriter, "RomashkaItem");
    writer.SetWString("name", m_itemName);
    writer.SetBool("complete", m_isFound);
    for (const auto& part : m_parts)
        part->SaveToProfile(writer);
}

bool QstRomashkaItem::IsComplete() const
{
    // Once an item has pieces, they alone decide and its own found mark is ignored: with two of
    // three pieces found it is incomplete even if its own name was marked. GetRemaining follows
    // the same rule and gives 1 there, reaching 0 exactly when this is true.
    if (m_parts.empty())
        return m_isFound;
    return std::all_of(m_parts.begin(), m_parts.end(),
                       [](const std::unique_ptr<QstRomashkaItemPart>& p) { return p->m_isFound; });
}

int QstRomashkaItem::GetRemaining() const
{
    if (m_parts.empty())
        return m_isFound ? 0 : 1;
    return int(std::count_if(m_parts.begin(), m_parts.end(),
                             [](const std::unique_ptr<QstRomashkaItemPart>& p) { return !p->m_isFound; }));
}

bool QstRomashkaItem::HasName(const std::wstring& name) const
{
    return name == m_itemName || FindPart(name) != nullptr;
}

void QstRomashkaItem::MarkFound(const std::wstring& name)
{
    // The item's own name is tried first and ends the search, so pieces are looked at only for
    // other names. An unknown name changes nothing.
    if (name == m_itemName)
    {
        m_isFound = true;
        return;
    }
    if (QstRomashkaItemPart* part = FindPart(name))
        part->m_isFound = true;
}

void QstRomashkaItem::MarkAllFound()
{
    // Both kinds of mark are set, so the item counts as complete with or without pieces.
    for (const auto& part : m_parts)
        part->m_isFound = true;
    m_isFound = true;
}

void QstRomashkaItem::GetAllNames(std::vector<std::wstring>& names) const
{
    if (!m_itemName.empty())
        names.push_back(m_itemName);
    for (const auto& part : m_parts)
        names.push_back(part->m_name);
}

QstRomashkaItemPart* QstRomashkaItem::FindPart(const std::wstring& name) const
{
    for (const auto& part : m_parts)
        if (part->m_name == name)
            return part.get();
    return nullptr;
}

QstRomashka::QstRomashka(GameServices* services)
    : m_services(services ? services : GameControllerCommon::Services())
{
    // The list owns this picture and deletes it in its destructor. A failed load is reported only
    // when there is a renderer.
    m_blackHole = m_services ? m_services->LoadImage(L"data.dat/gui/black_hole") : nullptr;
    if (m_services && m_services->Renderer() && !m_blackHole)
        CV_LOG_ERROR("The spotlight picture \"data.dat/gui/black_hole\" cannot be loaded; the spotlight "
                     "darkens the whole screen");
}

QstRomashka::~QstRomashka()
{
    // The list's items go before its spotlight picture.
    m_items.clear();
    delete m_blackHole;
}

bool QstRomashka::Parce(const QstXmlElement& element, SLoadLayers& layers, QstPartHost* host)
{
    // The host is kept and used later by Update, KeyPrefix and CompleteAll, so it must outlive the
    // list. It is set before the group is registered because KeyPrefix needs both the host and the
    // name.
    m_host = host;
    m_scene = host ? host->PartScene() : nullptr;
    if (!element.ReadWString("name", m_name))
        return false;
    std::vector<int> pos;
    ParseIntList(element.GetString("pos", "0,0"), pos);
    // A missing pos reads as "0,0", but one that does not give exactly two numbers rejects the
    // list before any item is read.
    if (pos.size() != 2)
        return false;
    m_posX = pos[0];
    m_posY = pos[1];
    for (QstXmlElement child = element.FirstChild("RomashkaItem"); !child.IsNull();
         child = child.NextSibling("RomashkaItem"))
    {
        auto item = std::make_unique<QstRomashkaItem>();
        item->Parce(child, layers);
        m_items.push_back(std::move(item));
    }
    // The group goes to the scene's actions; a list read without a scene has none to run.
    if (host)
        host->PartRegisterEventGroup(element, "Complete", KeyPrefix() + L"_OnCompleteRomashka", m_completeGroup);
    return true;
}

std::wstring QstRomashka::KeyPrefix() const
{
    // Scene "s1" and list "hall" give "s1_hall"; without a host the result is "_hall". Text keys
    // and the completion event are built on it, so renaming a list changes all of them.
    return (m_host ? m_host->PartSceneName() : std::wstring()) + L"_" + m_name;
}

bool QstRomashka::SaveToProfile(QstXmlElement& writer) const
{
    writer.SetWString("name", m_name);
    writer.SetBool("done", m_isDone);
    for (const auto& item : m_items)
        item->SaveToProfile(writer);
    return true;
}

bool QstRomashka::LoadFromProfile(const QstXmlElement& element)
{
    // The done flag is restored first; when it is set, Update does not run the completion group
    // again after loading.
    if (!element.ReadBool("done", m_isDone))
        return false;
    for (QstXmlElement entry = element.FirstChild("RomashkaItem"); !entry.IsNull();
         entry = entry.NextSibling("RomashkaItem"))
    {
        const std::wstring name = entry.GetWString("name", std::wstring());
        bool complete = false;
        if (!entry.ReadBool("complete", complete))
            return false;
        // An item made only of pieces is saved with an empty name, so it is skipped here while its
        // pieces below are still restored. Marks are only added, and those set before a failed
        // read remain.
        if (!name.empty() && complete)
            MarkFound(name);
        for (QstXmlElement part = entry.FirstChild("RomashkaItemPart"); !part.IsNull();
             part = part.NextSibling("RomashkaItemPart"))
        {
            std::wstring partName;
            bool partComplete = false;
            if (!part.ReadWString("name", partName) || !part.ReadBool("complete", partComplete))
                return false;
            if (partComplete)
                MarkFound(partName);
        }
    }
    return true;
}

void QstRomashka::Update(float dt)
{
    Approach(m_panelAlpha, 4.0f * dt, m_isLeaving ? 0.0f : 1.0f);
    if (!m_isDone && IsComplete())
    {
        // Set before the group runs, so the group is started once even if its actions lead back
        // into Update.
        m_isDone = true;
        if (m_host)
            m_host->PartRunGroup(m_completeGroup);
    }
}

bool QstRomashka::IsInSlot(int index) const
{
    return std::find(std::begin(m_slots), std::end(m_slots), index) != std::end(m_slots);
}

void QstRomashka::AssignSlots()
{
    const int count = int(m_items.size());
    // Finds the lowest-numbered unfinished item that has no slot, or -1. It looks at the slots
    // afresh on each call, so the loop below cannot hand one item to two slots.
    auto nextWaiting = [&]
    {
        for (int i = 0; i < count; ++i)
            if (!m_items[i]->IsComplete() && !IsInSlot(i))
                return i;
        return -1;
    };
    for (int& slot : m_slots)
        if (slot == -1)
            slot = nextWaiting();
    // One found name per call gives way to a waiting one, so a full panel refills a name a frame.
    const int waiting = nextWaiting();
    // With nobody waiting, finished items keep their slots; LayoutPanel leaves those places blank.
    if (waiting == -1)
        return;
    for (int& slot : m_slots)
        if (slot != -1 && m_items[slot]->IsComplete())
        {
            // The newcomer takes over the same slot and so the same spot, and the other names do
            // not move. If slot 2 holds a found item and item 9 is waiting, 9 appears where the
            // found name stood.
            slot = waiting;
            return;
        }
}

void QstRomashka::LayoutPanel(std::vector<SPanelText>& texts)
{
    texts.clear();
    AssignSlots();
    const std::wstring prefix = KeyPrefix();
    if (!IsComplete())
    {
        for (int j = 0; j < kSlotCount; ++j)
        {
            if (m_slots[j] == -1)
                continue;
            const QstRomashkaItem* item = m_items[m_slots[j]].get();
            if (item->IsComplete())
                continue;
            SPanelText text;
            text.color = item->m_in ? kInColor : kWhite;
            text.text = lang::Lang::Get(L"Hog", prefix + L"_" + item->m_tag);
            // The count appears only from two missing pieces up: three give "3 x " before the
            // name, one gives the bare name.
            const int remaining = item->GetRemaining();
            if (remaining > 1)
                text.text = std::to_wstring(remaining) + L" x " + text.text;
            // Four names to a row, placed by slot number: slot 5 is at x = 300 + 145 = 445 and y =
            // 685 + 35 = 720.
            text.x = float(300 + 145 * (j % 4));
            text.y = float(685 + 35 * (j / 4));
            texts.push_back(std::move(text));
        }
        return;
    }
    SPanelText done;
    done.text = lang::Lang::Get(L"Hog", prefix);
    done.x = 518;
    done.y = 719;
    done.centredVertically = true;
    done.color = kWhite;
    texts.push_back(std::move(done));
}

void QstRomashka::Draw(render::Graphics* graphics)
{
    std::vector<SPanelText> texts;
    // Runs even without graphics, so the slots advance whether or not anything is drawn.
    LayoutPanel(texts);
    if (!graphics)
        return;
    // The font belongs to the shared graphics and is put back after the texts.
    render::Font* previous = graphics->font;
    if (m_services && m_services->mFonts[kListFontSlot])
        graphics->font = m_services->mFonts[kListFontSlot].Get();
    else
    {
        static bool reported = false;
        if (!std::exchange(reported, true))
            CV_LOG_ERROR("The list font is not loaded; hidden-object lists use the current font");
    }
    for (const SPanelText& text : texts)
    {
        graphics->SetColor(text.color);
        auto draw = graphics->DrawText(text.text);
        draw->alignX = 2;
        draw->alignY = text.centredVertically ? 2 : 0;
        draw.Translate2D(text.x, text.y);
    }
    graphics->font = previous;
}

float QstRomashka::SpotlightAlpha(float t)
{
    // Rises over the first half second, holds at 1 until 2.5 and falls to 0 at 3; 0.25 and 2.75
    // both give 0.5. Outside 0 to 3 the result is negative, so t has to stay in that range.
    if (t < 0.5f)
        return 2.0f * t;
    if (t > 2.5f)
        return 1.0f - 2.0f * (t - 2.5f);
    return 1.0f;
}

void QstRomashka::DrawSpotlight(render::Graphics* graphics, const float point[2], float t)
{
    if (!graphics)
        return;
    const math::Color shade{0.0f, 0.0f, 0.0f, 0.75f * SpotlightAlpha(t)};
    graphics->SetColor(shade);
    // Without the picture the hole has no size, so the left and right rectangles meet at the point
    // and shade the whole width.
    const int w = m_blackHole ? m_blackHole->GetWidth() : 0;
    const int h = m_blackHole ? m_blackHole->GetHeight() : 0;
    const int left = int(point[0]) - w / 2;
    const int top = int(point[1]) - h / 2;
    if (m_blackHole)
        graphics->DrawImage(m_blackHole).Translate2D(float(left), float(top));
    const float height = m_services ? float(m_services->LogicalHeight()) : 768.0f;
    const float wide = m_services ? float(m_services->WideWidth()) : 1366.0f;
    const float l = float(left), t0 = float(top), fw = float(w), fh = float(h);
    // Four rectangles surround the picture: left, above, right and below. They share its
    // whole-pixel edges because the shade is translucent and an overlap would show darker. A
    // picture 200 wide at x 500 spans 400 to 600, so the left one ends at 400 and the right one
    // starts at 600.
    graphics->FillRect(-170.0f, 0.0f, l + 170.0f, height);
    graphics->FillRect(l, 0.0f, fw, t0);
    graphics->FillRect(l + fw, 0.0f, wide - (l + fw), height);
    graphics->FillRect(l, t0 + fh, fw, height - (t0 + fh));
    graphics->SetColor(kWhite);
}

bool QstRomashka::IsComplete() const
{
    // An empty list counts as complete, so its first Update already runs the completion group.
    return std::all_of(m_items.begin(), m_items.end(),
                       [](const std::unique_ptr<QstRomashkaItem>& i) { return i->IsComplete(); });
}

bool QstRomashka::HasItem(const std::wstring& name) const
{
    return std::any_of(m_items.begin(), m_items.end(),
                       [&](const std::unique_ptr<QstRomashkaItem>& i) { return i->HasName(name); });
}

void QstRomashka::MarkFound(const std::wstring& name)
{
    // There is no early exit: a name shared by several items is marked in each of them.
    for (const auto& item : m_items)
        if (item->HasName(name))
            item->MarkFound(name);
}

bool QstRomashka::IsShown(const std::wstring& name) const
{
    for (int i = 0; i < int(m_items.size()); ++i)
        if (m_items[i]->HasName(name))
            return IsInSlot(i);
    return false;
}

std::wstring QstRomashka::GetItemNameByPart(const std::wstring& name) const
{
    // Returns the tag, the last part of the item's text key, not its name. Item names across the
    // whole list take precedence over piece names.
    for (const auto& item : m_items)
        if (item->m_itemName == name)
            return item->m_tag;
    for (const auto& item : m_items)
        if (item->FindPart(name))
            return item->m_tag;
    return std::wstring();
}

bool QstRomashka::CompleteAll()
{
    int remaining = 0;
    for (const auto& item : m_items)
        remaining += item->GetRemaining();
    // Returns false when nothing was left to find, and nothing is changed then.
    if (remaining == 0)
        return false;
    std::vector<std::wstring> names;
    for (const auto& item : m_items)
        item->GetAllNames(names);
    QstActor* actor = m_host ? m_host->PartActor() : nullptr;
    for (const std::wstring& name : names)
    {
        // Names found earlier are included as well. Without a host or actor this step is skipped,
        // but the items are still marked below. The completion group is left to the next Update.
        QstItem* item = actor ? actor->GetItem(name) : nullptr;
        if (!item)
            continue;
        item->SetState(L"pool", false);
        if (QstItemState* pool = item->GetState(L"pool"))
            pool->ClearLayersAlpha();
    }
    for (const auto& item : m_items)
        item->MarkAllFound();
    return true;
}

} // namespace Sexy
