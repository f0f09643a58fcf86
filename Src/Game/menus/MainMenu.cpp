/*
 * Builds, animates and draws the main menu board and turns its button clicks into screens and
 * dialogs. Init opens the picture set first, because the pictures and buttons come from it, then
 * makes the particle emitters and the promo pages. Update runs the timers, emitters and greeting,
 * and PreDraw paints the layers from back to front with the pages on top. The promo pages are also
 * published through the services, so a newer menu may have replaced those handles by the time an
 * older one is destroyed. The selected player slot is read from the player state whenever the
 * greeting is checked.
 */
#include "Src/Game/menus/MainMenu.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Layer/TextLayer.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Particles.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/gui/GButton.h"
#include "Src/Game/dialogs/OptionsDialog.h"
#include "Src/Game/menus/ProfilesDialog.h"
#include "Src/Game/menus/PromoDisplay.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/PlayerState.h"
#include "Src/Game/quest/PsdItemImage.h"
#include "Src/Game/quest/PsdItemSet.h"
#include "Src/Game/quest/ui/WindowDrawScope.h"
#include "Src/Game/story/DialogYesNo.h"
#include "Src/Game/story/ExitDialog.h"
#include "Src/Game/util/GameUtil.h"
#include "tidelink/PageInterface.h"

#include <cmath>
#include <limits>
#include <utility>

namespace
{

// The order must follow the Picture enum, since Init uses one index for both arrays. The logo has
// no entry because its name depends on the language.
constexpr const wchar_t* kPictureNames[MainMenu::PICTURE_COUNT - 1] = {L"back", L"island", L"front", L"fog", L"light",
                                                                        L"logo_back"};

struct ButtonRow
{
    const wchar_t* prefix;
    const wchar_t* captionId;
};
// Welcome first: its caption is the welcome line, not a text of its own.
constexpr ButtonRow kButtons[MainMenu::BUTTON_COUNT] = {{L"welcome_", L"MainMenuWelcome"},
                                                        {L"options_", L"MainMenuOptions"},
                                                        {L"bonus_", L"MainMenuBonus"},
                                                        {L"exit_", L"MainMenuExit"},
                                                        {L"play_", L"MainMenuPlay"}};

// Where the seven flickering lights stand; each starts 13 s further into its effect than the last.
constexpr float kFlickers[MainMenu::kLightFlickers][2] = {{133, 422}, {173, 421}, {200, 422}, {530, 422},
                                                          {560, 417}, {593, 421}, {632, 423}};

// A null emitter counts as not playing, so callers can test a splash whose emitter could not be
// created.
bool IsPlaying(const render::ParticleEmitter* emitter)
{
    return emitter && emitter->GetState() == render::ParticleEmitter::STATE_PLAYING;
}

void Advance(render::ParticleEmitter* emitter, double dt)
{
    if (emitter)
        emitter->Update(dt);
}

void DrawPicture(render::Graphics* graphics, const std::unique_ptr<PsdItemImage>& picture)
{
    if (picture && picture->m_texture)
        graphics->DrawImage(picture->m_texture).Translate2D(float(picture->m_x), float(picture->m_y));
}

void DrawEmitter(render::Graphics* graphics, render::ParticleEmitter* emitter)
{
    if (emitter)
        graphics->DrawParticles(emitter);
}

// Toward zero; a point far off the screen (or not a number) stays inside int.
int Truncated(float v)
{
    // The negated comparison also catches NaN, for which a plain "less than" is false. So 3.9
    // gives 3, -3.9 gives -3, NaN gives 0 and 1e10 gives the largest int; converting such values
    // directly would be undefined.
    if (!(std::fabs(v) < 2147483520.0f))
        return std::isnan(v) ? 0 : v < 0 ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    return int(v);
}

// The logical screen the pages lay themselves out in, whatever the window.
constexpr int32_t kPromoWidth = 1024;
constexpr int32_t kPromoHeight = 768;

} // namespace

// A splash owns its emitter, which is why the type cannot be copied: two copies would delete the
// same emitter.
WaterSplash::~WaterSplash()
{
    delete emitter;
}

MainMenu::MainMenu(GameServices* services) : m_services(services)
{
}

