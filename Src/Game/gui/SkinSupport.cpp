/*
 * Small helpers shared by the interface controls: pictures, fonts, fade curves, sounds and screen
 * values. Those that read the services accept null and answer with a failure, an empty font or a
 * default, so callers need no check of their own. FontScope builds on GameFont and swaps the
 * graphics' font for its own lifetime.
 */
#include "Src/Game/gui/SkinSupport.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Layer/Layer.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/app/SoundTable.h"

#include <cmath>
#include <numbers>

namespace skin
{

CVResultEnum CreatePicture(const GameServices* services, const std::wstring& name, file::ImageContainer* folder,
                           render::Image** image, base::ImageInfo* info)
{
    render::Render* render = services ? services->Renderer() : nullptr;
    // Without a renderer neither image nor info is written, so the caller must look at the code
    // first.
    if (!render)
        return CV_FAIL;
    return render->CreateImage(name, folder, image, info);
}

CVResultEnum ReportMissingPicture(const wchar_t* control, const std::wstring& name, CVResultEnum code)
{
    CV_LOG_ERROR(L"%s: picture '%s' cannot be made (code %d); the control is left unfinished\n", control,
                 name, int(code));
    return code;
}

float PressScale(float pressFade)
{
    // The cosine makes the curve start and end gently: a fade of 0 gives 1, 0.5 gives 0.975 and 1
    // gives 0.95.
    return 1.0f - 0.05f * (0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * pressFade));
}

void SetUniformScale(layer::Layer* layer, float scale)
{
    // The depth scale stays: a zero there would make the layer's inverse (its hit test) divide by it.
    const math::Point3& old = layer->GetScale();
    // Compared exactly, so even a tiny step of a running fade is applied.
    if (old.x != scale || old.y != scale)
        layer->SetScale(scale, scale);
}

float NormalAlpha(float overFade)
{
    // Both branches meet at 1 when the fade is 0.9; from there 0.95 gives 0.5 and 1 gives 0.
    return overFade > 0.9f ? 1.0f - 10.0f * (overFade - 0.9f) : 1.0f;
}

resource::ResPtr<render::Font> GameFont(const GameServices* services, int slot)
{
    // The slot's range is tested before it is used as an index.
    if (!services || slot < 0 || slot >= GameServices::kFontCount || !services->mFonts[slot])
        return {};
    return services->mFonts[slot];
}

FontScope::FontScope(render::Graphics* graphics, const GameServices* services, int slot)
    : m_graphics(graphics), m_previous(graphics->font)
{
    if (render::Font* font = GameFont(services, slot).Get())
        graphics->font = font;
}

FontScope::~FontScope()
{
    // Put back even when the slot had no font, which then changes nothing unless the font was
    // switched inside the scope.
    m_graphics->font = m_previous;
}

void PlayUiSound(const std::wstring& name)
{
    SoundTable::Instance()->Play(name);
}

Pointer PointerPosition(const GameServices* services)
{
    if (!services)
        return {};
    return {services->mPointerPos[0], services->mPointerPos[1]};
}

int LogicalWidth(const GameServices* services)
{
    const unsigned width = services ? services->LogicalWidth() : 0;
    // A width of zero counts as not set, just like absent services.
    return width ? int(width) : 1024;
}

int WideWidth(const GameServices* services)
{
    const unsigned width = services ? services->WideWidth() : 0;
    return width ? int(width) : 1366;
}

} // namespace skin
