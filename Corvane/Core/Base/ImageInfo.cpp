#include "Corvane/Core/Base/ImageInfo.h"

#include <cmath>
#include <limits>

namespace base
{
namespace
{

// Rectangles come from layer files: a product outside the int range saturates (NaN gives 0)
// instead of reaching an undefined conversion.
int Scaled(int value, float scale)
{
    const float scaled = static_cast<float>(value) * scale;
    if (std::isnan(scaled))
        return 0;
    if (scaled >= 2147483648.0f)
        return std::numeric_limits<int>::max();
    if (scaled < -2147483648.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int>(scaled);
}

} // namespace

ImageInfo::ImageInfo(const std::wstring& name_, int x_, int y_, int width_, int height_, int opacity_, int index_,
                     bool hasImage_, bool inMemory_, float scale_)
    : name(name_), opacity(opacity_), index(index_), hasImage(hasImage_), inMemory(inMemory_), scale(scale_),
      x(Scaled(x_, scale_)), y(Scaled(y_, scale_)), width(Scaled(width_, scale_)), height(Scaled(height_, scale_))
{
}

} // namespace base