widget::FrameManager* MainMenu::BoardFrames() const
{
    // Needs the services when the board has no frame manager of its own.
    return GetFrameManager() ? GetFrameManager() : m_services->Frames();
}

MainMenu::~MainMenu()
{
    // Goes first because it still reads the handles kept in the services.
    ReleasePromoPages();
    // Off the board before they go.
    for (const std::unique_ptr<gui::GButton>& button : m_buttons)
        if (button)
            RemoveWidget(button.get(), true);
    m_buttons = {};
    // The exchange leaves null in the member before the delete runs, so no dangling pointer stays
    // behind.
    delete std::exchange(m_volcano, nullptr);
    m_lights = {};
    delete std::exchange(m_fog, nullptr);
    delete std::exchange(m_lamp, nullptr);
    m_flickers = {};
    m_splashes.clear();
    // The pictures were assigned from m_set, so they are dropped before it.
    m_pictures = {};
    m_set.reset();
}

render::ParticleEmitter* MainMenu::MakeEmitter(const char* name, bool quiet)
{
    // Without a particle system the result is null, just as for an unknown effect. Users of the
    // emitters therefore check for null.
    render::ParticleSystem* particles = render::ParticleSystem::InstancePtr();
    render::ParticleEmitter* emitter = particles ? particles->CreateEmitter(name) : nullptr;
    if (!emitter && !quiet)
        CV_LOG_ERROR(L"main menu: no particle effect \"%s\"; it is left out", base::StringToWString(name, 1));
    return emitter;
}

gui::GButton* MainMenu::MakeButton(const std::wstring& prefix, const std::wstring& caption)
{
    gui::GButton* button = nullptr;
    // The container is used unchecked, so this may run only after Init has found it. The new
    // button comes back through the pointer argument, which may be set even when the call fails.
    if (CreateGButton(this, m_services, m_set->m_container, this, &button, prefix, L"", kCaptionFont, L"in", L"ac") !=
        CV_OK)
    {
        // Not added: ours to delete.
        delete button;
        return nullptr;
    }
    layer::TextLayer* text = AttachButtonCaption(button, m_services, kCaptionFont, caption);
    // Compares the characters, not the addresses, because prefix is a std::wstring. The welcome
    // caption is kept since its text changes with the player; UpdateWelcome also records whom it
    // names, which Update compares against later.
    if (prefix == kButtons[BUTTON_WELCOME].prefix)
    {
        m_welcomeCaption = text;
        UpdateWelcome();
    }
    return button;
}

void MainMenu::UpdateWelcome()
{
    const std::wstring* player = WelcomePlayer();
    // The greeted player is recorded even without a caption, so the flag and the name stay in step
    // with each other.
    m_welcomeGuest = !player;
    m_welcomeName = player ? *player : std::wstring();
    if (!m_welcomeCaption)
        return;
    m_welcomeCaption->SetText(WelcomeText());
    // One line per change of whom the menu greets, not the two-line caption itself.
    if (player)
        CV_LOG(L"main menu: welcomes \"%s\"", *player);
    else
        CV_LOG(L"main menu: welcomes the guest");
}

const std::wstring* MainMenu::WelcomePlayer() const
{
    const PlayerState* player = m_services ? m_services->GetPlayerState() : nullptr;
    const int slot = player ? player->mPlayerSlot : -1;
    // The slot is range-checked before it indexes the names; -1 stands for no selected player. The
    // returned pointer refers into the player state, so the name is copied where it has to be
    // remembered.
    return slot >= 0 && slot < PlayerState::kMaxSlots ? &player->mPlayerNames[slot] : nullptr;
}

std::wstring MainMenu::WelcomeText() const
{
    const std::wstring* player = WelcomePlayer();
    return (player ? *player : lang::Lang::Get(L"Interface", L"MainMenuWelcomeGuest")) + L"\n" +
           lang::Lang::Get(L"Interface", L"MainMenuWelcome");
}

