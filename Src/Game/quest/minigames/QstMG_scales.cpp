/*
 * Runs a board of discs in three rows, with coloured gems at the edges of the discs and shared
 * between neighbours. A click or a drag gives a disc a quarter turn, provided it can claim four
 * gems; they ride along and get the turn worked into their placement on arrival. After the discs
 * have moved, each frame traces every row's laser from the left to the first gem of a wrong
 * colour, which sets the targets that the lights and lasers fade to. The board is won when the
 * right-hand lasers of all rows are fully lit.
 */
#include "Src/Game/quest/minigames/QstMG_scales.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Math/Scalar.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/Particles.h"
#include "Src/Game/quest/minigames/Bearing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <set>
#include <string>

namespace Sexy
{

namespace
{

constexpr float kPi = std::numbers::pi_v<float>;
// From a disc's centre to the middle of each of its edges.
constexpr float kEdge = 90.0f;
// A gem this near an edge's middle lies on it; this near a row's line it is in the laser.
constexpr float kOnSpot = 10.0f;
// The pointer must travel more than this from the press point before a drag turns the disc, so a
// slightly shaky click stays a click.
constexpr float kDragTurn = 30.0f;
constexpr int kLayoutColumns = 9;
constexpr int kLayoutRows = 7;
constexpr float kLaserLeftX = 110.0f;
constexpr float kLaserRightX = 900.0f;
// LayoutAt indexes the text as rows of nine characters without a bounds check, so its length must
// be exactly 63.
static_assert(std::char_traits<char>::length(QstMG_scales::kLayout) == kLayoutColumns * kLayoutRows);

constexpr const wchar_t* kDiscNames[] = {L"green/1", L"green/2", L"green/3", L"green/4", L"blue/5",  L"blue/6",
                                         L"blue/7",  L"blue/8",  L"red/9",   L"red/10",  L"red/11",  L"red/12"};
constexpr const char* kLaserEffects[QstMG_scales::kRows] = {"ls_green", "ls_blue", "ls_red"};
constexpr const char* kLightEffect = "light_5";

char LayoutAt(int row, int column)
{
    return QstMG_scales::kLayout[row * kLayoutColumns + column];
}

int ColourOf(char letter)
{
    switch (letter)
    {
    case 'g':
        return TQstMG_scalesLens::kGreen;
    case 'b':
        return TQstMG_scalesLens::kBlue;
    case 'r':
        return TQstMG_scalesLens::kRed;
    // Parce lets only the letters g, w, b and r through, so what arrives here is 'w'.
    default:
        return TQstMG_scalesLens::kWhite;
    }
}

int DiscIndexOf(char digit)
{
    // Discs past the ninth index use capital letters: 'A' is 10 and 'B' is 11.
    return digit <= '9' ? digit - '0' : digit - 'A' + 10;
}

// A playing emitter run ahead by a random time; null (logged once per effect) when the effect
// file lacks it: the board then plays without that light.
std::unique_ptr<render::ParticleEmitter> StartEmitter(const char* effect, float x, float y, bool random,
                                                      float ahead, std::set<std::string>& reported)
{
    render::ParticleSystem* particles = render::ParticleSystem::InstancePtr();
    std::unique_ptr<render::ParticleEmitter> emitter(particles ? particles->CreateEmitter(effect) : nullptr);
    if (!emitter)
    {
        // The set is shared by all calls of one Parce, so an effect missing for every disc is
        // logged a single time.
        if (reported.insert(effect).second)
            CV_LOG_ERROR(L"Laser scales: no particle effect \"%s\"; it is left out",
                         base::StringToWString(effect, 1));
        return nullptr;
    }
    emitter->SetPosition({x, y}, 0);
    if (random)
        emitter->SetRandomMode(true);
    emitter->SetLoopMode(1);
    emitter->SetState(render::ParticleEmitter::STATE_PLAYING);
    // The random head start keeps emitters of the same effect from running in step.
    emitter->Update(double(math::Random(0.0f, ahead)));
    return emitter;
}

void AdvanceEmitter(render::ParticleEmitter* emitter, float dt)
{
    if (emitter)
        emitter->Update(dt);
}

void DrawEmitter(render::Graphics* graphics, render::ParticleEmitter* emitter, float alpha)
{
    // Written as a negated comparison so that a NaN alpha is rejected as well.
    if (!emitter || !(alpha > 0.0f))
        return;
    graphics->SetColor(1.0f, 1.0f, 1.0f, alpha);
    graphics->DrawParticles(emitter);
    graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

} // namespace

math::Point2<float> TQstMG_scalesLens::Centre() const
{
    // Leaves out the running turn, so a carried gem still reports the place it started from until
    // its disc arrives.
    math::Transform2D at = placement;
    return at.TransformPoint({picture->width / 2, picture->height / 2});
}

void TQstMG_scalesLens::Draw(render::Graphics* graphics) const
{
    if (!picture->texture)
        return;
    // Placement brings the picture onto the board and the turn then swings it about the disc.
    // Update joins the two in the same order on arrival, so the gem does not jump.
    math::Transform2D through = turn;
    through *= placement;
    render::DrawTransform2DParam<render::DrawImageParam>(render::DrawImageParam(graphics, picture->texture.get()), through);
}

TQstMG_scalesCircle::TQstMG_scalesCircle() = default;
TQstMG_scalesCircle::~TQstMG_scalesCircle() = default;

bool TQstMG_scalesCircle::IsUnder(int x, int y) const
{
    // Tests the unturned picture whatever the disc's angle; a disc without a texture cannot be
    // hit.
    return picture->texture && picture->texture->IsPointVisible(int(float(x) - picture->x), int(float(y) - picture->y));
}

void TQstMG_scalesCircle::ForceRotate()
{
    // CollectLenses is not a mere question: on success it marks the gems as carried and hands them
    // to this disc. It therefore comes last, and every success must lead to a turn, as only the
    // arrival releases them.
    if (turning || !listener->CollectLenses(this))
        return;
    turning = true;
    startAngle = angle;
    targetAngle = angle - kPi / 2;
    QstFieldMinigame::PlaySound(L"click_element");
}

void TQstMG_scalesCircle::DragTo(int x, int y)
{
    if (!IsUnder(x, y))
    {
        // Zero in both coordinates stands for no press point. Leaving the disc forgets the point,
        // so coming back starts a new measurement.
        pressX = pressY = 0.0f;
        return;
    }
    const float fx = float(x), fy = float(y);
    if (std::fabs(pressX) <= 0.0002f && std::fabs(pressY) <= 0.0002f)
    {
        pressX = fx;
        pressY = fy;
        return;
    }
    if (std::hypot(fx - pressX, fy - pressY) <= kDragTurn)
        return;
    if (!turning && listener->CollectLenses(this))
    {
        const float cx = CentreX(), cy = CentreY();
        float u = Bearing(cx, cy, fx, fy) - Bearing(cx, cy, pressX, pressY);
        // Only the sign of the difference is used. Across the full-turn seam it comes out
        // reversed: -6.1 is really a move of about 0.18 the other way, so the sign is flipped.
        if (std::fabs(u) > kPi)
            u = -u;
        turning = true;
        startAngle = angle;
        targetAngle = u >= 0.0f ? angle - kPi / 2 : angle + kPi / 2;
        QstFieldMinigame::PlaySound(L"click_element");
    }
    // Moved on even if no turn could start, so the pointer has to travel the full distance again
    // before the next try.
    pressX = fx;
    pressY = fy;
}

void TQstMG_scalesCircle::Update(float dt)
{
    math::Approach(lightAlpha, 2.0f * dt, lightTarget);
    // A dark light is not advanced; it resumes from where it stopped.
    if (lightAlpha > 0.0f)
        AdvanceEmitter(light.get(), dt);
    if (!turning)
        return;
    EaseToward(angle, targetAngle, dt);
    const float cx = CentreX(), cy = CentreY();
    math::Transform2D about;
    about.Translate(-cx, -cy);
    // The gems' placements already contain all earlier turns, so only the part since startAngle is
    // applied. A disc going from -180 to -270 degrees swings its gems by 90, not 270.
    about.Rotate(angle - startAngle);
    about.Translate(cx, cy);
    for (TQstMG_scalesLens* gem : carriedGems)
    {
        gem->turn = about;
        gem->carried = true;
    }
    // The turn ends only on exact equality, so the last transform above was built from the target
    // angle itself.
    if (angle != targetAngle)
        return;
    turning = false;
    // At this call the gems still have their old placements and are still marked as carried; both
    // change just below.
    listener->OnCircleTurned();
    for (TQstMG_scalesLens* gem : carriedGems)
    {
        // The finished turn becomes part of the placement, and the turn goes back to identity so
        // that it is not applied twice. Clearing carried lets the neighbouring discs claim the gem
        // again.
        math::Transform2D placed = gem->turn;
        placed *= gem->placement;
        gem->placement = placed;
        gem->turn = math::Transform2D();
        gem->carried = false;
    }
    carriedGems.clear();
}

void TQstMG_scalesCircle::Draw(render::Graphics* graphics)
{
    if (picture->texture)
    {
        const float w = picture->width, h = picture->height;
        // The picture is centred on the origin before it rotates, so the disc spins in place.
        graphics->DrawImage(picture->texture.get())
            .Translate2D(-w / 2, -h / 2)
            .Rotate2D(angle)
            .Translate2D(CentreX(), CentreY());
    }
    DrawEmitter(graphics, light.get(), lightAlpha);
}

QstMG_scales::QstMG_scales(QstFieldHost* host, PsdItemSet* pictureSet, const std::wstring& messageKey)
    : QstFieldMinigame(host, pictureSet, messageKey)
{
    m_isFrameShown = false;
}

QstMG_scales::~QstMG_scales() = default;

bool QstMG_scales::Parce(const QstXmlElement& element, SLoadLayers& layers)
{
    if (!QstFieldMinigame::Parce(element, layers))
        return false;
    std::vector<std::wstring> names(std::begin(kDiscNames), std::end(kDiscNames));
    for (const wchar_t* gem : {L"gems/white", L"gems/green", L"gems/red", L"gems/blue"})
        names.push_back(gem);
    std::vector<SMGImg*> pictures;
    if (!AddRequiredImages(layers, names, pictures))
        return false;
    std::set<std::string> reported;
    for (int i = 0; i < kRows * kPerRow; ++i)
    {
        auto disc = std::make_unique<TQstMG_scalesCircle>();
        disc->picture = pictures[size_t(i)];
        disc->listener = this;
        // The picture must already be set, since the disc's centre is worked out from it.
        disc->light = StartEmitter(kLightEffect, disc->CentreX(), disc->CentreY(), true, 10.0f, reported);
        m_discs.push_back(std::move(disc));
    }
    for (int r = 0; r < kRows; ++r)
    {
        // A row's height is that of its first disc; TraceLasers uses the same one to find the gems
        // in the beam.
        const float y = m_discs[size_t(kPerRow * r)]->CentreY();
        m_leftEmitters[r] = StartEmitter(kLaserEffects[r], kLaserLeftX, y, false, 2.0f, reported);
        m_rightEmitters[r] = StartEmitter(kLaserEffects[r], kLaserRightX, y, false, 2.0f, reported);
        m_leftAlphas[r] = m_rightAlphas[r] = m_rightTargets[r] = 0.0f;
        // The left lasers fade in from the start, while the right ones wait for a clear row.
        m_leftTargets[r] = 1.0f;
    }
    // Indexed by colour (1 white, 2 green, 3 red, 4 blue).
    SMGImg* const* gemPictures = &pictures[size_t(kRows * kPerRow) - 1];
    for (int column = 0; column < kLayoutColumns; ++column)
        for (int row = 0; row < kLayoutRows; ++row)
        {
            const char letter = LayoutAt(row, column);
            // The zero character needs its own test because strchr also finds the terminator of
            // the string it searches.
            if (letter == '\0' || !std::strchr("gwbr", letter))
                continue;
            auto gem = std::make_unique<TQstMG_scalesLens>();
            gem->colour = ColourOf(letter);
            gem->picture = gemPictures[gem->colour];
            const float w = gem->picture->width, h = gem->picture->height;
            // Centred on the origin first, so that the quarter turn below keeps the gem's middle
            // in place.
            gem->placement.Translate(-w / 2, -h / 2);
            const bool odd = column % 2 == 1;
            // Gems in odd columns sit above or below a disc and must lie flat; those in even
            // columns sit beside one and must stand upright.
            if ((odd && h > w) || (!odd && w > h))
                gem->placement.Rotate(kPi / 2);
            // The disc the gem belongs to and the way from its centre to the gem's edge.
            int discRow = row, discColumn = column;
            float dx = 0.0f, dy = 0.0f;
            // The top row hangs on the disc below it and the left column on the disc to its right;
            // the others use the disc above or to the left. A gem at row 2, column 3 goes 90 below
            // the disc at row 1, column 3. The layout must hold a disc character in the cell
            // chosen here.
            if (row == 0)
                discRow = 1, dy = -kEdge;
            else if (odd)
                discRow = row - 1, dy = kEdge;
            else if (column == 0)
                discColumn = 1, dx = -kEdge;
            else
                discColumn = column - 1, dx = kEdge;
            const TQstMG_scalesCircle& disc = *m_discs[size_t(DiscIndexOf(LayoutAt(discRow, discColumn)))];
            // The gem is placed from one disc only. A neighbour finds it at its own edge only if
            // their centres lie 180 apart, to within kOnSpot.
            gem->placement.Translate(disc.CentreX() + dx, disc.CentreY() + dy);
            m_gems.push_back(std::move(gem));
        }
    return true;
}

bool QstMG_scales::CollectLenses(TQstMG_scalesCircle* disc)
{
    static constexpr float kOffsets[4][2] = {{0, kEdge}, {0, -kEdge}, {kEdge, 0}, {-kEdge, 0}};
    const float cx = disc->CentreX(), cy = disc->CentreY();
    std::vector<TQstMG_scalesLens*> found;
    for (const auto& gem : m_gems)
    {
        // A gem riding on a neighbour is not available, so two discs that share a gem cannot turn
        // at the same time.
        if (gem->carried)
            continue;
        const math::Point2<float> at = gem->Centre();
        for (const auto& offset : kOffsets)
            if (std::hypot(at.x - (cx + offset[0]), at.y - (cy + offset[1])) < kOnSpot)
            {
                found.push_back(gem.get());
                break;
            }
    }
    // All four edges are needed. Nothing has been marked so far, so a refusal leaves the gems as
    // they were.
    if (found.size() != 4)
        return false;
    // Taken at once: a neighbour pressed before the next frame must not take the same gem.
    for (TQstMG_scalesLens* gem : found)
        gem->carried = true;
    disc->carriedGems = std::move(found);
    return true;
}

void QstMG_scales::TraceLasers()
{
    for (int r = 0; r < kRows; ++r)
    {
        const auto disc = [&](int i) { return m_discs[size_t(kPerRow * r + i)].get(); };
        bool turning = false;
        for (int i = 0; i < kPerRow; ++i)
            turning = turning || disc(i)->turning;
        // One turning disc breaks the beam for the whole row: its lights and both of its lasers
        // fade out until the disc arrives.
        if (turning)
        {
            for (int i = 0; i < kPerRow; ++i)
                disc(i)->lightTarget = 0.0f;
            m_leftTargets[r] = m_rightTargets[r] = 0.0f;
            continue;
        }
        const float y = disc(0)->CentreY();
        m_leftTargets[r] = 1.0f;
        std::vector<std::pair<float, int>> line; // centre x, colour
        for (const auto& gem : m_gems)
        {
            const math::Point2<float> at = gem->Centre();
            // This picks the gems at the left and right edges of the row's discs; those above and
            // below are 90 away from the line.
            if (std::fabs(at.y - y) < kOnSpot)
                line.emplace_back(at.x, gem->colour);
        }
        // Sorted from left to right, the way the beam runs, so that the search below meets the
        // nearest obstacle first.
        std::stable_sort(line.begin(), line.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (int i = 0; i < kPerRow; ++i)
            disc(i)->lightTarget = 1.0f;
        const auto blocker = std::find_if(line.begin(), line.end(),
                                          [&](const auto& gem) { return gem.second != kRowColours[r]; });
        if (blocker != line.end())
        {
            // The discs past the blocking gem stay dark; a laser already through keeps its end.
            for (int i = 0; i < kPerRow; ++i)
                if (disc(i)->CentreX() > blocker->first)
                    disc(i)->lightTarget = 0.0f;
            continue;
        }
        m_rightTargets[r] = 1.0f;
        PlaySound(L"open_laser");
    }
}

void QstMG_scales::Update(float dt)
{
    QstFieldMinigame::Update(dt);
    // An empty board (a failed build) has no lasers.
    if (m_discs.empty())
        return;
    for (const auto& disc : m_discs)
        disc->Update(dt);
    // Comes after all discs have moved, so a disc that arrived in this frame is traced with its
    // gems in their new places.
    TraceLasers();
    for (int r = 0; r < kRows; ++r)
    {
        math::Approach(m_leftAlphas[r], 2.0f * dt, m_leftTargets[r]);
        math::Approach(m_rightAlphas[r], 2.0f * dt, m_rightTargets[r]);
        AdvanceEmitter(m_leftEmitters[r].get(), dt);
        if (m_rightAlphas[r] > 0.0f)
            AdvanceEmitter(m_rightEmitters[r].get(), dt);
    }
    // The win waits for the fade, half a second from dark, and not merely for the lines to be
    // clear.
    if (!std::all_of(std::begin(m_rightAlphas), std::end(m_rightAlphas), [](float a) { return a == 1.0f; }))
        return;
    // Tested ahead of OnWinMinigame, so the sound belongs to a win that is not yet recorded.
    if (!m_isWon)
        PlaySound(L"win_laser");
    OnWinMinigame();
}

void QstMG_scales::Draw(render::Graphics* graphics)
{
    QstFieldMinigame::Draw(graphics);
    // Gems are drawn before the discs and so lie beneath them; the lasers come last, over both.
    for (const auto& gem : m_gems)
        gem->Draw(graphics);
    for (const auto& disc : m_discs)
        disc->Draw(graphics);
    for (int r = 0; r < kRows && !m_discs.empty(); ++r)
    {
        DrawEmitter(graphics, m_leftEmitters[r].get(), m_leftAlphas[r]);
        DrawEmitter(graphics, m_rightEmitters[r].get(), m_rightAlphas[r]);
    }
    graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void QstMG_scales::MouseDrag(int x, int y)
{
    // Every disc gets the point, so a drag that crosses onto another disc starts a measurement
    // there.
    for (const auto& disc : m_discs)
        disc->DragTo(x, y);
}

bool QstMG_scales::MouseDown(int x, int y, int button, int clickCount)
{
    for (const auto& disc : m_discs)
        if (disc->IsUnder(x, y))
            m_pressed = disc.get();
    QstFieldMinigame::MouseDown(x, y, button, clickCount);
    // The press counts as handled whatever the base class answers.
    return true;
}

void QstMG_scales::MouseUp(int x, int y, int button, int clickCount)
{
    for (const auto& disc : m_discs)
    {
        // The corner point clears the disc's press point, as long as the disc is not opaque there,
        // so the next drag starts afresh.
        disc->DragTo(0, 0);
        if (disc->IsUnder(x, y) && disc.get() == m_pressed)
        {
            // A click needs press and release on the same disc. If a drag has already set it
            // turning, ForceRotate refuses and no second turn is added.
            disc->ForceRotate();
            m_pressed = nullptr;
        }
    }
    // Like the other puzzles: the field's own pressed mark and layer drag end with the release.
    QstFieldMinigame::MouseUp(x, y, button, clickCount);
}

} // namespace Sexy
