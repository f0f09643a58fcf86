#include "Corvane/Core/Base/ImageInfo.h"
#include "Corvane/Core/Base/Saturate.h"

namespace base
{
namespace
{

// Rectangles come from layer files: a product outside the int range saturates (NaN gives 0)
// instead of reaching an undefined conversion.
int Scaled(int value, float scale)
{
    return SaturateToInt(static_cast<float>(value) * scale);
}

} // namespace

ImageInfo::ImageInfo(const std::wstring& name_, int x_, int y_, int width_, int height_, int opacity_, int index_,
                     bool hasImage_, bool inMemory_, float scale_)
    : name(name_), opacity(opacity_), index(index_), hasImage(hasImage_), inMemory(inMemory_), scale(scale_),
      x(Scaled(x_, scale_)), y(Scaled(y_, scale_)), width(Scaled(width_, scale_)), height(Scaled(height_, scale_))
{
}

} // namespace base
