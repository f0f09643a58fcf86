/*
 * Runs the scene's timed steps: the countdown to the exit scene and the keyed zoom of the view.
 * ScheduleExit and StartAnvilTransform start them, the update methods move them on by dt, and
 * PublishSceneZoom passes the current scale on.
 */
#include "Src/Game/quest/QstActor.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/util/GameUtil.h"

#include "Corvane/Core/Base/StringConv.h"

namespace Sexy
{

namespace
{

struct AnvilKey
{
    float time, scale, x, y;
};

constexpr AnvilKey kAnvilKeys[] = {
    {0.0f, 1.0f, 512, 384}, {0.7f, 1.6f, 394, 517}, {1.0f, 1.6f, 394, 491}, {1.3f, 1.6f, 394, 418},
    {1.7f, 1.6f, 394, 256}, {2.7f, 1.6f, 394, 256}, {3.7f, 1.0f, 512, 384},
};

} // namespace

void QstScene::ScheduleExit()
{
    m_exitTimer = 1.0f;
}

void QstScene::StartAnvilTransform()
{
    // A second start is ignored, so a running move is not set back to its first key.
    if (m_transformActive)
        return;
    m_transformActive = true;
    m_transform.Reset();
    for (const AnvilKey& key : kAnvilKeys)
        m_transform.AddKey(key.time, key.scale, key.x, key.y);
}

void QstScene::UpdateExitTimer(float dt)
{
    // Zero means no countdown. The test also keeps ToScene from being called again once the timer
    // has run out.
    if (m_exitTimer <= 0.0f)
        return;
    Approach(m_exitTimer, dt, 0.0f);
    if (m_exitTimer <= 0.0f)
        m_actor->ToScene(base::StringToWString(m_exitScene, 1), L"");
}

void QstScene::UpdateTransform(float dt)
{
    if (!m_transformActive)
        return;
    m_transform.Update(dt);
    if (m_transform.done)
    {
        m_transformActive = false;
        // The last published scale is only near 1; arrows and animation layers wait for exactly 1.
        SetSceneZoom(1.0f);
    }
}

void QstScene::UpdateDistortion(float dt)
{
    if (m_distortion)
        m_distortion->time += dt;
}

void QstScene::PublishSceneZoom() const
{
    if (m_transformActive)
        SetSceneZoom(m_transform.scale);
}

} // namespace Sexy