CVResultEnum MainMenu::Init()
{
    // The picture set doubles as the mark that Init has run, so a repeated call builds nothing
    // twice.
    if (m_set)
        return CV_OK;
    m_set = std::make_unique<PsdItemSet>(kPictureSet, m_services);
    if (!m_set->m_container)
    {
        CV_LOG_ERROR(L"main menu: picture set '%s' cannot be shown", std::wstring(kPictureSet));
        return CV_FAIL;
    }
    // Stops before PICTURE_LOGO, which is chosen below. A missing picture is logged and its object
    // stays without a texture, which DrawPicture skips.
    for (int i = 0; i < PICTURE_LOGO; ++i)
    {
        m_pictures[size_t(i)] = std::make_unique<PsdItemImage>();
        m_pictures[size_t(i)]->Assign(*m_set, kPictureNames[i]);
        if (!m_pictures[size_t(i)]->m_texture)
            CV_LOG_ERROR(L"main menu: no picture '%s'; it is not drawn", std::wstring(kPictureNames[i]));
    }
    const std::wstring logo = L"logos/" + (m_services ? m_services->Language() : std::wstring());
    m_pictures[PICTURE_LOGO] = std::make_unique<PsdItemImage>();
    // The layer is looked up before it is assigned, so a language without a logo falls back to the
    // English one. With "fr", "logos/fr" is tried and "logos/en" used if that layer does not
    // exist.
    m_pictures[PICTURE_LOGO]->Assign(*m_set, m_set->GetLayer(logo) ? logo : std::wstring(L"logos/en"));
    if (!m_pictures[PICTURE_LOGO]->m_texture)
        CV_LOG_ERROR(L"main menu: no picture 'logos/en'; no logo is drawn");

    for (int i = 0; i < BUTTON_COUNT; ++i)
    {
        const std::wstring caption = i == BUTTON_WELCOME ? WelcomeText() : lang::Lang::Get(L"Interface", kButtons[i].captionId);
        m_buttons[size_t(i)].reset(MakeButton(kButtons[i].prefix, caption));
        // Unlike pictures and effects, a button is required: one failure ends Init, and the
        // emitters and promo pages after it are not made.
        if (!m_buttons[size_t(i)])
            return CV_FAIL;
    }

    // A missing effect is only left out: the rest of the island still moves.
    if ((m_volcano = MakeEmitter("vol_2")))
    {
        m_volcano->SetPosition({800.0f, 150.0f}, 1);
        m_volcano->SetLoopMode(1);
        m_volcano->SetState(render::ParticleEmitter::STATE_PLAYING);
    }
    // The lights are not started here. They have no position yet; PlaceLight gives them one and
    // starts them when their timers run out in Update.
    for (std::unique_ptr<render::ParticleEmitter>& light : m_lights)
    {
        light.reset(MakeEmitter(&light == &m_lights[0] ? "light_aw_1" : "light_aw_2"));
        if (light)
            light->SetLoopMode(0);
    }
    if ((m_fog = MakeEmitter("fog_1")))
    {
        m_fog->SetPosition({-70.0f, 440.0f}, 1);
        m_fog->SetLoopMode(1);
        m_fog->SetState(render::ParticleEmitter::STATE_PLAYING);
    }
    for (int i = 0; i < kLightFlickers; ++i)
    {
        // All seven use the same effect, so only the first may log that it is missing; the others
        // are made quietly.
        m_flickers[size_t(i)].reset(MakeEmitter("light_1", i > 0));
        render::ParticleEmitter* flicker = m_flickers[size_t(i)].get();
        if (!flicker)
            continue;
        flicker->SetPosition({kFlickers[i][0], kFlickers[i][1]}, 1);
        flicker->SetLoopMode(1);
        flicker->SetState(render::ParticleEmitter::STATE_PLAYING);
        flicker->Update(0.0);
        // Advancing by a different amount keeps the lights from flickering in step: the second
        // starts 13 into its effect, the third 26 and the last 13 * 6 = 78.
        if (i > 0)
            flicker->Update(13.0 * i);
    }
    if ((m_lamp = MakeEmitter("light_2")))
    {
        m_lamp->SetPosition({320.0f, 380.0f}, 1);
        m_lamp->SetLoopMode(1);
        m_lamp->SetState(render::ParticleEmitter::STATE_PLAYING);
        m_lamp->Update(0.0);
    }
    // The prototype is looked up once here, so Update does not ask for a missing effect again and
    // again.
    if (render::ParticleSystem* particles = render::ParticleSystem::InstancePtr();
        particles && particles->GetPrototype("water_1"))
        m_hasWater = true;
    else
        CV_LOG_ERROR(L"main menu: no particle effect \"water_1\"; the water has no splashes");
    CreatePromoPages();
    CV_LOG(L"main menu: shown");
    return CV_OK;
}

