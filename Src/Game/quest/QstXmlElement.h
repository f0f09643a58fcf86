#pragma once

#include "Corvane/Core/Math/Color.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class TiXmlElement;

namespace Sexy
{

// The receiver of a view's reports: an object and one of its methods taking the message and the
// element. Unset (neither object nor method) means reports go nowhere and answer false.
struct QstXmlErrorCallback
{
    using Method = bool (*)(void* object, const std::string& message, TiXmlElement* element);

    void* object = nullptr;
    Method method = nullptr;

    bool IsSet() const { return object || method; }
    bool operator()(const std::string& message, TiXmlElement* element) const
    {
        return method ? method(object, message, element) : false;
    }

    template <class T, bool (T::*M)(const std::string&, TiXmlElement*)>
    static QstXmlErrorCallback Bind(T* object)
    {
        return {object, [](void* o, const std::string& message, TiXmlElement* element)
                { return (static_cast<T*>(o)->*M)(message, element); }};
    }
};

// An element kept as plain text pairs, for writers whose tree is only ever printed.
struct QstXmlTextNode
{
    std::string tag;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<std::unique_ptr<QstXmlTextNode>> children;
};

// A view over one XML element through which the quest readers read typed attributes and the
// quest state writers write them. It owns nothing: the element belongs to its document, and a
// writer view creates its element (linked under its parent view's element) only when the first
// attribute is written, so a writer that writes nothing leaves no element behind.
class QstXmlElement
{
public:
    QstXmlElement() = default;
    // A reader view of the element (root or child).
    QstXmlElement(TiXmlElement* element, const QstXmlErrorCallback& onError)
        : m_element(element), m_onError(onError)
    {
    }
    // A root writer view: the element of the tag is made on the first write; the caller links it
    // into its document (or deletes it).
    QstXmlElement(const std::string& tag, const QstXmlErrorCallback& onError) : m_onError(onError), m_tag(tag)
    {
    }
    // A child writer view under parent, which must outlive it.
    QstXmlElement(QstXmlElement* parent, const std::string& tag)
        : m_onError(parent->m_onError), m_parent(parent), m_tag(tag), m_textMode(parent->m_textMode)
    {
    }

    // A root writer that keeps its tree as text pairs instead of TinyXML nodes: cheaper to fill,
    // and PrintText gives the bytes the TinyXML printer would (four-space indent, "\n"). Its
    // views have no TiXmlElement (GetElement is null).
    static QstXmlElement TextWriter(const std::string& tag, const QstXmlErrorCallback& onError);
    // The printed tree; empty when nothing was written.
    std::string PrintText() const;

    TiXmlElement* GetElement() const { return m_element; }
    const QstXmlErrorCallback& GetErrorCallback() const { return m_onError; }
    bool IsNull() const { return m_element == nullptr && m_node == nullptr; }
    // The element's tag; empty for a view without element.
    std::string GetTag() const;

    // Reader views of children with the same callback; null views when there is none.
    QstXmlElement FirstChild(const char* tag = nullptr) const;
    QstXmlElement NextSibling(const char* tag = nullptr) const;

    bool ReportError(const std::string& message) const;
    // A file name read from the attribute stays inside the game's data: an absolute name or one
    // with a ".." component is reported (false), so the element is refused.
    bool CheckDataName(const char* attribute, const std::wstring& value) const;
    // The raw text, or null; a missing required attribute is reported.
    const char* GetAttributeText(const char* name, bool required) const;
    std::wstring GetAttributeWText(const char* name, bool required) const;
    bool HasAttribute(const char* name) const;
    void CreateElement();

    // Required reads: false (reported, out untouched) when the attribute is missing.
    bool ReadString(const char* name, std::string& out) const;
    bool ReadWString(const char* name, std::wstring& out) const;
    bool ReadFloat(const char* name, float& out) const;
    bool ReadInt(const char* name, int& out) const;
    bool ReadBool(const char* name, bool& out) const;
    // AARRGGBB; a text that is not hexadecimal leaves out as it was and still answers true.
    bool ReadColor(const char* name, math::Color& out) const;
    bool ReadHex(const char* name, int& out) const;

    // Reads with a default; they never report.
    std::string GetString(const char* name, const std::string& fallback) const;
    std::string GetString(const char* name, const std::wstring& fallback) const;
    std::string GetString(const char* name, const char* fallback) const;
    std::wstring GetWString(const char* name, const std::wstring& fallback) const;
    float GetFloat(const char* name, float fallback) const;
    int GetInt(const char* name, int fallback) const;
    bool GetBool(const char* name, bool fallback) const;
    math::Color GetColor(const char* name, const math::Color& fallback) const;
    int GetHex(const char* name, int fallback) const;

    // Writes; each creates the element first.
    void SetString(const char* name, const std::string& value);
    void SetString(const char* name, const char* value);
    void SetWString(const char* name, const std::wstring& value);
    void SetFloat(const char* name, float value);
    void SetInt(const char* name, int value);
    void SetBool(const char* name, bool value);
    void SetColor(const char* name, const math::Color& value);
    void SetHex(const char* name, int value);

    // AARRGGBB packing of a colour and back.
    static unsigned PackColor(const math::Color& color);
    static math::Color UnpackColor(unsigned value);

private:
    void SetText(const char* name, const char* value);

    TiXmlElement* m_element = nullptr;
    // Text writers: the root shares its tree with its copies; child views point into it.
    std::shared_ptr<QstXmlTextNode> m_textRoot;
    QstXmlTextNode* m_node = nullptr;
    QstXmlErrorCallback m_onError;
    QstXmlElement* m_parent = nullptr;
    std::string m_tag;
    bool m_textMode = false;
};

} // namespace Sexy
