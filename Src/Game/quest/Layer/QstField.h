#pragma once

#include "Src/Game/ButtonListener.h"
#include "Src/Game/quest/Layer/QstLayerData.h"
#include "Src/Game/quest/SLoadLayerData.h"

#include <map>
#include <string>
#include <vector>

class PsdItemSet;

namespace Sexy
{

class QstFieldLayer;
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
    bool m_isCovered = false;
};

} // namespace Sexy
