#pragma once

#include "Corvane/Core/Math/Point.h"
#include "Src/Game/ButtonListener.h"
#include "Src/Game/quest/Layer/QstLayerData.h"
#include "Src/Game/quest/SLoadLayerData.h"

#include <map>
#include <string>
#include <vector>

class PsdItemSet;

namespace render
{
class Graphics;
}

namespace Sexy
{

class QstFieldLayer;
class QstItem;
class QstItemState;
class QstScene;
class QstXmlElement;

// One pane of a scene: "main" is the scene picture itself, every close-up and minigame another
// field. It owns its field layers; the scene owns the field.
class QstField : public ButtonListener, public QstLayerDataListener
{
public:
    struct SVisibleGroup
    {
        bool isVisible = true;
        std::wstring name;
        std::wstring mask;
        // The field's layers in the group; not owned.
        std::vector<QstFieldLayer*> layers;
    };

    QstField(QstScene* scene, PsdItemSet* pictureSet);
    ~QstField() override;
    QstField(const QstField&) = delete;
    QstField& operator=(const QstField&) = delete;

    // The Field element: name, mask, border, the field's items and visible groups.
    virtual bool Parce(const QstXmlElement& element, SLoadLayers& layers);
    // Makes the layers of the picture layers under the mask, takes the item-state layers made
    // from them, and sorts everything by drawing order.
    virtual void CreateLayers(SLoadLayers& layers);
    // Gives back the pictures of every layer.
    virtual void ReleaseResources();
    virtual void Show();
    virtual void Restart() {}
    // ---- what the scene asks of an open field; plain until the close-ups run
    // The field's part of the scene state; nothing to save until the close-ups keep state.
    virtual bool SaveToProfile(QstXmlElement& /*writer*/) { return true; }
    virtual bool LoadFromProfile(const QstXmlElement& /*reader*/) { return true; }
    virtual void Update(float /*dt*/) {}
    virtual void Draw(render::Graphics* /*graphics*/) {}
    virtual void DrawOnTop(render::Graphics* /*graphics*/) {}
    virtual void DrawExitZones(render::Graphics* /*graphics*/) {}
    virtual void MouseMove(int /*x*/, int /*y*/) {}
    virtual void MouseDrag(int /*x*/, int /*y*/) {}
    virtual bool MouseDown(int /*x*/, int /*y*/, int /*a*/, int /*b*/) { return false; }
    virtual void MouseUp(int /*x*/, int /*y*/, int /*a*/, int /*b*/) {}
    virtual bool OnPoolClick(QstItem* /*item*/, QstItemState* /*state*/) { return true; }
    virtual void OnWinMinigame() {}
    // Starts the fade-out; m_isClosed is set once it has ended.
    virtual void Hide() { m_isClosed = true; }
    // The centre of the first exit zone leading to the scene; (0, 0) without one.
    virtual math::Point2<float> GetExitZonePoint(const std::wstring& /*scene*/) const { return {0.0f, 0.0f}; }
    // ---- end
    virtual bool DoIsMinigame() { return false; }

    std::wstring DoGetLayerOwnerDesc() override { return m_name + L"_"; }
    bool DoLayerRegActionData(QstActionData* data) override;
    render::Image* DoLayerTakeTexture(const std::wstring& name) override;

    void FillVisibleGroups();
    void AttachLayers();
    // Opens the field; one that cannot be closed is shown at once instead of fading in.
    void Open(bool closable);
    void Reset() {}

    const std::wstring& GetName() const { return m_name; }
    const std::wstring& GetMask() const { return m_mask; }

    std::vector<QstFieldLayer*> m_layers;
    QstFieldLayer* m_hoverLayer = nullptr;
    int m_hitCode = 0;
    std::wstring m_name;
    std::wstring m_mask;
    bool m_isBordered = true;
    bool m_isTemporaryPopup = false;
    std::multimap<std::wstring, SVisibleGroup> m_visibleGroups;
    bool m_isRectComputed = false;
    float m_fade = 0.0f;
    float m_fadeTarget = 1.0f;
    std::wstring m_minigameMessage;
    bool m_isMouseInside = false;
    bool m_isMousePressed = false;
    QstScene* m_scene;
    PsdItemSet* m_pictureSet;
    bool m_isCloseWanted = true;
    bool m_isSkipWanted = false;
    bool m_isFrameShown = true;
    bool m_isClosed = false;
    bool m_isCloseHidden = false;
    int m_lastClickX = 0;
    int m_lastClickY = 0;
    int m_fieldX = 0;
    int m_fieldY = 0;
    bool m_isCovered = false;
};

} // namespace Sexy
