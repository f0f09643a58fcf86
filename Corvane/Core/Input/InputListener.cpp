#include "Corvane/Core/Input/InputListener.h"
