#pragma once

#include "Corvane/Core/Base/Result.h"
#include "Corvane/Core/Render/Font.h"
#include "Corvane/Core/Resource/ResPtr.h"

#include <string>

class GameServices;

namespace file
{
class ImageContainer;
}

namespace layer
{
class Layer;
}

namespace widget
{
class Widget;
class WidgetHitTestListener;
} // namespace widget

namespace base
{
class ImageInfo;
}

namespace render
{
class Font;
class Graphics;
class Image;
} // namespace render

namespace skin
{

// The helpers below take the services the caller was handed; without them (a run without a game)
// they answer what the widgets do without a game.

// A stand-alone picture of the folder with its place, through the game's renderer.
CVResultEnum CreatePicture(const GameServices* services, const std::wstring& name, file::ImageContainer* folder, render::Image** image,
                           base::ImageInfo* info);

// One log line naming the picture a control could not be built from; gives the code back.
CVResultEnum ReportMissingPicture(const wchar_t* control, const std::wstring& name, CVResultEnum code);

// The scale of a pressed control: down to 95 % along an eased curve of the press fade.
float PressScale(float pressFade);
// Touches the layer (and its transform) only when the scale really changes.
void SetUniformScale(layer::Layer* layer, float scale);
// The alpha of a normal picture under an over fade: it vanishes only in the last tenth.
float NormalAlpha(float overFade);

// The game's font of a slot, empty while it is not loaded.
resource::ResPtr<render::Font> GameFont(const GameServices* services, int slot);

// Draws with the game's font of the slot, or the graphics' own when that is not loaded.
class FontScope
{
public:
    FontScope(render::Graphics* graphics, const GameServices* services, int slot);
    ~FontScope();
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

private:
    render::Graphics* m_graphics;
    render::Font* m_previous;
};

// An interface sound by its name in the sound table; an unknown name plays nothing.
void PlayUiSound(const std::wstring& name);

struct Pointer
{
    int x = 0;
    int y = 0;
};
// The last pointer position the in-game board saw.
Pointer PointerPosition(const GameServices* services);

// The game's logical and wide screen widths (1024 and 1366 when it sets none).
int LogicalWidth(const GameServices* services);
int WideWidth(const GameServices* services);

} // namespace skin
