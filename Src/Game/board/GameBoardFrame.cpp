// The in-game board's frame step and drawing.
//
// Index of this file:
// [SECTION] Update
// [SECTION] Drawing

#include "Src/Game/board/GameBoard.h"

#include "Corvane/Core/Base/Delegate.h"
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/IniXml.h"
#include "Corvane/Core/Gui/GameControlHelper.h"
#include "Corvane/Core/Render/DrawParam.h"
#include "Corvane/Core/Render/Font.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/Particles.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Src/Game/app/GameConfig.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/gui/GButton.h"
#include "Src/Game/gui/HintButton.h"
#include "Src/Game/gui/SkinSupport.h"
#include "Src/Game/gui/ToolTip.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/PlayerInfo.h"
#include "Src/Game/progress/QstTotemData.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstPoolData.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/QuestionDialog.h"
#include "Src/Game/quest/TutorialManager.h"
#include "Src/Game/quest/ui/QstMap.h"
#include "Src/Game/quest/ui/QstPoolWidget.h"
#include "Src/Game/story/Scenario.h"
#include "Src/Game/util/GameUtil.h"

namespace Sexy
{

namespace
{

// A missing layer reads as 0, fully faded. The waits in UpdateMinigameControls therefore pass at
// once when the hint or restart button was not built.
float Opacity(const layer::Layer* layer)
{
    return layer ? layer->GetAlpha() : 0.0f;
}

// Moves the layer's opacity toward the target; true once it is there (or there is no layer).
bool FadeTo(layer::Layer* layer, float step, float target)
{
    if (!layer)
        return true;
    float alpha = layer->GetAlpha();
    // Approach changes the local copy, so the new value has to be written back to the layer, even
    // on the step that arrives.
    const bool arrived = Approach(alpha, step, target);
    layer->SetAlpha(alpha);
    return arrived;
}

// The test against zero is exact, so a layer stays visible through the last faint steps of a fade
// and goes only when FadeTo has landed on 0.
void ShowByOpacity(layer::Layer* layer)
{
    if (layer)
        layer->SetVisible(layer->GetAlpha() != 0.0f);
}

} // namespace

// [SECTION] Update

void GameBoard::StartSceneTransition(QstScene* previous, bool zoomIn, int x, int y)
{
    // The pointer is only borrowed: the previous scene has to stay alive until Update finishes the
    // fade-in and clears it.
    m_previous = previous;
    if (m_previous)
        m_previous->m_colour = {1.0f, 1.0f, 1.0f, 1.0f};
    // The zoom starts at the end opposite its target: from 1 down to 0 when zooming in, from 0 up
    // to 1 otherwise.
    m_zoomValue = zoomIn ? 1.0f : 0.0f;
    m_zoomRunning = true;
    m_zoomIn = zoomIn;
    m_transitionPoint = {float(x), float(y)};
    m_fadeIn = 0.0f;
    // Update writes this alpha from m_fadeIn on each active frame; setting it here keeps the new
    // scene from showing at full opacity before the next one.
    if (m_scene)
        m_scene->m_colour = {1.0f, 1.0f, 1.0f, 0.0f};
    // Holds back RunOnEnter until the previous scene is gone. With no previous scene it runs on
    // the next active Update, while the fade may still be going.
    m_sceneEntered = false;
}

// The order of steps matters. The fade reads the zoom value left by the frame before, and it
// clears m_previous ahead of the entry step, so the scene is entered in the very frame its fade
// ends. For a zoom out lasting 2 s, the fade waits about 1.6 s for the value to pass 0.8, then
// takes 1 s more.
CVResultEnum GameBoard::Update(float dt)
{
    // 1. Nothing moves while the game is inactive or its menu is open.
    if (m_services && (m_services->mInactive || m_services->mGameMenuOpen))
        return CV_OK;

    // 2. The start-tutorial question, asked once per player.
    if (PlayerInfo* player = GetPlayerInfo(); player && !player->mSkipTutorialAsk)
    {
        // Marked before the setting is looked at, so a player whose question was turned off or
        // could not be shown is not asked later either.
        player->mSkipTutorialAsk = true;
        if (gGameConfig.GetString("ShowStartTutorialDialog", "Game", "1") != "0" && !m_questionShown && m_question)
            if (widget::FrameManager* frames = GameFrames())
            {
                frames->AddModalFrame(m_question, true);
                m_questionShown = true;
                m_questionQueued = true;
            }
    }

    // 3, 4. The hint burst.
    if (m_services && m_services->mHintBurstRequest)
    {
        // Cleared first, so one request starts one burst.
        m_services->mHintBurstRequest = false;
        StartHintBurst();
    }
    if (m_hintBurst)
        m_hintBurst->Update(dt);

    // 5. The new scene fades in once the exit zoom has gone far enough.
    if (((m_zoomIn && m_zoomValue < 1.0f) || (!m_zoomIn && m_zoomValue > 0.8f)) && m_fadeIn != 1.0f)
        if (Approach(m_fadeIn, dt, 1.0f))
            m_previous = nullptr;
    if (m_scene)
        m_scene->m_colour = {1.0f, 1.0f, 1.0f, m_fadeIn};

    // 6. The exit zoom.
    if (m_zoomRunning && Approach(m_zoomValue, dt / m_zoomTime, m_zoomIn ? 0.0f : 1.0f))
        m_zoomRunning = false;

    // 7. The scene's entry, once, after the previous scene has gone.
    if (m_scene && !m_sceneEntered && !m_previous)
    {
        m_scene->RunOnEnter();
        m_sceneEntered = true;
        if (PlayerInfo* player = GetPlayerInfo())
            player->GetInterfaceDataCluster(m_scene->GetPoolName());
    }

    // 8. The panel keeps out of a minigame message's way.
    if (m_scene && m_pool)
        m_pool->SetMinigameMessageShown(!m_scene->GetMinigameMessage().empty());

    // 9. The scenes, the tooltip, the banner, the pool.
    if (m_previous)
        m_previous->Update(dt);
    // The tooltip and the banner must exist by the first Update, while the scene and the pool
    // widget may be absent.
    m_toolTip->Update(dt);
    m_bubble->Update(dt);
    if (m_scene)
        m_scene->Update(dt);
    if (m_poolWidget)
        m_poolWidget->Update(dt);

    // 10. The map button and the minigame controls.
    UpdateMapButton(dt);
    // Runs before the skip charge grows, so the skip button starts to appear one frame after the
    // charge reaches 1.
    UpdateMinigameControls(dt);

    // 11. The skip charge fills in 10 s of minigame and never empties.
    if (m_scene && m_scene->IsMinigame())
        Approach(m_skipCharge, 0.1f * dt, 1.0f);

    // 12. The cursor over the buttons.
    UpdateCursor();
    return CV_OK;
}

void GameBoard::StartHintBurst()
{
    // A new request replaces a burst still running. If no emitter can be made the pointer stays
    // null, which Update and PostDraw both allow for.
    delete m_hintBurst;
    m_hintBurst = render::ParticleSystem::Instance()->CreateEmitter(kHintEffect);
    if (!m_hintBurst)
        return;
    m_hintBurst->SetPosition({kHintBurstX, kHintBurstY}, 1);
    m_hintBurst->SetLoopMode(0);
    m_hintBurst->SetState(1);
}

// Hovering plays the frames once, then the button rests before it can play again; a pointer left
// on it makes this repeat. The first run shows ten frames of 0.15 s, 1.5 s in all, followed by 3 s
// of rest.
void GameBoard::UpdateMapButton(float dt)
{
    if (!m_map)
        return;
    if (m_mapState == MAP_IDLE && m_map->IsOver())
        m_mapState = MAP_PLAYING;
    if (m_mapState == MAP_PLAYING)
    {
        // Only the first run comes through here. Later runs start with frame 0 already showing and
        // the timer at 0, so they step to frame 1 at once.
        if (m_mapFrame == -1)
        {
            m_mapFrame = 0;
            m_mapTimer = kMapFrameTime;
        }
        if (Approach(m_mapTimer, dt, 0.0f))
        {
            ++m_mapFrame;
            m_mapTimer = kMapFrameTime;
            // Wrapping to frame 0 keeps the index inside m_mapFrames and leaves that frame showing
            // through the rest.
            if (m_mapFrame == kMapFrames)
            {
                m_mapFrame = 0;
                m_mapState = MAP_RESTING;
                m_mapTimer = kMapRestTime;
            }
        }
    }
    else if (m_mapState == MAP_RESTING && Approach(m_mapTimer, dt, 0.0f))
        m_mapState = MAP_IDLE;
    // At most one frame layer is visible, and none until the first hover, while the index is still
    // -1.
    for (int i = 0; i < kMapFrames; ++i)
        if (m_mapFrames[i])
            m_mapFrames[i]->SetVisible(m_mapFrame == i);
}

// Swaps the normal and minigame controls one after the other: the outgoing set fades to 0 before
// the incoming one starts. At 2 per second each fade takes half a second, so a full swap takes
// about one second.
void GameBoard::UpdateMinigameControls(float dt)
{
    const float step = 2.0f * dt;
    if (m_scene && m_scene->IsMinigame())
    {
        FadeTo(m_map, step, 0.0f);
        FadeTo(m_hint, step, 0.0f);
        // The minigame set waits until the hint bottle has gone.
        if (Opacity(m_hint) == 0.0f)
        {
            Approach(m_messageOpacity, step, 1.0f);
            FadeTo(m_restart, step, 1.0f);
            // Skip fades in only at full charge; until then PreDraw shows the charge bar.
            FadeTo(m_skip, step, m_skipCharge == 1.0f ? 1.0f : 0.0f);
        }
    }
    else
    {
        FadeTo(m_skip, step, 0.0f);
        FadeTo(m_restart, step, 0.0f);
        Approach(m_messageOpacity, step, 0.0f);
        // The normal set waits until the restart button has gone.
        if (Opacity(m_restart) == 0.0f)
        {
            FadeTo(m_map, step, 1.0f);
            FadeTo(m_hint, step, 1.0f);
        }
    }
    // Visibility is set after all the fades, so it follows this frame's opacity.
    ShowByOpacity(m_map);
    ShowByOpacity(m_hint);
    ShowByOpacity(m_skip);
    // Seen as its opacity says, like skip: hidden every frame, it could never be pressed.
    ShowByOpacity(m_restart);
    const bool totemOpen = IsTotemOpen();
    // The chest follows the totem window alone, whether or not a minigame is running.
    FadeTo(m_chest, step, totemOpen ? 1.0f : 0.0f);
    ShowByOpacity(m_chest);
}

// Sets a cursor only while a button is under the pointer and otherwise leaves the type alone. The
// arrow buttons come after the chest, so theirs is the last type set if both are hovered.
void GameBoard::UpdateCursor()
{
    if (!m_services)
        return;
    if (m_chest && m_chest->IsOver())
        m_services->SetCursorType(kCursorMagnifier);
    for (widget::Widget* button : std::initializer_list<widget::Widget*>{m_journal, m_menu, m_hint, m_map, m_restart,
                                                                          m_skip})
        if (button && button->IsOver())
            m_services->SetCursorType(kCursorArrow);
}

// [SECTION] Drawing

void GameBoard::DrawImage(render::Graphics* graphics, const InterfaceImage& image) const
{
    // The rectangle keeps the picture set's coordinates; the interface offset is added at draw
    // time, and only to x.
    if (image.image)
        graphics->DrawImage(image.image.get()).Translate2D(float(image.rect.x) + OffsetX(), float(image.rect.y));
}

// Draws from back to front: scene, panel, pool, banner, then the minigame pictures and their
// message, which share m_messageOpacity and so fade together.
CVResultEnum GameBoard::PreDraw(render::Graphics* graphics, layer::Layer* /*layer*/)
{
    if (!graphics)
        return CV_OK;
    if (m_scene)
        m_scene->Draw(graphics);
    graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    DrawImage(graphics, m_back);
    if (m_poolWidget)
        m_poolWidget->Draw(graphics);
    m_bubble->Draw(graphics);

    // Kept so that the mode can be put back at the end.
    const int32_t shaderMode = graphics->GetShaderMode();
    graphics->SetShaderMode(1);
    graphics->SetColor(1.0f, 1.0f, 1.0f, m_messageOpacity);
    DrawImage(graphics, m_minigameBack);
    if (m_skipCharge < 1.0f)
    {
        DrawImage(graphics, m_skipBack);
        // The bar is cut, not scaled: a 200 wide picture at charge 0.4 shows its left 80.
        if (m_skipBar.image)
            graphics
                ->DrawImagePart(m_skipBar.image.get(), 0.0f, 0.0f, float(m_skipBar.rect.width) * m_skipCharge,
                                float(m_skipBar.rect.height))
                .Translate2D(float(m_skipBar.rect.x) + OffsetX(), float(m_skipBar.rect.y));
    }
    graphics->SetColor(1.0f, 1.0f, 1.0f, m_messageOpacity);
    DrawImage(graphics, m_paperBack);
    DrawImage(graphics, m_itemFrame);
    if (m_scene)
        if (const std::wstring& message = m_scene->GetMinigameMessage(); !message.empty())
            if (render::Font* font = m_services ? m_services->mFonts[kMessageFont].Get() : nullptr)
            {
                graphics->SetColor(1.0f, 1.0f, 1.0f, m_messageOpacity);
                // The text is drawn with the font held by the graphics object, so it is swapped in
                // here and put back after the draw.
                render::Font* previous = std::exchange(graphics->font, font);
                const PsdRect& paper = m_paperBack.rect;
                // Lines wrap 80 short of the paper's width and are centred on it: paper at x 300,
                // 500 wide, gives a wrap width of 420 around x 550, plus the offset.
                auto draw = graphics->DrawText(message, float(paper.width - 80), 0.0f, 2, false)
                                .Translate2D(float(paper.x) + OffsetX() + float(paper.width) / 2.0f,
                                             float(paper.y) + float(paper.height) / 2.0f);
                draw->alignX = 2;
                draw->alignY = 2;
                graphics->font = previous;
            }
    // The buttons drawn after this pass take the normal mode.
    graphics->SetShaderMode(shaderMode);
    return CV_OK;
}

// This pass comes after the buttons, so the scene's overlay, the tooltip and the hint burst lie
// above them, in that order.
CVResultEnum GameBoard::PostDraw(render::Graphics* graphics, layer::Layer* /*layer*/)
{
    if (!graphics)
        return CV_OK;
    if (m_scene)
        m_scene->DrawOverlay(graphics);
    m_toolTip->Draw(graphics);
    // Resets the colour so that the burst is not tinted by whatever was drawn before it.
    graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    if (m_hintBurst)
        graphics->DrawParticles(m_hintBurst);
    return CV_OK;
}

} // namespace Sexy
