/*
 * Reads a text layer from scene XML and draws its text centred on the layer's transform, using a
 * picture layer for size and hit shape. DoParce finds the picture's record and stores text, colour
 * and alignment; DoLoadResources then takes the picture and sets the width and height that DoDraw
 * wraps and places by. Runtime layers hold just a pointer to the description, so copies share its
 * text and picture.
 */
#include "Src/Game/quest/Layer/QstTextLayer.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Math/Transform.h"
#include "Corvane/Core/Render/Font.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/quest/QstXmlElement.h"

#include <algorithm>

namespace Sexy
{
namespace
{

// One accepted spelling of an alignment and its value; each value has two spellings, a number and
// a word.
struct SAlignName
{
    const char* text;
    int value;
};

// The value of an alignment attribute from its table (an empty text is the first entry); false
// for a text the table does not hold.
bool ReadAlign(const QstXmlElement& element, const char* name, const SAlignName (&table)[6], int& out)
{
    // The match is exact: "center" gives 0, while "Center" fails and leaves out unchanged.
    const std::string text = element.GetString(name, "");
    if (text.empty())
    {
        out = table[0].value;
        return true;
    }
    for (const SAlignName& entry : table)
        if (text == entry.text)
        {
            out = entry.value;
            return true;
        }
    return false;
}

// The first entry doubles as the default for a missing attribute, so it has to stay the -1 one in
// both tables.
const SAlignName kAlign[6] = {{"-1", -1}, {"left", -1}, {"0", 0}, {"center", 0}, {"1", 1}, {"right", 1}};
const SAlignName kVertAlign[6] = {{"-1", -1}, {"up", -1}, {"0", 0}, {"center", 0}, {"1", 1}, {"down", 1}};

// The game's text colour, also where no game runs (the scene tools).
math::Color TextColor(const GameServices* services)
{
    return services ? services->mTextColor : math::Color{0.32549f, 0.172549f, 0.2f, 1.0f};
}

} // namespace

// [SECTION] the description

QstTextLayerData::~QstTextLayerData()
{
    DoReleaseResources();
}

bool QstTextLayerData::DoParce(const QstXmlElement& element, SLoadLayers& layers, const std::wstring& owner,
                               math::Point2<float>* position, QstFieldLayer* fieldLayer)
{
    // Set first, because the error below and the one in DoLoadResources both print it before the
    // layer name.
    m_psdName = layers.pictureSetName;
    if (!QstLayerData::DoParce(element, layers, owner, position, fieldLayer))
        return false;
    if (!element.ReadWString("image", m_layerName))
        return false;
    SLoadLayerData* record = FindLoadLayerData(layers, m_layerName);
    if (!record)
        return element.ReportError("Image \"" + base::WStringToString(m_psdName + m_layerName, 1) +
                                   "\"not found in psd");
    TakeRecordPlace(*record, position, fieldLayer);

    std::wstring tag;
    if (!element.ReadWString("text_tag", tag))
        return false;
    // The text is looked up once, at parsing; DoDraw uses the stored string.
    m_text = lang::Lang::Get(L"TextLayers", tag);
    // The font attribute names a font of an older build; the game's text font is used.
    element.GetString("font", "");
    // The default is taken as it stands: through the attribute reader it would be rounded to bytes.
    m_color = element.HasAttribute("color") ? element.GetColor("color", m_color) : TextColor(Services());
    if (!ReadAlign(element, "align", kAlign, m_align))
        return element.ReportError("Attribute \"align\" have wrong value");
    if (!ReadAlign(element, "vert_align", kVertAlign, m_vertAlign))
        return element.ReportError("Attribute \"vert_align\" have wrong value");
    return true;
}

void QstTextLayerData::DoLoadResources()
{
    // A second load without a release would lose the picture taken before.
    DoReleaseResources();
    // The picture taken here belongs to the description until DoReleaseResources deletes it.
    // Without a listener the load ends like one with a missing picture, and the width and height
    // keep their earlier values.
    m_texture = m_listener ? m_listener->DoLayerTakeTexture(m_layerName) : nullptr;
    if (!m_texture)
    {
        CV_LOG_ERROR(L"Image not found: \"%s\"", m_psdName + m_layerName);
        return;
    }
    m_width = float(m_texture->GetWidth());
    m_height = float(m_texture->GetHeight());
}

void QstTextLayerData::DoReleaseResources()
{
    // Deleting null does nothing, and the reset to null lets the destructor or the next load call
    // this again.
    delete m_texture;
    m_texture = nullptr;
}

bool QstTextLayerData::DoIsInVisibleGroup(const std::wstring& /*name*/, const std::wstring& mask)
{
    // A prefix test: mask "door" takes "door_1" but not "do", and an empty mask takes every name.
    return m_layerName.compare(0, mask.size(), mask) == 0;
}

int QstTextLayerData::GetFontSlot()
{
    // The wide string makes this compare the characters; two bare pointers would compare
    // addresses.
    for (int slot = 0; slot < GameServices::kFontCount; ++slot)
        if (std::wstring(GameServices::kFontNames[slot]) == kFontName)
            return slot;
    return -1;
}

render::Font* QstTextLayerData::GetFont(const GameServices* services)
{
    // The slot is checked before it is used as an index, since GetFontSlot answers -1 for an
    // unknown name.
    const int slot = GetFontSlot();
    return services && slot >= 0 ? services->mFonts[slot].Get() : nullptr;
}

// [SECTION] the runtime layer

QstLayer* QstTextLayer::Duplicate()
{
    return new QstTextLayer(*this);
}

void QstTextLayer::DoDraw(render::Graphics* graphics, const math::Transform2D& transform, TModGraph* /*mesh*/)
{
    if (m_data->m_isNoDraw)
        return;
    const math::Color saved = graphics->GetColor();
    const math::Color& own = m_data->m_color;
    // The layer's colour tints the current one: red 0.5 on a current red of 0.8 draws with 0.4.
    // The clamp keeps each product within 0 to 1.
    graphics->SetColor(std::clamp(own.r * saved.r, 0.0f, 1.0f), std::clamp(own.g * saved.g, 0.0f, 1.0f),
                       std::clamp(own.b * saved.b, 0.0f, 1.0f), std::clamp(own.a * saved.a, 0.0f, 1.0f));
    // Without a font the text is drawn with whatever font the graphics already has.
    if (render::Font* font = QstTextLayerData::GetFont(Services()))
        graphics->font = font;
    // The fraction is cut off, so a width of 200.7 wraps and centres as 200.
    const float width = float(int(m_data->m_width));
    const float height = float(int(m_data->m_height));
    // The transform gives the centre of the rectangle, the text starts at its corner: centre x 400
    // and width 200 put the left edge at 300.
    const math::Point2<float> centre = transform.GetTranslation();
    graphics->DrawText(m_textData->m_text, width, 0.0f, 0, true)
        .Translate2D(centre.x - width / 2, centre.y - height / 2);
    graphics->SetColor(saved);
}

bool QstTextLayer::DoIsPointVisible(int x, int y)
{
    // Until the picture is loaded the layer cannot be hit.
    return m_textData->m_texture && m_textData->m_texture->IsPointVisible(x, y);
}

} // namespace Sexy
