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
        m_scene->m_curRomashka = m_listName;
    return CV_OK;
}

std::string GameBoard::GetAmbientSoundsId()
{
    return m_scene ? m_scene->m_ambientSounds : std::string();
}

} // namespace Sexy
