#pragma once

#include "Src/Game/quest/Layer/QstAnimLayer.h"
#include "Src/Game/quest/Layer/QstLayer.h"
#include "Src/Game/quest/Layer/QstLayerData.h"

#include <string>
#include <vector>

namespace Sexy
{

namespace QstMultiAnimLayerRoutines
{

// One frame of a multi-animation's item: the fields of the animation layer's frame.
struct SAnimFrame : QstAnimLayerRoutines::SAnimFrame
{
};

} // namespace QstMultiAnimLayerRoutines

// One AnimItem: a flip-book of its own over the picture layers its mask begins.
struct QstMultiAnimItem
{
    std::wstring psdName;
    std::wstring mask;
    std::vector<QstMultiAnimLayerRoutines::SAnimFrame> frames;
    float frameTime = 0.05f;
    bool loop = false;
    bool pingPong = false;
};

// Several flip-books over picture layers: item 0 idles, and after time1 plus a random extra wait
// of up to time2 another item plays once and hands back to it. Owns the frames' pictures while
// loaded.
class QstMultiAnimLayerData : public QstLayerData
{
public:
    QstMultiAnimLayerData(QstLayerDataListener* listener, int zOrder) : QstLayerData(listener, zOrder) {}
    ~QstMultiAnimLayerData() override;

    // The MultiAnim element: time1, time2 and the AnimItem children; none at all is allowed.
    bool DoParce(const QstXmlElement& element, SLoadLayers& layers, const std::wstring& owner,
                 math::Point2<float>* position, QstFieldLayer* fieldLayer) override;
    // The last item's frames give the layer's size.
    void DoLoadResources() override;
    void DoReleaseResources() override;
    // Some item has all its frames under the mask.
    bool DoIsInVisibleGroup(const std::wstring& name, const std::wstring& mask) override;
    // The first item's mask.
    const std::wstring& DoGetStringDesc() override;

    std::vector<QstMultiAnimItem> m_items;
    float m_time1 = 0.0f;
    float m_time2 = 0.0f;
    // Drawn at the last switch.
    float m_extraWait = 0.0f;
};

// The running multi-animation: made stopped without a frame; every show restarts item 0. It draws
// and hit-tests its current frame.
class QstMultiAnimLayer : public QstLayer
{
public:
    QstMultiAnimLayer(QstLayerListener* listener, QstMultiAnimLayerData* data);

    QstLayer* Duplicate() override;
    void DoUpdate(float dt) override;
    bool DoSaveToProfile(QstXmlElement& writer) override;
    bool DoLoadFromProfile(QstXmlElement& reader) override;
    void DoDraw(render::Graphics* graphics, const math::Transform2D& transform, TModGraph* mesh) override;
    void DoShow() override;
    bool DoIsPointVisible(int x, int y) override;

    QstMultiAnimLayerData* m_animData;
    const QstMultiAnimLayerRoutines::SAnimFrame* m_curFrame = nullptr;
    float m_time = 0.0f;
    bool m_isStopped = true;
    int m_itemIndex = 0;
    float m_idleTime = 0.0f;

protected:
    QstMultiAnimLayer(const QstMultiAnimLayer& other) : QstLayer(other), m_animData(other.m_animData) {}

private:
    const QstMultiAnimItem* CurrentItem() const;
    // Item 0 from its first frame, with the idle time counted afresh.
    void BackToIdle();
};

} // namespace Sexy