void MainMenu::PlaceSplash(WaterSplash& splash)
{
    // Scatters the splash over the lower part of the screen, x from 0 to 1024 and y from 450 to
    // 450 + 318 = 768.
    splash.x = m_services ? m_services->RandomBetween(0.0f, 1024.0f) : 0.0f;
    splash.y = 450.0f + (m_services ? m_services->RandomBetween(0.0f, 318.0f) : 0.0f);
    if (!splash.emitter)
        return;
    splash.emitter->SetPosition({splash.x, splash.y}, 1);
    // The effect is not looped, so it stops playing by itself; Update takes that as the sign to
    // place the splash somewhere else.
    splash.emitter->SetLoopMode(0);
    splash.emitter->SetState(render::ParticleEmitter::STATE_PLAYING);
}

void MainMenu::PlaceLight(render::ParticleEmitter* light)
{
    if (!light || !m_services)
        return;
    const float r = m_services->RandomBetween(0.0f, 10.0f);
    // Picks a side first, then a spot within 350 of its left edge. A draw of 7 gives the right
    // side, x from 840 to 1190; a draw of 3 gives the left side, x from 0 to 350. With even draws
    // the right side comes up about six times in ten.
    const float x = (r > 4.0f ? 840.0f : 0.0f) + m_services->RandomBetween(0.0f, 350.0f);
    const float y = 120.0f + m_services->RandomBetween(0.0f, 210.0f);
    light->SetPosition({x, y}, 0);
    light->SetState(render::ParticleEmitter::STATE_PLAYING);
}

CVResultEnum MainMenu::Update(float dt)
{
    PlayerState* player = m_services ? m_services->GetPlayerState() : nullptr;
    // Runs before the inactive check below, so the prompt does not wait for the game to become
    // active.
    if (!m_prompted && player && player->mPlayerName.empty())
    {
        // Set before the search, so the question is not repeated when it is declined or when no
        // slot is free.
        m_prompted = true;
        for (int slot = 0; slot < player->mSlotCount && slot < PlayerState::kMaxSlots; ++slot)
            if (!player->mSlotUsed[slot])
            {
                // Slots count from 0 and the suggested names from 1: a free slot 0 suggests
                // "Player1". The answer arrives in OnDialogYes.
                m_services->ShowQuestion(L"CreatePlayer", L"Player" + std::to_wstring(slot + 1), true, this, false);
                break;
            }
    }
    // While the game is inactive the timers and emitters stand still and continue from the same
    // point afterwards.
    if (!m_services || m_services->IsInactive())
        return CV_OK;

    m_splashTimer += dt;
    render::ParticleSystem* particles = render::ParticleSystem::InstancePtr();
    // Adds at most one splash per update. The first needs more than 2.2 on the timer; taking off
    // 0.2 leaves about 2.0, so the next follows about 0.2 later. The full 20 are reached near 2.2
    // + 19 * 0.2 = 6.0, and from then on they are reused.
    if (m_splashTimer > 2.2f && m_splashCount < kMaxSplashes && m_hasWater && particles)
    {
        m_splashTimer -= 0.2f;
        auto splash = std::make_unique<WaterSplash>();
        splash->emitter = particles->CreateEmitter("water_1");
        PlaceSplash(*splash);
        m_splashes.push_back(std::move(splash));
        ++m_splashCount;
    }
    Advance(m_volcano, dt);
    // Splashes run at one and a half times the normal speed.
    for (const std::unique_ptr<WaterSplash>& splash : m_splashes)
        if (IsPlaying(splash->emitter))
            splash->emitter->Update(1.5 * dt);
    // A separate pass after the updates, so a splash that has just ended restarts elsewhere within
    // the same update and is drawn again in the next frame.
    for (const std::unique_ptr<WaterSplash>& splash : m_splashes)
        if (!IsPlaying(splash->emitter))
            PlaceSplash(*splash);

    constexpr float kLightPeriods[2] = {7.0f, 10.0f};
    // The test for 0 lets a timer that already stands there fire as well, as the first light's
    // does at the start. The second starts at 1, and their periods of 7 and 10 keep the two from
    // appearing in a fixed rhythm.
    for (size_t i = 0; i < m_lights.size(); ++i)
        if (Sexy::Approach(m_lightTimers[i], dt, 0.0f) || m_lightTimers[i] == 0.0f)
        {
            m_lightTimers[i] = kLightPeriods[i];
            PlaceLight(m_lights[i].get());
        }
    for (const std::unique_ptr<render::ParticleEmitter>& light : m_lights)
        Advance(light.get(), dt);
    Advance(m_fog, dt);
    for (const std::unique_ptr<render::ParticleEmitter>& flicker : m_flickers)
        Advance(flicker.get(), dt);
    Advance(m_lamp, dt);

    // The texts are looked up again only when the player changed.
    const std::wstring* shown = WelcomePlayer();
    // The flag catches a change between guest and player, the name a change from one player to
    // another. With no player and the guest shown, both sides of the first test are true and
    // nothing is rebuilt.
    if (m_welcomeCaption && (!shown != m_welcomeGuest || (shown && *shown != m_welcomeName)))
        UpdateWelcome();
    return CV_OK;
}

