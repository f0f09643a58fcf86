/*
 * Lets the player hang loose gears on hooks and pull a lever to see whether the motion reaches the
 * output gear. Parce creates the gears, and once their textures exist BuildHooks maps each hook
 * point to the gear on it, or to null. Pressing a loose gear makes a held copy and lists the hooks
 * where it fits; releasing it updates the map. Pressing the lever turns the map into a chain that
 * Update rotates, and the output gear's angle at the bottom of the stroke decides the win. m_state
 * admits new actions only when idle.
 */
#include "Src/Game/quest/minigames/QstMG_cogwheel.h"

#include "Corvane/Core/Math/Scalar.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/Render.h"

#include <algorithm>
#include <cmath>

namespace Sexy
{

namespace
{

constexpr float kNear = 0.0002f;
constexpr float kLeverPivotX = 273.0f;
constexpr float kLeverPivotY = 94.0f;
constexpr float kFadeSpeed = 2.0f;

float Radians(float degrees)
{
    return degrees * 3.1415f / 180.0f;
}

struct GearRow
{
    const wchar_t* rect;
    const wchar_t* gear; // null: the rect picture stands for the gear
    const wchar_t* board; // null: the gear is fixed
};

// The order matters: the first row is the lever that drives the chain, the last the output gear
// whose angle decides the win. Neither names a gear picture, so Draw shows them through
// m_leverGear and m_outputGear instead.
constexpr GearRow kGearRows[QstMG_cogwheel::kGearCount] = {
    {L"gear_anim/_lever_rect", nullptr, nullptr},
    {L"gear_anim/gears/_gear_01_3_rect", L"gear_anim/gears/gear_01_3", nullptr},
    {L"gear_anim/gears/_gear_02_rect", L"gear_anim/gears/gear_02", L"gear_board/gear_02"},
    {L"gear_anim/gears/_gear_03_rect", L"gear_anim/gears/gear_03", L"gear_board/gear_03"},
    {L"gear_anim/gears/_gear_04_rect", L"gear_anim/gears/gear_04", L"gear_board/gear_04"},
    {L"gear_anim/gears/_gear_05_2_rect", L"gear_anim/gears/gear_05_2", nullptr},
    {L"gear_anim/gears/_gear_06_1_rect", L"gear_anim/gears/gear_06_1", nullptr},
    {L"gear_anim/gears/_gear_07_rect", L"gear_anim/gears/gear_07", L"gear_board/gear_07"},
    {L"gear_anim/gears/_gear_08_rect", L"gear_anim/gears/gear_08", L"gear_board/gear_08"},
    {L"gear_anim/gears/_gear_09_rect", L"gear_anim/gears/gear_09", L"gear_board/gear_09"},
    {L"gear_anim/gears/_gear_10_rect", L"gear_anim/gears/gear_10", L"gear_board/gear_10"},
    {L"gear_anim/gears/_gear_11_rect", L"gear_anim/gears/gear_11", L"gear_board/gear_11"},
    {L"gear_anim/gears/_gear_12_rect", L"gear_anim/gears/gear_12", L"gear_board/gear_12"},
    {L"gear_anim/gears/_gear_00_rect", nullptr, nullptr},
};

constexpr const wchar_t* kBoardRects[] = {
    L"gear_board/_gear_02_rect", L"gear_board/_gear_03_rect", L"gear_board/_gear_04_rect",
    L"gear_board/_gear_07_rect", L"gear_board/_gear_08_rect", L"gear_board/_gear_09_rect",
    L"gear_board/_gear_10_rect", L"gear_board/_gear_11_rect", L"gear_board/_gear_12_rect"};

// The picture's image drawn with its top-left at (left, top) is opaque under (x, y).
bool IsOpaqueAt(const SMGImg* picture, float left, float top, float x, float y)
{
    return picture && picture->texture && picture->texture->IsPointVisible(int(x - left), int(y - top));
}

void Fade(TGear& gear, float dt)
{
    // Each channel moves by 2 a second, so a fade between clear and opaque takes half a second.
    for (int k = 0; k < 4; ++k)
        math::Approach(gear.colour[k], kFadeSpeed * dt, gear.target[k]);
}

// The image rotated about its own point (px, py) by radians, that point then at (x + px, y + py).
void DrawRotated(render::Graphics* graphics, const SMGImg* picture, float radians, float px, float py)
{
    if (picture && picture->texture)
        graphics->DrawImage(picture->texture.get()).Rotate2D(radians, {px, py}).Translate2D(picture->x, picture->y);
}

void DrawTurned(render::Graphics* graphics, const SMGImg* picture, float degrees)
{
    if (picture && picture->texture)
        DrawRotated(graphics, picture, Radians(degrees), float(picture->texture->GetWidth() / 2),
                    float(picture->texture->GetHeight() / 2));
}

float Distance(const math::Point2<float>& a, const math::Point2<float>& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

math::Point2<float> Centre(const TGear* gear)
{
    // x and y are the top-left corner here, which holds for the gears in m_gears but not for the
    // held copy, whose x and y are the pointer.
    return {gear->x + float(gear->Width()) * 0.5f, gear->y + float(gear->Height()) * 0.5f};
}

void SetColour(float (&colour)[4], float r, float g, float b, float a)
{
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
    colour[3] = a;
}

} // namespace

// The size comes from the rect picture whichever picture is shown, so fitting and meshing do not
// depend on the board art. Without a texture it is 0.
int TGear::Width() const
{
    return rectPicture && rectPicture->texture ? rectPicture->texture->GetWidth() : 0;
}

int TGear::Height() const
{
    return rectPicture && rectPicture->texture ? rectPicture->texture->GetHeight() : 0;
}

void TGear::Draw(render::Graphics* graphics, float atX, float atY) const
{
    if (drawable && current && current->texture)
    {
        graphics->SetColor(colour[0], colour[1], colour[2], colour[3]);
        // The half size comes from the picture actually shown, so it turns about its own middle
        // with its corner at (atX, atY).
        const float hw = float(current->texture->GetWidth() / 2), hh = float(current->texture->GetHeight() / 2);
        graphics->DrawImage(current->texture.get())
            .Translate2D(-hw, -hh)
            .Rotate2D(Radians(angle))
            .Translate2D(atX + hw, atY + hh);
    }
    // Reset even when nothing was drawn, so the gear's tint cannot leak into what follows.
    graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

QstMG_cogwheel::QstMG_cogwheel(QstFieldHost* host, PsdItemSet* pictureSet, const std::wstring& messageKey)
    : QstFieldMinigame(host, pictureSet, messageKey)
{
}

QstMG_cogwheel::~QstMG_cogwheel() = default;

bool QstMG_cogwheel::Parce(const QstXmlElement& element, SLoadLayers& layers)
{
    if (!QstFieldMinigame::Parce(element, layers))
        return false;
    // The lever comes first, then the names each row has. The reading loop below walks the result
    // with one running index, so both must keep the same order and skip the same nulls.
    std::vector<std::wstring> names = {L"gear_anim/lever"};
    for (const GearRow& row : kGearRows)
        for (const wchar_t* name : {row.rect, row.gear, row.board})
            if (name)
                names.push_back(name);
    std::vector<SMGImg*> pictures;
    if (!AddRequiredImages(layers, names, pictures))
        return false;
    size_t next = 0;
    m_lever = pictures[next++];
    for (const GearRow& row : kGearRows)
    {
        auto gear = std::make_unique<TGear>();
        gear->rectPicture = pictures[next++];
        gear->gearPicture = row.gear ? pictures[next++] : gear->rectPicture;
        gear->boardPicture = row.board ? pictures[next++] : nullptr;
        gear->drawable = row.gear != nullptr;
        // A loose gear starts with its board picture, a fixed one with its gear picture, and the
        // lever and output rows with none. The gear_02 row thus begins on the board and gear_01_3
        // in the mechanism.
        gear->current = gear->boardPicture ? gear->boardPicture : row.gear ? gear->gearPicture : nullptr;
        const SMGImg* at = gear->current ? gear->current : gear->rectPicture;
        gear->x = at->x;
        gear->y = at->y;
        m_gears.push_back(std::move(gear));
    }
    // Taken so that they are not shown as layers of the field.
    for (const wchar_t* name : kBoardRects)
        AddImage(layers, name, true);
    // The indices below start at 0 again, so the first batch has to go.
    pictures.clear();
    if (!AddRequiredImages(
            layers, {L"gear_board/hooks", L"gear_anim/gears/gear_00", L"gear_anim/gears/_item_02", L"gear_anim/lever_gear"},
            pictures))
    {
        // Undoes the first half of the build: with no gears, BuildHooks, BuildChain and the rest
        // of Draw return early, and with no lever a press cannot start a stroke.
        m_gears.clear();
        m_lever = nullptr;
        return false;
    }
    m_hooksPicture = pictures[0];
    m_outputGear = pictures[1];
    m_item = pictures[2];
    m_leverGear = pictures[3];
    m_state = kIdle;
    return true;
}

void QstMG_cogwheel::BuildHooks()
{
    // The hooks lie where the rect pictures' images centre: they wait for the textures.
    if (!m_hooks.empty() || m_gears.empty())
        return;
    // It is all or nothing: a partly filled map would pass for finished at the check above and
    // never be completed.
    for (const auto& gear : m_gears)
        if (!gear->rectPicture->texture)
            return;
    for (const auto& gear : m_gears)
    {
        const math::Point2<float> hook(gear->rectPicture->x + float(gear->Width() / 2),
                                       gear->rectPicture->y + float(gear->Height() / 2));
        // Fixed gears occupy their hooks from the start. A loose gear's hook exists but is empty,
        // since the gear still lies on the board.
        m_hooks[hook] = gear->boardPicture ? nullptr : gear.get();
    }
}

void QstMG_cogwheel::FindFreeHooks()
{
    m_freeHooks.clear();
    // The reach is the mean of half the width and half the height, less 10: a gear of 100 by 100
    // reaches 40.
    const float heldReach = (float(m_held->Width()) * 0.5f + float(m_held->Height()) * 0.5f) * 0.5f - 10.0f;
    for (const auto& entry : m_hooks)
    {
        if (entry.second)
            continue;
        const auto& hook = entry.first;
        // A hook is refused when the held gear would overlap a mounted one: with reaches of 40 and
        // 40, a gear less than 80 away blocks it. Empty hooks and the candidate itself do not
        // count.
        const bool blocked = std::any_of(m_hooks.begin(), m_hooks.end(), [&](const auto& other) {
            const TGear* on = other.second;
            if (!on || (std::fabs(other.first.x - hook.x) <= kNear && std::fabs(other.first.y - hook.y) <= kNear))
                return false;
            const float reach = (float(on->Width()) * 0.5f + float(on->Height()) * 0.5f) * 0.5f - 10.0f;
            return reach + heldReach > Distance(other.first, hook);
        });
        if (!blocked)
            m_freeHooks.push_back(hook);
    }
}

// Follows contact from the lever, each time taking the first unused gear that touches the last
// one. It never branches or steps back, so the result is a single line of gears that may end
// before the output.
void QstMG_cogwheel::BuildChain()
{
    m_chain.clear();
    if (m_gears.empty())
        return;
    std::vector<TGear*> work;
    // Gears lying on the board are on no hook and so cannot take part.
    for (const auto& [hook, gear] : m_hooks)
        if (gear)
            work.push_back(gear);
    TGear* lever = m_gears.front().get();
    m_chain.push_back(lever);
    // Already in the chain, the lever must not be found a second time. Removing each gear once
    // used also guarantees that the loop ends.
    std::erase(work, lever);
    for (;;)
    {
        const TGear* last = m_chain.back();
        const auto next = std::find_if(work.begin(), work.end(), [&](const TGear* gear) {
            // Strictly less: gears whose rims just meet do not mesh.
            return Distance(Centre(gear), Centre(last)) < float(gear->Radius() + last->Radius());
        });
        if (next == work.end())
            return;
        // Copied before the erase, which invalidates the iterator.
        m_chain.push_back(*next);
        work.erase(next);
    }
}

bool QstMG_cogwheel::MouseDown(int x, int y, int button, int clickCount)
{
    QstFieldMinigame::MouseDown(x, y, button, clickCount);
    // During a stroke or a drag a press is swallowed without effect, so the gears stay put while
    // the lever moves.
    if (m_state != kIdle)
        return true;
    const float px = float(x), py = float(y);
    if (m_lever && IsOpaqueAt(m_lever, m_lever->x, m_lever->y, px, py))
    {
        m_state = kLeverDown;
        // Built once per pull, as the hooks cannot change until the lever is back.
        BuildChain();
        PlaySound(L"use_mehanizm_bad");
    }
    for (const auto& gear : m_gears)
    {
        if (!gear->boardPicture || !IsOpaqueAt(gear->current, gear->x, gear->y, px, py))
            continue;
        m_state = kHolding;
        // The copy follows the pointer while the original stays in m_gears and fades out. source
        // leads back to the original, which MouseUp then mounts or returns.
        m_held = std::make_unique<TGear>(*gear);
        m_held->drawable = true;
        m_held->source = gear.get();
        m_held->current = gear->gearPicture;
        // Unlike a mounted gear, the held copy keeps its centre in x and y; Draw takes off half
        // the size.
        m_held->x = px;
        m_held->y = py;
        m_held->angle = 0.0f;
        SetColour(m_held->colour, 1.0f, 1.0f, 1.0f, 0.0f);
        SetColour(m_held->target, 1.0f, 1.0f, 1.0f, 1.0f);
        SetColour(gear->target, 1.0f, 1.0f, 1.0f, 0.0f);
        // Needs m_held, whose size decides which hooks fit.
        FindFreeHooks();
        break;
    }
    return true;
}

void QstMG_cogwheel::MouseDrag(int x, int y)
{
    QstFieldMinigame::MouseDrag(x, y);
    if (m_state == kHolding && m_held)
    {
        m_held->x = float(x);
        m_held->y = float(y);
    }
}

void QstMG_cogwheel::MouseUp(int x, int y, int button, int clickCount)
{
    // Outside a drop the field's own buttons still get their release.
    if (m_state != kHolding || !m_held)
    {
        QstFieldMinigame::MouseUp(x, y, button, clickCount);
        return;
    }
    m_state = kIdle;
    const math::Point2<float> at{float(x), float(y)};
    // Takes the first free hook within reach in list order, which need not be the nearest.
    const auto hook = std::find_if(m_freeHooks.begin(), m_freeHooks.end(),
                                   [&](const math::Point2<float>& p) { return Distance(p, at) < kDropReach; });
    TGear* gear = m_held->source;
    // The old hook is released before a new one is set; otherwise the gear would be on two hooks
    // and enter the chain list twice. A gear from the board is on none, and the loop changes
    // nothing.
    for (auto& [point, on] : m_hooks)
        if (on == gear)
        {
            on = nullptr;
            break;
        }
    if (hook == m_freeHooks.end())
    {
        // No hook in reach: the gear goes back to its place on the board with its board picture.
        gear->current = gear->boardPicture;
        gear->x = gear->boardPicture->x;
        gear->y = gear->boardPicture->y;
    }
    else
    {
        gear->current = gear->gearPicture;
        // Centres the gear on the hook: a hook at x 200 and a width of 60 give a left edge of 170.
        gear->x = hook->x - float(gear->Width()) * 0.5f;
        gear->y = hook->y - float(gear->Height()) * 0.5f;
        m_hooks[*hook] = gear;
    }
    PlaySound(L"install_gear");
    // The original was fading out since the press and now fades back in from whatever opacity it
    // had reached.
    SetColour(gear->target, 1.0f, 1.0f, 1.0f, 1.0f);
    m_held.reset();
}

void QstMG_cogwheel::Update(float dt)
{
    QstFieldMinigame::Update(dt);
    // Tried on each frame until the textures are there; after that it returns at once.
    BuildHooks();
    if (m_state == kLeverDown)
    {
        math::Approach(m_leverAngle, kLeverSpeed * dt, kLeverBottom);
        if (m_leverAngle == kLeverBottom)
        {
            m_state = kLeverBack;
            // Gears in m_gears are turned only by the chain loop below, so an angle other than 0
            // means that the chain reached the output.
            if (m_gears.back()->angle != 0.0f)
            {
                PlaySound(L"use_mehanizm_true");
                OnWinMinigame();
            }
            else
                PlaySound(L"use_mehanizm_bad");
        }
    }
    else if (m_state == kLeverBack)
    {
        math::Approach(m_leverAngle, kLeverSpeed * dt, 0.0f);
        if (m_leverAngle == 0.0f)
            m_state = kIdle;
    }
    // Back at rest the chain keeps the angles it had.
    if (m_leverAngle != 0.0f && !m_chain.empty())
    {
        // Angles follow from the lever's present angle and are not added up, so the gears turn
        // back as the lever returns.
        m_chain.front()->angle = m_leverAngle;
        for (size_t i = 1; i < m_chain.size(); ++i)
        {
            const int radius = m_chain[i]->Radius();
            // Neighbours turn in opposite directions by the ratio of their radii: 30 degrees at
            // radius 40 drives a gear of radius 20 to -60, and that one drives a radius of 40 back
            // to 30. A radius of 0 would divide by zero, so it gets angle 0.
            m_chain[i]->angle =
                radius ? -m_chain[i - 1]->angle * float(m_chain[i - 1]->Radius()) / float(radius) : 0.0f;
        }
    }
    for (const auto& gear : m_gears)
        Fade(*gear, dt);
    if (m_held)
        Fade(*m_held, dt);
}

void QstMG_cogwheel::Draw(render::Graphics* graphics)
{
    QstFieldMinigame::Draw(graphics);
    if (m_gears.empty())
        return;
    DrawTurned(graphics, m_leverGear, m_gears.front()->angle);
    DrawTurned(graphics, m_outputGear, m_gears.back()->angle);
    DrawPicture(graphics, m_item);
    for (const auto& gear : m_gears)
        gear->Draw(graphics, gear->x, gear->y);
    DrawPicture(graphics, m_hooksPicture);
    DrawRotated(graphics, m_lever, m_leverAngle * 3.14159265f / 180.0f, kLeverPivotX, kLeverPivotY);
    if (!m_held)
        return;
    const float hw = float(m_held->Width()) * 0.5f, hh = float(m_held->Height()) * 0.5f;
    // Additive blending makes the half-transparent ghosts on the free hooks glow over the scene;
    // normal blending returns before the held gear itself is drawn.
    graphics->SetBlendMode(render::BLEND_ADDITIVE);
    // The ghosts leave the held copy opaque: its own fade-in shows only when no hook is free.
    for (const math::Point2<float>& hook : m_freeHooks)
    {
        SetColour(m_held->colour, 1.0f, 1.0f, 1.0f, 0.5f);
        m_held->Draw(graphics, hook.x - hw, hook.y - hh);
        SetColour(m_held->colour, 1.0f, 1.0f, 1.0f, 1.0f);
    }
    graphics->SetBlendMode(render::BLEND_ALPHA);
    // Drawn last, so the dragged gear lies above the mounted ones, the hooks and the lever.
    m_held->Draw(graphics, m_held->x - hw, m_held->y - hh);
}

} // namespace Sexy
