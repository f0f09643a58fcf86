#pragma once

// The resource base and handle now come from the resource module.
#include "Corvane/Core/Resource/ResPtr.h"
#include "Corvane/Core/Resource/Resource.h"