CVResultEnum MainMenu::PreDraw(render::Graphics* graphics, layer::Layer* layer)
{
    if (!graphics)
        return CV_OK;
    const Sexy::WindowDrawScope scope(graphics, layer);
    // The order of the calls decides what covers what: splashes and lights come before the island,
    // so it hides the parts behind it, while the volcano, the fog and the logo lie over it.
    DrawPicture(graphics, m_pictures[PICTURE_BACK]);
    for (const std::unique_ptr<WaterSplash>& splash : m_splashes)
        if (IsPlaying(splash->emitter))
            DrawEmitter(graphics, splash->emitter);
    DrawEmitter(graphics, m_lights[0].get());
    DrawEmitter(graphics, m_lights[1].get());
    DrawPicture(graphics, m_pictures[PICTURE_ISLAND]);
    DrawPicture(graphics, m_pictures[PICTURE_FRONT]);
    DrawEmitter(graphics, m_volcano);
    DrawPicture(graphics, m_pictures[PICTURE_FOG]);
    DrawPicture(graphics, m_pictures[PICTURE_LIGHT]);
    for (const std::unique_ptr<render::ParticleEmitter>& flicker : m_flickers)
        DrawEmitter(graphics, flicker.get());
    DrawEmitter(graphics, m_lamp);
    DrawEmitter(graphics, m_fog);
    DrawPicture(graphics, m_pictures[PICTURE_LOGO_BACK]);
    DrawPicture(graphics, m_pictures[PICTURE_LOGO]);
    DrawPromoPages(graphics);
    return CV_OK;
}

void MainMenu::CreatePromoPages()
{
    if (!m_services)
        return;
    // A menu made while another still stands (the next board is built before the old one goes)
    // takes the handles over; the old menu then leaves them alone.
    m_promoDisplay = std::make_unique<CDisplay>(m_services->Renderer(), kPromoWidth, kPromoHeight);
    // The display must exist before the pages, which are created on it. The services get plain
    // pointers to the display and both pages; this menu clears them in ReleasePromoPages.
    m_services->mPromoDisplay = m_promoDisplay.get();
    m_moreGames = m_services->CreateMoreGamesPage(m_promoDisplay.get());
    m_services->mMoreGamesUI = m_moreGames;
    m_landing = m_services->CreateLandingPage(m_promoDisplay.get());
    m_services->mLandingPageUI = m_landing;
}

void MainMenu::DrawPromoPages(render::Graphics* graphics)
{
    if (!m_promoDisplay)
        return;
    m_promoDisplay->SetGraphics(graphics);
    if (m_landing)
    {
        m_landing->Render();
        const int state = m_landing->GetState();
        // Kept in the services and not in the menu, so it outlives this board. State 0 alone does
        // not remove a page: it stays until 100 has been seen once, by this menu or an earlier
        // one.
        bool& seen = m_services->mLandingSeen;
        if (!seen && state == 100)
            seen = true;
        // Once a landing page was fully shown, one that reports closed has been seen and goes.
        if (seen && state == 0)
        {
            if (m_services->mLandingPageUI == m_landing)
                m_services->mLandingPageUI = nullptr;
            m_landing->Release();
            m_landing = nullptr;
        }
    }
    if (m_moreGames)
        m_moreGames->Render();
    // Pointer events come between frames: a page drawing then must not reach this frame's graphics.
    m_promoDisplay->SetGraphics(nullptr);
}

