/*
 * Ties one scene to the widget system: Init fetches the scene through the controller and keeps the
 * plain pointer, and the later update, draw and pointer calls pass through it. Until Init has
 * found a scene, these calls do nothing and still report CV_OK.
 */
#include "Src/Game/GameBoard.h"

#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstScene.h"

namespace Sexy
{

CVResultEnum GameBoard::Init()
{
    QstGameControllerScene* controller = QstGameControllerScene::Instance();
    controller->SetCurrentScene(m_sceneName, m_listName);
    m_scene = controller->GetLevel();
    if (m_scene && !m_listName.empty())
        m_scene->SetCurrentRomashka(m_listName);
    return CV_OK;
}

std::string GameBoard::GetAmbientSoundsId()
{
    return m_scene ? m_scene->m_ambientSounds : std::string();
}

CVResultEnum GameBoard::Update(float dt)
{
    if (m_scene)
        m_scene->Update(dt);
    return CV_OK;
}

CVResultEnum GameBoard::PostDraw(render::Graphics* graphics, layer::Layer* /*layer*/)
{
    if (m_scene)
    {
        // The overlay is drawn second so that it lies over the scene.
        m_scene->Draw(graphics);
        m_scene->DrawOverlay(graphics);
    }
    return CV_OK;
}

CVResultEnum GameBoard::OnWidgetMouseDown(const math::Point3& point, input::MouseButton /*button*/)
{
    // The conversion drops the fraction, so x = 12.9 reaches the scene as 12; whichever button was
    // pressed, the scene gets 1, 1.
    if (m_scene)
        m_scene->MouseDown(int(point.x), int(point.y), 1, 1);
    return CV_OK;
}

CVResultEnum GameBoard::OnWidgetMouseUp(const math::Point3& point, input::MouseButton /*button*/)
{
    if (m_scene)
        m_scene->MouseUp(int(point.x), int(point.y), 1, 1);
    return CV_OK;
}

CVResultEnum GameBoard::OnWidgetMouseMove(const math::Point3& point)
{
    if (m_scene)
        m_scene->MouseMove(int(point.x), int(point.y));
    return CV_OK;
}

CVResultEnum GameBoard::OnWidgetMouseDrag(const math::Point3& point)
{
    if (m_scene)
        m_scene->MouseDrag(int(point.x), int(point.y));
    return CV_OK;
}

} // namespace Sexy
