/*
 * Gives boards a running timer, short ways to the language sections, and makers of layers placed
 * from picture set items. The makers take the renderer or font from gGame and still return a layer
 * when it is null. Each appends the layer to the parent last, once its position is set.
 */
#include "Src/Game/app/BaseBoard.h"

#include "Corvane/Core/Base/ImageInfo.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Layer/ImageLayer.h"
#include "Corvane/Core/Layer/TextLayer.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/Render.h"
#include "Src/Game/app/Game.h"

namespace Sexy
{

BaseBoard::BaseBoard(bool hasResources) : mHasResources(hasResources)
{
    // Started here so that the first UpdateTimer has a moment to measure from.
    mTimer.Start();
}

void BaseBoard::UpdateTimer()
{
    mTimer.Tick();
}

std::wstring GetGuiText(const std::wstring& id)
{
    return lang::Lang::Get(L"GUI", id);
}

std::wstring GetInterfaceText(const std::wstring& id)
{
    return lang::Lang::Get(L"Interface", id);
}

std::wstring GetTutorialText(const std::wstring& id)
{
    return lang::Lang::Get(L"Tutorial", id);
}

CreatedLayer<layer::ImageLayer> CreateImageLayer(file::ImageContainer* container, const std::wstring& name,
                                                 layer::Layer* parent)
{
    CreatedLayer<layer::ImageLayer> out;
    out.info = new base::ImageInfo;
    // The result of CreateImage is not examined; a picture that is still null, for want of a
    // renderer or a loadable item, decides the position below.
    render::Image* image = nullptr;
    if (gGame && gGame->GetRender())
        gGame->GetRender()->CreateImage(name, container, &image, out.info);
    out.layer = new layer::ImageLayer;
    out.layer->SetImage(image, true);
    // Without a picture the record may hold anything the loader left: the layer stays at the origin.
    if (image)
        out.layer->SetPosition(float(out.info->x), float(out.info->y));
    if (parent)
        parent->AddChild(out.layer);
    return out;
}

CreatedLayer<layer::TextLayer> CreateTextLayer(file::ImageContainer* container, const std::wstring& name,
                                               const std::wstring& text, layer::Layer* parent)
{
    CreatedLayer<layer::TextLayer> out;
    // Without a game the layer is built on this empty font pointer.
    static const resource::ResPtr<render::BMFont> noFont;
    out.layer = new layer::TextLayer(gGame ? gGame->mFonts[9] : noFont, text);
    const base::ImageInfo* item = container ? container->GetImageInfo(name) : nullptr;
    // The container keeps its own record, so the caller gets a copy it can delete.
    out.info = item ? new base::ImageInfo(*item) : new base::ImageInfo;
    out.layer->SetPosition(float(out.info->x), float(out.info->y));
    if (parent)
        parent->AddChild(out.layer);
    return out;
}

void RemoveLayerFromParent(void* /*unused*/, layer::Layer* layer)
{
    // Only the parent's link is cut, so the caller still has the layer to delete. A null layer or
    // one without a parent is left alone.
    if (layer && layer->GetParent())
        layer->GetParent()->RemoveChild(layer);
}

} // namespace Sexy
