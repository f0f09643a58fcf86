#pragma once

#include "Src/Game/quest/Layer/QstLayer.h"
#include "Src/Game/quest/Layer/QstLayerData.h"

#include <string>
#include <vector>

namespace Sexy
{

// A list of sound names stepped through one after another, a fixed time plus a random extra apart.
// The wait of the current step belongs to the description, so layers sharing it (a layer and its
// copies) step against the same wait. The sounds are played by the scene's sound actions, not here.
class QstMultiSoundLayerData : public QstLayerData
{
public:
    QstMultiSoundLayerData(QstLayerDataListener* listener, int zOrder) : QstLayerData(listener, zOrder) {}

    // The SoundRnd element: time1, time2 and the sound_name of each Sound child. It takes the
    // drawing order of the picture's first layer.
    bool DoParce(const QstXmlElement& element, SLoadLayers& layers, const std::wstring& owner,
                 math::Point2<float>* position, QstFieldLayer* fieldLayer) override;
    void DoLoadResources() override {}
    void DoReleaseResources() override {}
    bool DoIsInVisibleGroup(const std::wstring&, const std::wstring&) override { return false; }
    // The first sound name; empty without sounds.
    const std::wstring& DoGetStringDesc() override;

    std::vector<std::wstring> m_soundNames;
    float m_time1 = 0.0f;
    float m_time2 = 0.0f;
    float m_nextSwitch = 0.0f;
};

// Where a random-sound list stands: created stopped, started from its first name when shown.
class QstMultiSoundLayer : public QstLayer
{
public:
    QstMultiSoundLayer(QstLayerListener* listener, QstMultiSoundLayerData* data);

    QstLayer* Duplicate() override;
    void DoUpdate(float dt) override;
    // play (1, only while running) and time (only when not 0).
    bool DoSaveToProfile(QstXmlElement& writer) override;
    bool DoLoadFromProfile(QstXmlElement& reader) override;
    void DoDraw(render::Graphics*, const math::Transform2D&, TModGraph*) override {}
    void DoShow() override;
    bool DoIsPointVisible(int, int) override { return false; }

    QstMultiSoundLayerData* m_soundData;
    float m_time = 0.0f;
    bool m_isStopped = true;
    int m_soundIndex = 0;
    float m_switchTime = 0.0f;

protected:
    QstMultiSoundLayer(const QstMultiSoundLayer& other) : QstLayer(other), m_soundData(other.m_soundData) {}
};

// One named sound; no scene element makes it.
class QstSoundLayerData : public QstLayerData
{
public:
    QstSoundLayerData(QstLayerDataListener* listener, int zOrder) : QstLayerData(listener, zOrder) {}

    // The common attributes and the required sound; it takes no place among the picture layers.
    bool DoParce(const QstXmlElement& element, SLoadLayers& layers, const std::wstring& owner,
                 math::Point2<float>* position, QstFieldLayer* fieldLayer) override;
    void DoLoadResources() override {}
    void DoReleaseResources() override {}
    bool DoIsInVisibleGroup(const std::wstring&, const std::wstring&) override { return false; }
    const std::wstring& DoGetStringDesc() override { return m_soundName; }
    bool DoIsIgnoreBRect() const override { return true; }

    std::wstring m_soundName;
};

class QstSoundLayer : public QstLayer
{
public:
    QstSoundLayer(QstLayerListener* listener, QstSoundLayerData* data) : QstLayer(listener, data) {}

    QstLayer* Duplicate() override;
    void DoDraw(render::Graphics*, const math::Transform2D&, TModGraph*) override {}
    bool DoIsPointVisible(int, int) override { return false; }

protected:
    QstSoundLayer(const QstSoundLayer& other) : QstLayer(other) {}
};

} // namespace Sexy
