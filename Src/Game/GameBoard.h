#pragma once

#include "Corvane/Core/Math/Point.h"

#include <string>

namespace Sexy
{

class QstScene;

// The in-game board that shows one scene.
class GameBoard
{
public:
    explicit GameBoard(const std::wstring& scene) : m_sceneName(scene) {}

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

    std::wstring m_sceneName;
    // The hidden-object list the board shows, set by the caller before the board is shown.
    std::wstring m_listName;
    QstScene* m_transitionFrom = nullptr;
    bool m_transitionDirection = false;
    math::Point2<float> m_transitionPoint;
};

} // namespace Sexy
