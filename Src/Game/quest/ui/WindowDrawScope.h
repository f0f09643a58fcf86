#pragma once

#include "Src/Game/gui/LayerDrawScope.h"

namespace Sexy
{

using WindowDrawScope = skin::LayerDrawScope;

} // namespace Sexy
