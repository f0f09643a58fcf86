#pragma once

#include "Corvane/Core/Math/Point.h"
#include "Corvane/Core/Widget/Dialog.h"

#include <string>

namespace Sexy
{

class QstScene;

// The in-game board: the screen that hosts one scene. For now a plain board: Init makes its scene
// the current one (with the hidden-object list set before Init), the board names the scene's
// ambient theme, and it runs, draws and forwards the pointer to the scene; the interface around
// the scene comes with the in-game board itself. The scene belongs to the scene controller.
class GameBoard : public widget::BaseBoard
{
public:
    explicit GameBoard(const std::wstring& scene) : m_sceneName(scene) {}

    CVResultEnum Init() override;
    std::string GetName() override { return "GameBoard"; }
    // The scene's "ambient_sounds"; empty before Init.
    std::string GetAmbientSoundsId() override;

    CVResultEnum Update(float dt) override;
    CVResultEnum PostDraw(render::Graphics* graphics, layer::Layer* layer) override;
    CVResultEnum OnWidgetMouseDown(const math::Point3& point, input::MouseButton button) override;
    CVResultEnum OnWidgetMouseUp(const math::Point3& point, input::MouseButton button) override;
    CVResultEnum OnWidgetMouseMove(const math::Point3& point) override;
    CVResultEnum OnWidgetMouseDrag(const math::Point3& point) override;

    // Starts the board's cross-fade from the previous scene.
    static void StartSceneTransition(GameBoard* board, QstScene* previous, bool direction,
                                     const math::Point2<float>& point)
    {
        if (!board)
            return;
        board->m_transitionFrom = previous;
        board->m_transitionDirection = direction;
        board->m_transitionPoint = point;
    }

    QstScene* GetScene() const { return m_scene; }

    std::wstring m_sceneName;
    // The hidden-object list the board shows, set by the caller before the board is shown.
    std::wstring m_listName;
    QstScene* m_transitionFrom = nullptr;
    bool m_transitionDirection = false;
    math::Point2<float> m_transitionPoint;

private:
    QstScene* m_scene = nullptr;
};

} // namespace Sexy
