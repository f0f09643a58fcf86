/*
 * Runs the window where artefacts are set into the totem, from loading its layers to handing back
 * the item each artefact stands for. Build comes first: until it sets m_built, presses are ignored
 * and only the background is drawn. A press with a dragged artefact leads to Insert, and from
 * there Update carries the ceremony by timers and flags: opening frames, rise, comic page, wait
 * for a click, fall and closing frames. PreDraw chooses its pictures by the same flags.
 * m_pendingItem is the item still owed to the player between Insert and the end of the fall.
 */
#include "Src/Game/quest/ui/QstTotem.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Layer/Layer.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/Particles.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/gui/GButton.h"
#include "Src/Game/gui/SkinSupport.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/QstTotemData.h"
#include "Src/Game/quest/PsdItemImage.h"
#include "Src/Game/quest/PsdItemSet.h"
#include "Src/Game/quest/QstActor.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstPoolData.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/ui/WindowDrawScope.h"
#include "Src/Game/util/GameUtil.h"

#include <algorithm>
#include <cmath>

namespace Sexy
{

// Indexed by artefact number, 0 to 9: artefact 0 adds record "8", artefact 9 record "50". The
// order has to match kSmallNames, the tablet layers and the m_placed flags.
const char* const QstTotem::kRecordIds[kArtefacts] = {"8", "15", "23", "31", "33", "36", "39", "43", "44", "50"};

namespace
{

// Each name finds two layers: index 0 gives "artifact/small/1_sun" and "big/1_sun_big". The number
// inside the name is one higher than the index.
constexpr const wchar_t* kSmallNames[QstTotem::kArtefacts] = {
    L"1_sun", L"2_wind", L"3_rain", L"4_sea", L"5_mount", L"6_flower", L"7_moon", L"8_tree", L"9_man", L"10_totem"};
// Seconds the first opening frame is held. The other six take m_openFrameTime each, so the opening
// lasts 2.5 + 6 * 0.3 = 4.3 seconds.
constexpr float kFirstOpenFrame = 2.5f;
// Counted from Insert like the first frame, so the second burst starts 0.3 seconds before frame 0
// gives way to frame 1.
constexpr float kSecondBurstDelay = 2.2f;
// The artefact starts this many pixels below its resting place and climbs kRiseSpeed pixels a
// second: 200 / 100 makes a rise of two seconds.
constexpr float kRiseFrom = 200.0f;
constexpr float kRiseSpeed = 100.0f;
constexpr float kBob = 10.0f;
constexpr float kTwoPi = 6.283184f;
constexpr float kTakeDelay = 1.0f;
constexpr float kFallDistance = 540.0f;
// Indexes m_emitters, so the order must match the rows in Build. The eyes have to stay last,
// because Update picks them out with i >= LEFT_EYE.
enum Emitter
{
    FIRST_BURST,
    SECOND_BURST,
    LEFT_EYE,
    RIGHT_EYE,
};

QstScene* CurrentScene()
{
    QstGameControllerScene* controller = QstGameControllerScene::InstancePtr();
    return controller ? controller->GetLevel() : nullptr;
}

// A scene passed in here comes from CurrentScene, which has already found the controller, so only
// the scene needs a null check.
QstPoolData* PoolOf(QstScene* scene)
{
    return scene ? QstGameControllerScene::Instance()->GetPool(scene->GetPoolName()) : nullptr;
}

// The inventory calls of the ceremony, in one place: the dragged artefact leaves the pool, the
// replacement enters it at once, without a flight.
void TakeFromInventory(QstPoolData* pool, QstItem* item)
{
    pool->EndDrag(true);
    pool->RemoveItem(item);
}

void PutIntoInventory(QstPoolData* pool, QstItem* item)
{
    pool->AddItem(item, L"pool", L"", L"", nullptr, true, nullptr, nullptr, true);
}

// Returns an object even when the layer is missing; it then has no texture and DrawPicture skips
// it. A missing layer costs a log line and a gap in the picture, not the window.
std::unique_ptr<PsdItemImage> TakeLayer(PsdItemSet& set, const std::wstring& name)
{
    auto image = std::make_unique<PsdItemImage>();
    image->Assign(set, name);
    if (!image->m_texture)
        CV_LOG_ERROR(L"totem: no layer \"%s\" in %s", name, std::wstring(QstTotem::kPictureSet));
    return image;
}

void DrawPicture(render::Graphics* graphics, const std::unique_ptr<PsdItemImage>& picture, float dy = 0.0f)
{
    if (picture && picture->m_texture)
        graphics->DrawImage(picture->m_texture).Translate2D(float(picture->m_x), float(picture->m_y) + dy);
}

void DrawEmitter(render::Graphics* graphics, render::ParticleEmitter* emitter)
{
    if (emitter)
        graphics->DrawParticles(emitter);
}

bool IsPlaying(const render::ParticleEmitter* emitter)
{
    return emitter && emitter->GetState() == render::ParticleEmitter::STATE_PLAYING;
}

void PlaySound(const wchar_t* name)
{
    skin::PlayUiSound(name);
}

} // namespace

// Only ever advanced, by Update, and never reset, so a later artefact or a newly opened window
// continues the bob from where the last one left it.
float& QstTotem::BobPhase()
{
    static float phase = 0.0f;
    return phase;
}

// m_services can still be null after the fallback, which is why every dereference of it below is
// checked first.
QstTotem::QstTotem(QstTotemListener* listener, GameServices* services)
    : widget::WidgetHitTestListener(this), m_listener(listener),
      m_services(services ? services : GameControllerCommon::Services())
{
    SetListener(static_cast<widget::WidgetListener*>(this), true);
    if (layer::Layer* own = GetLayer())
        own->SetHitTestListener(static_cast<widget::WidgetHitTestListener*>(this));
}

QstTotem::~QstTotem()
{
    // Closing the window in the middle of a ceremony must not cost the player the item, so it is
    // handed over before anything is torn down.
    ReturnPendingItem();
    // The comic page may outlive the window in the frame manager.
    if (m_comic)
        m_comic->SetComixListener(nullptr);
    // The texture was taken out of the shared set, so the window frees it; the set itself stays
    // with the game state.
    delete m_back;
    m_emitters = {};
    RemoveAllWidgets(true, false);
}

int QstTotem::Build()
{
    // The game state's set: a totem opened again takes its pictures without decoding them.
    m_set = GameControllerCommon::Instance()->GetProgress();
    m_set->PackTextures(L"");
    m_back = m_set->TakeTexture(L"back");
    if (!m_back)
        CV_LOG_ERROR(L"totem: no layer \"back\" in %s", std::wstring(kPictureSet));
    const PsdRect back = m_set->GetLayerRect(L"back");
    m_backRect[0] = back.x;
    m_backRect[1] = back.y;
    m_backRect[2] = back.width;
    m_backRect[3] = back.height;
    SetHitRect(float(back.x), float(back.y), float(back.width), float(back.height));

    gui::GButton* button = nullptr;
    if (const CVResultEnum r = CreateGButton(this, m_services, m_set->m_container, this, &button, L"close/", L""); r != CV_OK)
    {
        // Not added. Without its button the totem could not be closed, so it leaves by itself.
        delete button;
        CV_LOG_ERROR(L"totem: the close button could not be made (code %d); the totem closes\n", int(r));
        // m_opacity is still 0 at this point, so the fade has nothing to cover and the second
        // Update already tells the listener that the totem is closed.
        m_opacityTarget = 0.0f;
        m_set->KeepLoadedTextures();
        return int(r);
    }
    m_close = button;
    // The first Update returns before it reaches the button's alpha. Without this the button would
    // stand fully visible over a window that is still transparent.
    if (m_close->GetLayer())
        m_close->GetLayer()->SetAlpha(0.0f);

    PsdItemSet& set = *m_set;
    m_artefact = TakeLayer(set, L"artifact/artifact");
    for (int i = 0; i < kArtefacts; ++i)
        m_small[size_t(i)] = TakeLayer(set, std::wstring(L"artifact/small/") + kSmallNames[i]);
    m_itemsPatch = TakeLayer(set, L"artifact/zaplatka_items");
    for (int i = 0; i < kArtefacts; ++i)
        m_tablets[size_t(i)] = TakeLayer(set, L"artifact/tablet_" + std::to_wstring(i + 1));
    for (int i = 0; i < kOpenFrames; ++i)
        m_openFrames[size_t(i)] = TakeLayer(set, L"artifact/anim_open/frame_" + std::to_wstring(i + 1));
    m_glow = TakeLayer(set, L"artifact/zaplatka_glow");
    for (int i = 0; i < kCloseFrames; ++i)
        m_closeFrames[size_t(i)] = TakeLayer(set, L"artifact/anim_close/frame_" + std::to_wstring(i + 1));
    for (int i = 0; i < kArtefacts; ++i)
        m_big[size_t(i)] = TakeLayer(set, std::wstring(L"big/") + kSmallNames[i] + L"_big");

    struct EmitterRow
    {
        const char* name;
        float x, y;
        bool eye;
    };
    // One row for each Emitter value, in the same order. Both eyes use the same effect at
    // different places.
    const EmitterRow rows[4] = {
        {"startopen1", 512, 260, false}, {"startopen2", 512, 260, false}, {"eye", 475, 557, true}, {"eye", 542, 557, true}};
    render::ParticleSystem* particles = render::ParticleSystem::InstancePtr();
    for (size_t i = 0; i < m_emitters.size(); ++i)
    {
        // A missing particle system or effect leaves a null slot, which StartEmitter, DrawEmitter
        // and IsPlaying accept. The ceremony runs on its own timers, so it still reaches its end
        // without the effects.
        render::ParticleEmitter* emitter = particles ? particles->CreateEmitter(rows[i].name) : nullptr;
        m_emitters[i].reset(emitter);
        if (!emitter)
        {
            CV_LOG_ERROR(L"totem: no particle effect \"%s\"", base::StringToWString(rows[i].name, 1));
            continue;
        }
        emitter->SetPosition({rows[i].x, rows[i].y}, 1);
        emitter->SetLoopMode(0);
        if (rows[i].eye)
        {
            emitter->SetRandomMode(true);
            emitter->SetState(render::ParticleEmitter::STATE_PLAYING);
        }
        else
            emitter->SetState(render::ParticleEmitter::STATE_STOPPED);
    }
    // The eyes must not blink in step.
    if (m_emitters[RIGHT_EYE])
    {
        // Runs the right eye five seconds ahead of the left, which starts from the same effect at
        // time 0.
        m_emitters[RIGHT_EYE]->Update(0.0);
        m_emitters[RIGHT_EYE]->Update(5.0);
    }
    m_set->KeepLoadedTextures();
    // Set last, so the early return above leaves it false and neither PreDraw nor a press touches
    // the parts that were not loaded.
    m_built = true;
    return 0;
}

const PsdItemImage* QstTotem::GetSmallPicture(int artefact) const
{
    if (artefact < 0 || artefact >= kArtefacts)
        return nullptr;
    return m_small[size_t(artefact)].get();
}

void QstTotem::StartEmitter(render::ParticleEmitter* emitter)
{
    if (emitter)
        emitter->SetState(render::ParticleEmitter::STATE_PLAYING);
}

// Clears m_pendingItem before the hand-over, so the item enters the inventory once however often
// this is called. The end of the fall, a new Insert and the destructor all rely on that.
void QstTotem::ReturnPendingItem()
{
    QstItem* item = m_pendingItem;
    m_pendingItem = nullptr;
    if (!item)
        return;
    if (QstPoolData* pool = PoolOf(CurrentScene()))
        PutIntoInventory(pool, item);
}

// Setting m_comicState to 1 keeps Update from calling this again, starts the bob and lets a click
// take the artefact. It is set before the page is made, so the ceremony can go on even when there
// is no frame manager to show one.
void QstTotem::OpenComic()
{
    m_comicState = 1;
    m_comic = new ComixDialog(this, m_insertedArtefact, m_services);
    m_comic->Init();
    if (m_close && m_close->GetLayer())
        m_close->GetLayer()->SetVisible(true);
    widget::FrameManager* manager = m_services ? m_services->Frames() : nullptr;
    if (manager)
        manager->AddModalFrame(m_comic, true);
    else
    {
        // Nowhere to show it: the page counts as seen.
        delete m_comic;
        m_comic = nullptr;
    }
}

// Each phase ends by setting the flags and timers of the next. Approach steps a value towards its
// target and tells when it is there, so it serves both for fades and, with target 0, for
// countdowns.
CVResultEnum QstTotem::Update(float dt)
{
    if (m_services)
        m_services->SetCursorType(1);
    // The first call only marks the start; its dt is dropped, and the fade-in begins with the
    // second.
    if (!m_started)
    {
        m_started = true;
        return CV_OK;
    }
    // At 3 per second a full fade takes a third of a second. Once faded out, every later call
    // stops here, and m_closedTold keeps the listener from being told twice.
    if (Approach(m_opacity, 3.0f * dt, m_opacityTarget) && m_opacityTarget == 0.0f)
    {
        if (!m_closedTold && m_listener)
            m_listener->OnTotemClosed();
        m_closedTold = true;
        return CV_OK;
    }
    if (m_opening)
    {
        // The timer stays at 0 after running out, so without m_burstStarted the burst would be
        // started again on every later update.
        if (Approach(m_burstTimer, dt, 0.0f) && !m_burstStarted)
        {
            m_burstStarted = true;
            StartEmitter(m_emitters[SECOND_BURST].get());
        }
        if (Approach(m_frameTimer, dt, 0.0f))
        {
            if (m_openFrame + 1 >= kOpenFrames)
            {
                m_opening = false;
                PlaySound(L"move_artefact");
                m_rising = true;
                m_riseOffset = kRiseFrom;
                m_comicState = 0;
                // Changes only when the opening is over, so an earlier artefact still on show
                // keeps its own picture until the new one begins to rise.
                m_shownArtefact = m_insertedArtefact;
            }
            else
            {
                ++m_openFrame;
                m_frameTimer = m_openFrameTime;
            }
        }
    }
    // With 0.3 seconds a frame, the burst comes with frame 4 after 1.2 seconds and the closing
    // ends after 1.8. The counter has reached 6 by then and is put back to 5, the last valid
    // index.
    if (m_closing && Approach(m_frameTimer, dt, 0.0f))
    {
        ++m_closeFrame;
        m_frameTimer = m_closeFrameTime;
        if (m_closeFrame == 4)
            StartEmitter(m_emitters[SECOND_BURST].get());
        if (m_closeFrame >= kCloseFrames)
        {
            m_closeFrame = kCloseFrames - 1;
            m_closing = false;
            m_mode = MODE_CLOSED;
        }
    }
    if (m_close && m_close->GetLayer())
        m_close->GetLayer()->SetAlpha(m_opacity);
    // The eyes are advanced all the time, the bursts only while they play.
    for (size_t i = 0; i < m_emitters.size(); ++i)
        if (m_emitters[i] && (i >= LEFT_EYE || IsPlaying(m_emitters[i].get())))
            m_emitters[i]->Update(dt);
    if (m_rising)
    {
        // OpenComic sets m_comicState to 1, so the bob below starts within the same update.
        if (m_comicState == 0 && Approach(m_riseOffset, kRiseSpeed * dt, 0.0f))
            OpenComic();
        if (m_comicState == 1)
        {
            BobPhase() += dt;
            // The offset is 0 at phase 0, 10 at 0.5 and 0 again at 1: one bob a second, never
            // above the resting place.
            m_riseOffset = (0.5f - 0.5f * std::cos(kTwoPi * BobPhase())) * kBob;
        }
    }
    if (m_taking)
    {
        // Stage 1 is the fall. Any other value, 0 at first or 2 left from an earlier ceremony,
        // means that the one-second delay after the click is still running.
        if (m_takeStage == 1)
        {
            if (Approach(m_takeProgress, dt, 1.0f))
            {
                m_takeStage = 2;
                m_comicState = 0;
                m_taking = false;
                m_rising = false;
                // The item arrives when the fall ends, one second after the closing began; the
                // closing frames run on for another 0.8 seconds.
                ReturnPendingItem();
            }
        }
        else if (Approach(m_takeDelay, dt, 0.0f))
        {
            m_takeStage = 1;
            PlaySound(L"magic_totem2");
            m_burstStarted = false;
            m_mode = MODE_CLOSING;
            m_closing = true;
            m_closeFrame = 0;
            m_frameTimer = m_closeFrameTime;
        }
    }
    return CV_OK;
}

void QstTotem::Insert(QstItem* dragged)
{
    const int n = dragged->m_artefactNum;
    if (n < 0 || n >= kArtefacts)
    {
        // From a scene file: a number past the ten would reach beyond the flags and pictures.
        CV_LOG_ERROR(L"totem: item \"%s\" has artefact number %d, not 0 to 9; it is not taken\n",
                     dragged->GetName(), n);
        return;
    }
    QstScene* scene = CurrentScene();
    // The pool cannot be null here: the press that led to this call has just found the dragged
    // item in it.
    TakeFromInventory(PoolOf(scene), dragged);
    // A ceremony still running gives its item back now, so that none is dropped.
    ReturnPendingItem();
    // The item given back is the one named by the dragged item's m_artefact, not the dragged item
    // itself. It is only remembered here and enters the inventory after the fall.
    m_pendingItem = QstGameControllerScene::Instance()->FindItem(dragged->m_artefact);
    if (!m_pendingItem)
        CV_LOG_ERROR(L"totem: artefact \"%s\" names no item; nothing comes back for it\n", dragged->m_artefact);
    m_insertedArtefact = n;
    if (m_services && m_services->TotemRecord())
        m_services->TotemRecord()->m_placed[n] = true;
    // The record as the journal action adds it: its pages counted, the journal opened at it.
    if (scene && scene->m_actor)
        scene->m_actor->MsgBook(kRecordIds[n]);
    PlaySound(L"insert_artefact");
    // The close button stays hidden while the totem opens and the artefact rises; OpenComic shows
    // it again.
    if (m_close && m_close->GetLayer())
        m_close->GetLayer()->SetVisible(false);
    PlaySound(L"magic_totem1");
    m_mode = MODE_OPEN;
    m_opening = true;
    m_openFrame = 0;
    m_frameTimer = kFirstOpenFrame;
    m_burstTimer = kSecondBurstDelay;
    StartEmitter(m_emitters[FIRST_BURST].get());
}

CVResultEnum QstTotem::OnWidgetMouseDown(const math::Point3& point, input::MouseButton /*button*/)
{
    // A totem whose build stopped early takes nothing: it has nothing to play the ceremony with.
    if (!m_built)
        return CV_OK;
    if (QstPoolData* pool = PoolOf(CurrentScene()))
        if (QstItem* dragged = pool->GetDragItem(); dragged && dragged->m_isArtefact)
            Insert(dragged);
    if (m_comicState == 1)
        if (const PsdItemImage* small = GetSmallPicture(m_shownArtefact))
        {
            const int x = int(point.x), y = int(point.y);
            // Tests the picture at rest, without the bob of up to 10 pixels. Both edges are
            // inclusive: a picture at x 100 that is 50 wide takes 100 to 149.
            if (x >= small->m_x && x <= small->m_x + small->m_width - 1 && y >= small->m_y &&
                y <= small->m_y + small->m_height - 1)
            {
                PlaySound(L"take_item");
                m_taking = true;
                m_takeOffsetX = 0.0f;
                m_takeOffsetY = 0.0f;
                m_takeProgress = 0.0f;
                m_takeDelay = kTakeDelay;
                // Kept apart from m_shownArtefact, so the picture that falls is the one that was
                // clicked.
                m_takeArtefact = m_shownArtefact;
            }
        }
    return CV_OK;
}

CVResultEnum QstTotem::OnWidgetMouseMove(const math::Point3& point)
{
    if (m_listener)
        m_listener->OnTotemMouseMove(point);
    return CV_OK;
}

// Only turns the fade around. Update does the fading and tells the listener at its end, so the
// window must go on being updated after the click.
CVResultEnum QstTotem::OnButtonClick(widget::Button* button)
{
    if (button && button == static_cast<widget::Button*>(m_close))
        m_opacityTarget = 0.0f;
    return CV_OK;
}

// Clearing m_comic keeps the destructor from reaching for a page that has been removed.
// m_comicState stays 1, so the artefact goes on bobbing and can still be clicked.
void QstTotem::OnComixDialogClosed()
{
    if (!m_comic)
        return;
    if (widget::FrameManager* manager = m_services ? m_services->Frames() : nullptr)
        manager->RemoveFrame(m_comic, true, true);
    m_comic = nullptr;
}

CVResultEnum QstTotem::PreDraw(render::Graphics* graphics, layer::Layer* layer)
{
    if (!graphics)
        return CV_OK;
    const WindowDrawScope scope(graphics, layer);
    graphics->SetColor(1.0f, 1.0f, 1.0f, m_opacity);
    if (m_back)
        graphics->DrawImage(m_back).Translate2D(float(m_backRect[0]), float(m_backRect[1]));
    // Without a totem record no tablet is drawn; the rest of the window is unaffected.
    const bool* placed =
        m_services && m_services->TotemRecord() ? m_services->TotemRecord()->m_placed : nullptr;
    if (m_built)
    {
        DrawPicture(graphics, m_artefact);
        // The first eight tablets go under the rising artefact and the totem's frames. The last
        // two are drawn after those frames and so lie on top of them.
        for (int i = 0; i < 8; ++i)
            if (placed && placed[i])
                DrawPicture(graphics, m_tablets[size_t(i)]);
        if (m_rising && !m_taking)
            DrawPicture(graphics, m_small[size_t(m_shownArtefact)], m_riseOffset);
        // Drawn after the artefact, so it covers the artefact wherever the two overlap during the
        // rise.
        DrawPicture(graphics, m_itemsPatch);
        if (m_mode == MODE_CLOSED)
            DrawPicture(graphics, m_openFrames[0]);
        else if (m_mode == MODE_CLOSING)
        {
            if (m_closing)
                DrawPicture(graphics, m_closeFrames[size_t(m_closeFrame)]);
        }
        else
        {
            DrawPicture(graphics, m_openFrames[size_t(m_openFrame)]);
            if (m_opening && IsPlaying(m_emitters[FIRST_BURST].get()))
                DrawEmitter(graphics, m_emitters[FIRST_BURST].get());
            // The glow belongs to the long first frame only and goes when frame 1 appears.
            if (m_opening && m_openFrame == 0)
                DrawPicture(graphics, m_glow);
        }
        for (int i = 8; i < kArtefacts; ++i)
            if (placed && placed[i])
                DrawPicture(graphics, m_tablets[size_t(i)]);
        if (IsPlaying(m_emitters[SECOND_BURST].get()))
            DrawEmitter(graphics, m_emitters[SECOND_BURST].get());
        DrawEmitter(graphics, m_emitters[LEFT_EYE].get());
        DrawEmitter(graphics, m_emitters[RIGHT_EYE].get());
        const std::unique_ptr<PsdItemImage>& big = m_big[size_t(m_takeArtefact)];
        if (m_taking && big && big->m_texture)
        {
            // The picture falls, shrinks around its own centre and fades together. At p = 0.25 it
            // is 135 pixels down with alpha 0.75, and one 200 wide is drawn 150 wide, moved 25 to
            // the right to stay centred. During the delay before the fall p is 0, so it stands at
            // full size.
            const float p = m_takeProgress, keep = 1.0f - p;
            m_takeOffsetY = kFallDistance * p;
            graphics->SetColor(1.0f, 1.0f, 1.0f, keep);
            const float w = float(big->m_width), h = float(big->m_height);
            graphics->DrawImageStretched(big->m_texture, float(big->m_x) + m_takeOffsetX + (w - keep * w) / 2.0f,
                                         float(big->m_y) + m_takeOffsetY + (h - keep * h) / 2.0f, keep * w,
                                         keep * h);
        }
    }
    return CV_OK;
}

} // namespace Sexy
