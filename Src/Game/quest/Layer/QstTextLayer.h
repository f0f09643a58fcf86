#pragma once

#include "Src/Game/quest/Layer/QstLayer.h"
#include "Src/Game/quest/Layer/QstLayerData.h"

#include <string>

namespace render
{
class Font;
class Image;
} // namespace render

class GameServices;

namespace Sexy
{

// A localised text laid out in the rectangle of a picture layer. The picture gives the place,
// the wrapping width and the hit mask and is not drawn; it is owned while loaded.
class QstTextLayerData : public QstLayerData
{
public:
    QstTextLayerData(QstLayerDataListener* listener, int zOrder) : QstLayerData(listener, zOrder) {}
    ~QstTextLayerData() override;

    // The Text element: image, text_tag, color (the game's text colour by default), align and
    // vert_align, which are checked and kept but do not move the text.
    bool DoParce(const QstXmlElement& element, SLoadLayers& layers, const std::wstring& owner,
                 math::Point2<float>* position, QstFieldLayer* fieldLayer) override;
    void DoLoadResources() override;
    void DoReleaseResources() override;
    bool DoIsInVisibleGroup(const std::wstring& name, const std::wstring& mask) override;
    const std::wstring& DoGetStringDesc() override { return m_layerName; }

    // The game's text-layer font, asked for at every draw: the scene may be read before the game
    // has loaded its fonts. Null while there is none.
    static render::Font* GetFont(const GameServices* services);
    // The game's font slot of kFontName; -1 when the game has none.
    static int GetFontSlot();

    static constexpr const wchar_t* kFontName = L"data.dat/fonts/Cambria18BI";

    std::wstring m_psdName;
    std::wstring m_layerName;
    render::Image* m_texture = nullptr;
    std::wstring m_text;
    // -1 left, 0 centre, 1 right; -1 up, 0 centre, 1 down.
    int m_align = -1;
    int m_vertAlign = -1;
};

class QstTextLayer : public QstLayer
{
public:
    QstTextLayer(QstLayerListener* listener, QstTextLayerData* data) : QstLayer(listener, data), m_textData(data) {}

    QstLayer* Duplicate() override;
    // Left-aligned from the rectangle's corner, wrapped at its whole width; the font stays the
    // graphics' current one afterwards.
    void DoDraw(render::Graphics* graphics, const math::Transform2D& transform, TModGraph* mesh) override;
    // The picture layer's shape, not the letters'.
    bool DoIsPointVisible(int x, int y) override;

    QstTextLayerData* m_textData;

protected:
    QstTextLayer(const QstTextLayer& other) : QstLayer(other), m_textData(other.m_textData) {}
};

} // namespace Sexy
