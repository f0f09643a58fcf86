// libFuzzer target for what the native pages read from the site: the first byte picks the reader:
// 0 the upsell page file, 1 page names through the page's property interface, line by line
// "name=value" (an empty value asks for the property instead). Pages are laid out and drawn on a
// device that records nothing.
#include "FuzzStream.h"

#include "tidelink/UpsellUI.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{

class NullDevice final : public tidelink::IGraphicsDevice
{
public:
    tidelink::TViewport GetViewport() override { return {0, 0, 480, 320}; }
    void* CreateTexture(KDint32, KDint32, const void*) override { return this; }
    void ReleaseTexture(void*) override {}
    void Draw(void*, KDint32, KDint32, KDint32, KDint32, KDint32, KDint32, KDuint32) override {}
};

tidelink::CUpsellUI& Page()
{
    static NullDevice device;
    static auto* page = new tidelink::CUpsellUI(&device, nullptr, "cache/fuzz-pages-none");
    return *page;
}

void PageFile(const uint8_t* data, size_t size)
{
    tidelink::CUpsellUI& page = Page();
    page.ClearElements();
    if (KDFile* stream = FuzzStream(data, size))
    {
        page.ReadPage(stream);
        kdFclose(stream);
    }
    for (int frame = 0; frame < 4; ++frame)
        page.Render();
    page.OnPointerPressed(10, 10);
    page.OnPointerMoved(200, 10);
    page.OnPointerReleased(200, 10);
}

// The same elements before every input of the property reader.
const char kElements[] = "image.back.image=back.png\nbutton.buy.label=Buy\nslideview.s.image=page*.png:1000\n";

void Properties(const uint8_t* data, size_t size)
{
    tidelink::CUpsellUI& page = Page();
    page.ClearElements();
    if (KDFile* stream = FuzzStream(reinterpret_cast<const uint8_t*>(kElements), sizeof kElements - 1))
    {
        page.ReadPage(stream);
        kdFclose(stream);
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const size_t equals = line.find('=');
        const std::string name = line.substr(0, equals);
        if (equals == std::string::npos || equals + 1 == line.size())
            page.GetProperty(name.c_str());
        else
            page.SetProperty(name.c_str(), line.c_str() + equals + 1);
    }
    page.Render();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t kind = data[0] % 2;
    if (kind == 0)
        PageFile(data + 1, size - 1);
    else
        Properties(data + 1, size - 1);
    return 0;
}