void MainMenu::ReleasePromoPages()
{
    // Loops over the addresses of the members so that each can be set to null after its release. A
    // handle in the services is cleared only if it still names this menu's page; otherwise a newer
    // menu would lose its own.
    for (tidelink::IMoreGamesUI** page : {&m_moreGames, &m_landing})
    {
        if (!*page)
            continue;
        if (m_services->mMoreGamesUI == *page)
            m_services->mMoreGamesUI = nullptr;
        if (m_services->mLandingPageUI == *page)
            m_services->mLandingPageUI = nullptr;
        (*page)->Release();
        *page = nullptr;
    }
    // The pages gave their textures back above; the device goes after them.
    if (m_promoDisplay && m_services->mPromoDisplay == m_promoDisplay.get())
        m_services->mPromoDisplay = nullptr;
    // Also drops the display when a newer menu has taken over the handle, since this menu still
    // owns it.
    m_promoDisplay.reset();
}

void MainMenu::ForwardToPages(const math::Point3& point, bool (tidelink::IMoreGamesUI::*event)(int, int))
{
    // The pages take whole numbers. Both receive the event, whichever of them the point lies on,
    // and a page that is gone is skipped.
    const int x = Truncated(point.x), y = Truncated(point.y);
    for (tidelink::IMoreGamesUI* page : {m_moreGames, m_landing})
        if (page)
            (page->*event)(x, y);
}

CVResultEnum MainMenu::OnWidgetMouseDown(const math::Point3& point, input::MouseButton /*button*/)
{
    ForwardToPages(point, &tidelink::IMoreGamesUI::OnPointerPressed);
    return CV_OK;
}

CVResultEnum MainMenu::OnWidgetMouseUp(const math::Point3& point, input::MouseButton /*button*/)
{
    ForwardToPages(point, &tidelink::IMoreGamesUI::OnPointerReleased);
    return CV_OK;
}

CVResultEnum MainMenu::OnButtonClick(widget::Button* button)
{
    if (!m_services || !button)
        return CV_OK;
    // A button that was not built is null and matches nothing. The cast brings both sides to the
    // same base pointer type before they are compared.
    const auto is = [&](ButtonKind kind) { return m_buttons[kind] && button == static_cast<widget::Button*>(m_buttons[kind].get()); };
    if (is(BUTTON_PLAY))
    {
        CV_LOG(L"main menu: %s", lang::Lang::Get(L"Interface", L"MainMenuPlay"));
        m_services->OnPlayPressed(this);
    }
    else if (is(BUTTON_BONUS))
    {
        CV_LOG(L"main menu: %s", lang::Lang::Get(L"Interface", L"MainMenuBonus"));
        m_services->ShowAboutScreen();
    }
    else if (is(BUTTON_EXIT))
    {
        // The game's frames: the question outlives the board when yes ends the game.
        CV_LOG(L"main menu: %s", lang::Lang::Get(L"Interface", L"MainMenuExit"));
        m_services->OpenDialog(new ExitDialog(m_services), DialogYesNo::kPictureSet);
    }
    else if (is(BUTTON_OPTIONS))
    {
        CV_LOG(L"main menu: %s", lang::Lang::Get(L"Interface", L"MainMenuOptions"));
        OpenDialog(BoardFrames(), new OptionsDialog(m_services), OptionsDialog::kPictureSet);
    }
    else if (is(BUTTON_WELCOME))
    {
        CV_LOG(L"main menu: %s", lang::Lang::Get(L"Interface", L"Profiles"));
        OpenDialog(BoardFrames(), new ProfilesDialog(m_services), ProfilesDialog::kPictureSet);
    }
    return CV_OK;
}

void MainMenu::OnDialogYes(const std::wstring& text)
{
    // The new player's game starts at once, as Play would start it.
    if (m_services && m_services->CreatePlayer(text))
        m_services->OnPlayPressed(this);
}
