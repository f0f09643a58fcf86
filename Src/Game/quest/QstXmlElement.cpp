/*
 * Gives quest code one handle for reading and writing XML elements. A handle wraps a TinyXML
 * element or, in text mode, a light node tree that PrintText turns into text. Reads pass through
 * GetAttributeText, which looks in both; the Read methods report a missing attribute and leave the
 * output alone, while the Get methods return a fallback. Writes pass through SetText, which first
 * has CreateElement make the element and its ancestors. A child handle keeps a pointer to its
 * parent handle, so the parent must stay alive and in place while the child writes.
 */
#include "Src/Game/quest/QstXmlElement.h"

#include "Corvane/Core/Base/Format.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/Path.h"
#include "Src/Game/util/GameUtil.h"

#include <tinyxml.h>

#include <charconv>
#include <climits>
#include <cmath>

namespace Sexy
{
namespace
{

std::string NotFound(const char* name)
{
    return std::string("Attribute \"") + name + "\" not found";
}

// Float to int truncating toward zero, defined for every value: NaN gives 0, the rest saturates.
int TruncateToInt(float value)
{
    if (std::isnan(value))
        return 0;
    // As a float, 2147483647 rounds up to 2147483648, the first value an int cannot hold. The
    // comparison therefore has to be >=, since the cast below would be undefined for it.
    if (value >= 2147483647.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return int(value);
}

} // namespace

std::string QstXmlElement::GetTag() const
{
    if (m_node)
        return m_node->tag;
    return m_element ? m_element->ValueStr() : std::string();
}

QstXmlElement QstXmlElement::FirstChild(const char* tag) const
{
    // A null handle gives another null handle with the same error callback, so calls can be
    // chained and sibling loops end on IsNull without extra tests.
    if (!m_element)
        return QstXmlElement(nullptr, m_onError);
    TiXmlElement* child = tag ? m_element->FirstChildElement(tag) : m_element->FirstChildElement();
    return QstXmlElement(child, m_onError);
}

QstXmlElement QstXmlElement::NextSibling(const char* tag) const
{
    if (!m_element)
        return QstXmlElement(nullptr, m_onError);
    TiXmlElement* next = tag ? m_element->NextSiblingElement(tag) : m_element->NextSiblingElement();
    return QstXmlElement(next, m_onError);
}

bool QstXmlElement::ReportError(const std::string& message) const
{
    // The callback's answer becomes the result, so it also decides what CheckDataName returns for
    // a name outside the data. The element passed along is null in text mode.
    return m_onError(message, m_element);
}

bool QstXmlElement::CheckDataName(const char* attribute, const std::wstring& value) const
{
    if (file::IsInsideData(value))
        return true;
    return ReportError(std::string("Attribute \"") + attribute + "\" names \"" +
                       base::WStringToString(value, base::STRING_MODE_UTF8) + "\", which leaves the game's data");
}

const char* QstXmlElement::GetAttributeText(const char* name, bool required) const
{
    const char* text = m_element ? m_element->Attribute(name) : nullptr;
    if (m_node)
        for (const auto& [key, value] : m_node->attributes)
            if (key == name)
                text = value.c_str();
    // Being required only adds the report; the caller still gets null and must handle it.
    if (!text && required)
        ReportError(NotFound(name));
    return text;
}

std::wstring QstXmlElement::GetAttributeWText(const char* name, bool required) const
{
    // Asks without the required flag so that a missing attribute is reported once, below. Empty
    // text counts as missing here: for name="" ReadWString fails and GetWString gives its
    // fallback, while ReadString accepts the empty text.
    const char* text = GetAttributeText(name, false);
    std::wstring wide = text ? base::StringToWString(text, 1) : std::wstring();
    if (wide.empty() && required)
        ReportError(NotFound(name));
    return wide;
}

bool QstXmlElement::HasAttribute(const char* name) const
{
    // An attribute that is present but empty counts as there.
    return GetAttributeText(name, false) != nullptr;
}

// Makes the element on the first write and does nothing on later ones. Until then the handle is
// null and the parent has no trace of it, which lets callers drop elements that turned out to have
// nothing to say.
void QstXmlElement::CreateElement()
{
    if (m_textMode)
    {
        if (m_node)
            return;
        if (m_parent)
        {
            // The parent has to exist before a child can be attached, so the call climbs up to the
            // first ancestor already made. Children are held by unique_ptr, so m_node stays valid
            // when the parent's list grows.
            m_parent->CreateElement();
            m_node = m_parent->m_node->children.emplace_back(std::make_unique<QstXmlTextNode>()).get();
        }
        else
        {
            // The root node is shared, so copies of a handle made after this point keep the same
            // tree alive.
            m_textRoot = std::make_shared<QstXmlTextNode>();
            m_node = m_textRoot.get();
        }
        m_node->tag = m_tag;
        return;
    }
    if (m_element)
        return;
    m_element = new TiXmlElement(m_tag);
    if (m_parent)
    {
        m_parent->CreateElement();
        // The parent element takes ownership of the new one and deletes it along with itself.
        m_parent->m_element->LinkEndChild(m_element);
    }
}

// Starts a tree in text mode. No node exists until the first write, so a root that never received
// an attribute or a written child prints as empty text.
QstXmlElement QstXmlElement::TextWriter(const std::string& tag, const QstXmlErrorCallback& onError)
{
    QstXmlElement root(tag, onError);
    root.m_textMode = true;
    return root;
}

namespace
{

// The escaping of TinyXML's printer: the five entities and control bytes as "&#xNN;".
void AppendEscaped(std::string& out, const std::string& text)
{
    // Copies unescaped stretches whole instead of byte by byte. For "a<b", the "a" is appended on
    // reaching '<', then "&lt;", and the final append adds "b".
    const char* run = text.data();
    const char* const end = run + text.size();
    for (const char* p = run; p != end; ++p)
    {
        // Unsigned, so that UTF-8 bytes from 128 up pass through unchanged; as signed chars they
        // would be negative and be taken for control bytes.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 32 && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'')
            continue;
        out.append(run, p);
        run = p + 1;
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
        {
            static const char kHex[] = "0123456789ABCDEF";
            // The two hex digits are the high and low half of the byte: a tab, 9, becomes
            // "&#x09;".
            const char entity[] = {'&', '#', 'x', kHex[c >> 4], kHex[c & 15], ';'};
            out.append(entity, sizeof entity);
        }
        }
    }
    out.append(run, end);
}

// Prints a node and, recursively, its children, with four spaces per level; a node at depth 2
// starts after eight.
void PrintNode(std::string& out, const QstXmlTextNode& node, int depth)
{
    out.append(size_t(depth) * 4, ' ');
    out += '<';
    out += node.tag;
    for (const auto& [name, value] : node.attributes)
    {
        out += ' ';
        AppendEscaped(out, name);
        // Single quotes enclose a value that contains a double quote. AppendEscaped turns both
        // kinds into entities, so the value cannot end early with either.
        const char quote = value.find('"') == std::string::npos ? '"' : '\'';
        out += '=';
        out += quote;
        AppendEscaped(out, value);
        out += quote;
    }
    if (node.children.empty())
    {
        out += " />\n";
        return;
    }
    out += ">\n";
    for (const auto& child : node.children)
        PrintNode(out, *child, depth + 1);
    out.append(size_t(depth) * 4, ' ');
    out += "</";
    out += node.tag;
    out += ">\n";
}

} // namespace

std::string QstXmlElement::PrintText() const
{
    // Only text mode has a node to print; a handle on a TinyXML element gives an empty string.
    std::string out;
    if (m_node)
        PrintNode(out, *m_node, 0);
    return out;
}

// [SECTION] required reads

bool QstXmlElement::ReadString(const char* name, std::string& out) const
{
    const char* text = GetAttributeText(name, true);
    // As in the other required reads, out keeps its earlier value when the attribute is missing,
    // so callers can preset a default.
    if (!text)
        return false;
    out = text;
    return true;
}

bool QstXmlElement::ReadWString(const char* name, std::wstring& out) const
{
    std::wstring text = GetAttributeWText(name, true);
    if (text.empty())
        return false;
    out = std::move(text);
    return true;
}

bool QstXmlElement::ReadFloat(const char* name, float& out) const
{
    const char* text = GetAttributeText(name, true);
    if (!text)
        return false;
    out = TextToFloat(text);
    return true;
}

bool QstXmlElement::ReadInt(const char* name, int& out) const
{
    const char* text = GetAttributeText(name, true);
    if (!text)
        return false;
    out = TextToInt(text);
    return true;
}

bool QstXmlElement::ReadBool(const char* name, bool& out) const
{
    const char* text = GetAttributeText(name, true);
    if (!text)
        return false;
    // Only the exact text "1" is true; "true" and "01" are read as false.
    out = std::string_view(text) == "1";
    return true;
}

bool QstXmlElement::ReadColor(const char* name, math::Color& out) const
{
    const char* text = GetAttributeText(name, true);
    if (!text)
        return false;
    unsigned value = 0;
    // The result tells whether the attribute is there, not whether it parsed: when TextToHex
    // refuses the text, out is left as it was and the call still returns true. ReadHex does the
    // same.
    if (TextToHex(text, value))
        out = UnpackColor(value);
    return true;
}

bool QstXmlElement::ReadHex(const char* name, int& out) const
{
    const char* text = GetAttributeText(name, true);
    if (!text)
        return false;
    unsigned value = 0;
    if (TextToHex(text, value))
        out = int(value);
    return true;
}

// [SECTION] reads with a default

std::string QstXmlElement::GetString(const char* name, const std::string& fallback) const
{
    const char* text = GetAttributeText(name, false);
    return text ? std::string(text) : fallback;
}

std::string QstXmlElement::GetString(const char* name, const std::wstring& fallback) const
{
    const char* text = GetAttributeText(name, false);
    return text ? std::string(text) : base::WStringToString(fallback, 1);
}

std::string QstXmlElement::GetString(const char* name, const char* fallback) const
{
    const char* text = GetAttributeText(name, false);
    // A null fallback becomes an empty string, because building a std::string from null is
    // undefined.
    return text ? std::string(text) : std::string(fallback ? fallback : "");
}

std::wstring QstXmlElement::GetWString(const char* name, const std::wstring& fallback) const
{
    std::wstring text = GetAttributeWText(name, false);
    return text.empty() ? fallback : text;
}

float QstXmlElement::GetFloat(const char* name, float fallback) const
{
    const char* text = GetAttributeText(name, false);
    return text ? TextToFloat(text) : fallback;
}

int QstXmlElement::GetInt(const char* name, int fallback) const
{
    const char* text = GetAttributeText(name, false);
    return text ? TextToInt(text) : fallback;
}

bool QstXmlElement::GetBool(const char* name, bool fallback) const
{
    const char* text = GetAttributeText(name, false);
    return text ? std::string_view(text) == "1" : fallback;
}

math::Color QstXmlElement::GetColor(const char* name, const math::Color& fallback) const
{
    // The default goes through one packing, so it comes back snapped to steps of 1/255.
    unsigned value = PackColor(fallback);
    if (const char* text = GetAttributeText(name, false))
        TextToHex(text, value);
    return UnpackColor(value);
}

int QstXmlElement::GetHex(const char* name, int fallback) const
{
    // Goes through unsigned because packed colours with a high alpha use the top bit: FF000000 is
    // a negative int and must come back with the same bits.
    unsigned value = unsigned(fallback);
    if (const char* text = GetAttributeText(name, false))
        TextToHex(text, value);
    return int(value);
}

// [SECTION] writes

void QstXmlElement::SetText(const char* name, const char* value)
{
    // Every setter ends up here, so writing even an empty value creates the element.
    CreateElement();
    if (!m_node)
    {
        m_element->SetAttribute(name, value);
        return;
    }
    // As TinyXML does: a name set again keeps its place and takes the new value.
    for (auto& [key, held] : m_node->attributes)
        if (key == name)
        {
            held = value;
            return;
        }
    m_node->attributes.emplace_back(name, value);
}

void QstXmlElement::SetString(const char* name, const std::string& value)
{
    SetText(name, value.c_str());
}

void QstXmlElement::SetString(const char* name, const char* value)
{
    SetText(name, value ? value : "");
}

void QstXmlElement::SetWString(const char* name, const std::wstring& value)
{
    // Saved names are short and ASCII nearly always: those go through a stack buffer, not a string.
    char ascii[128];
    // Strictly less leaves room for the terminator, so up to 127 characters take the short way.
    // The first non-ASCII character stops the copy, and the whole value is then converted at the
    // end.
    if (value.size() < sizeof ascii)
    {
        size_t i = 0;
        for (; i < value.size() && unsigned(value[i]) < 0x80; ++i)
            ascii[i] = char(value[i]);
        if (i == value.size())
        {
            ascii[i] = '\0';
            SetString(name, static_cast<const char*>(ascii));
            return;
        }
    }
    SetString(name, base::WStringToString(value, 1));
}

void QstXmlElement::SetFloat(const char* name, float value)
{
    base::FloatText text;
    SetString(name, static_cast<const char*>(base::FormatFloatG(value, text)));
}

void QstXmlElement::SetInt(const char* name, int value)
{
    char text[16];
    // The longest int, "-2147483648", has 11 characters and fits. to_chars writes no terminator,
    // so one byte is held back for it.
    const auto end = std::to_chars(text, text + sizeof text - 1, value).ptr;
    *end = '\0';
    SetText(name, text);
}

void QstXmlElement::SetBool(const char* name, bool value)
{
    SetString(name, value ? "1" : "0");
}

void QstXmlElement::SetColor(const char* name, const math::Color& value)
{
    SetHex(name, int(PackColor(value)));
}

void QstXmlElement::SetHex(const char* name, int value)
{
    // Eight digits with leading zeros, alpha first as PackColor lays it out: opaque red is
    // FFFF0000 and fully transparent black is 00000000.
    SetString(name, FormatColor("%08X", value));
}

unsigned QstXmlElement::PackColor(const math::Color& color)
{
    // Channels are cut, not rounded: 0.5 gives 127.5 and then 127, or 7F. The mask keeps a value
    // outside 0 to 1 from spilling into its neighbours, though it wraps: 1.5 gives 382, which
    // becomes 126. Alpha needs no mask, since the shift by 24 drops its upper bits.
    const unsigned r = unsigned(TruncateToInt(color.r * 255.0f)) & 0xFF;
    const unsigned g = unsigned(TruncateToInt(color.g * 255.0f)) & 0xFF;
    const unsigned b = unsigned(TruncateToInt(color.b * 255.0f)) & 0xFF;
    const unsigned a = unsigned(TruncateToInt(color.a * 255.0f));
    return (a << 24) | (r << 16) | (g << 8) | b;
}

math::Color QstXmlElement::UnpackColor(unsigned value)
{
    // The reverse layout of PackColor: 80FF0000 gives red 1, green and blue 0, and alpha 128/255,
    // about 0.502. The shift of an unsigned value brings in zeros, so alpha needs no mask.
    return {float((value >> 16) & 0xFF) / 255.0f, float((value >> 8) & 0xFF) / 255.0f,
            float(value & 0xFF) / 255.0f, float(value >> 24) / 255.0f};
}

} // namespace Sexy
