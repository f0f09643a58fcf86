/*
 * Builds a picture set from the "layers.xml" in a folder of the owner, without loading any pixels.
 * Read runs once, from the constructor, and fills three views of the list: records by name,
 * pointers to them in document order, and lower-cased names for DoHasImage. Exact lookups use the
 * first, listings filter names by a lower-cased folder prefix, and file access goes to the owner
 * with the folder's path put in front. With no owner or no usable list, the set is empty.
 */
#include "Corvane/Core/Psd/PsdFolder.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/File/Path.h"

#include <tinyxml2.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cwctype>
#include <memory>

namespace file
{
namespace
{

// The texture extensions a folder's images are looked up with.
const wchar_t* const kTextureExtensions[] = {L"", L".dds", L".jpg", L".gif", L".png", L".tga"};
constexpr unsigned kTextureExtensionCount = 6;

// Coordinates stay well inside the range in which scaling them as floats is exact enough and safe.
constexpr long kCoordinateLimit = 1L << 30;

// Changes characters one for one, so a lowered prefix is as long as the text it matches and its
// size can be used as an offset into the original name.
std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = wchar_t(std::towlower(wint_t(c)));
    return text;
}

// A leading decimal integer ("%d"); the fallback when the value does not start with one.
int IntAttribute(const tinyxml2::XMLElement& e, const char* name, int fallback)
{
    const char* text = e.Attribute(name);
    if (!text)
        return fallback;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // strtol stops at the first character that is no digit: "12px" gives 12, while "px" leaves end
    // at the start and gives the fallback.
    if (end == text)
        return fallback;
    return int(std::clamp(v, -kCoordinateLimit, kCoordinateLimit));
}

// Drawing indices are not scaled: they keep the whole range of an int.
int IndexAttribute(const tinyxml2::XMLElement& e, const char* name)
{
    const char* text = e.Attribute(name);
    char* end = nullptr;
    // Without the attribute, end stays null like text, so the return below gives 0 just as for
    // text with no number.
    const long v = text ? std::strtol(text, &end, 10) : 0;
    return end == text ? 0 : int(std::clamp<long>(v, INT_MIN, INT_MAX));
}

// A leading real number ("%lf").
double RealAttribute(const tinyxml2::XMLElement& e, const char* name, double fallback)
{
    const char* text = e.Attribute(name);
    if (!text)
        return fallback;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    return end == text ? fallback : v;
}

int Scaled(int value, float scale)
{
    // Clamped while still a float, because casting one out of int's range is undefined. The cast
    // drops the fraction: 15 at scale 0.5 gives 7.
    return int(std::clamp(float(value) * scale, -float(kCoordinateLimit), float(kCoordinateLimit)));
}

// The folder as a "/"-terminated prefix, lower-cased; empty for the top of the set.
std::wstring LowerPrefix(const std::wstring& folder)
{
    // The closing slash keeps folder "icon" from matching "icons/a".
    return Lower(MakeFolderPath(folder));
}

// Only the name is lowered here; the caller passes a prefix already lowered. An empty prefix
// matches every name.
bool StartsWithNoCase(const std::wstring& name, const std::wstring& lowerPrefix)
{
    if (name.size() < lowerPrefix.size())
        return false;
    for (size_t i = 0; i < lowerPrefix.size(); ++i)
        if (wchar_t(std::towlower(wint_t(name[i]))) != lowerPrefix[i])
            return false;
    return true;
}

} // namespace

PsdFolder::PsdFolder(std::wstring path, FileContainer* owner) : ImageContainer(std::move(path), owner)
{
    Read();
}

void PsdFolder::Read()
{
    if (!m_owner)
        return;
    // When the owner gives no info for the list, the read ends with no log line, unlike the
    // failures below.
    std::unique_ptr<FileInfo> info(m_owner->CreateFileInfo(Below(L"layers.xml")));
    if (!info)
        return;
    // A set that cannot be read loads with no layers; its author learns which file it was.
    const std::wstring listPath = info->GetPath();
    std::unique_ptr<base::Stream> stream(info->Open());
    if (!stream)
    {
        CV_LOG_ERROR(L"Layer list '%s' cannot be opened; the picture set has no layers", listPath);
        return;
    }
    const uint32_t size = stream->GetSize();
    std::string text(size, '\0');
    if (stream->Read(text.data(), size) != size)
    {
        CV_LOG_ERROR(L"Layer list '%s' cannot be read whole; the picture set has no layers", listPath);
        return;
    }

    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(text.c_str()) != tinyxml2::XML_SUCCESS)
    {
        CV_LOG_ERROR(L"Layer list '%s' does not parse (%s, line %d); the picture set has no layers", listPath,
                     base::StringToWString(document.ErrorName(), base::STRING_MODE_UTF8), document.ErrorLineNum());
        return;
    }
    const tinyxml2::XMLElement* layers = document.FirstChildElement("Layers");
    if (!layers)
    {
        CV_LOG_ERROR(L"Layer list '%s' has no Layers element; the picture set has no layers", listPath);
        return;
    }

    const float fileScale = FileManager::Instance()->scale;
    const float imageScale = ApplicationImageScale();
    for (const tinyxml2::XMLElement* e = layers->FirstChildElement("Layer"); e;
         e = e->NextSiblingElement("Layer"))
    {
        // A Layer without a name ends the whole list, while one with a refused name is only passed
        // over.
        const char* utf8Name = e->Attribute("name");
        if (!utf8Name)
            break;
        const std::wstring name = base::StringToWString(utf8Name, base::STRING_MODE_UTF8);
        // A layer is a file below the folder: one that would lie outside the data is left out.
        if (JoinDataName(GetAbsolutPath(), name, listPath).empty())
            continue;
        const int x = Scaled(IntAttribute(*e, "x", 0), fileScale);
        const int y = Scaled(IntAttribute(*e, "y", 0), fileScale);
        const int width = Scaled(IntAttribute(*e, "width", 0), fileScale);
        const int height = Scaled(IntAttribute(*e, "height", 0), fileScale);
        const int opacity = IntAttribute(*e, "opacity", 255);
        const int index = IndexAttribute(*e, "ind");
        const auto [it, inserted] = m_images.try_emplace(
            name, base::ImageInfo(name, x, y, width, height, opacity, index, true, false, imageScale));
        // Pushed for a repeated name too, as another pointer to the first record, so m_index can
        // be longer than m_images. Map nodes stay put, which keeps the pointers good.
        m_index.push_back(&it->second);
        if (!inserted)
            continue; // the first element of a name keeps its whole record
        m_lowerNames.insert(Lower(name));

        const char* atlas = e->Attribute("atlas");
        if (atlas && JoinDataName(GetAbsolutPath(), base::StringToWString(atlas, base::STRING_MODE_UTF8), listPath).empty())
            atlas = nullptr;
        if (atlas)
        {
            base::ImageInfo& image = it->second;
            const double tu1 = RealAttribute(*e, "tu1", 0.0), tv1 = RealAttribute(*e, "tv1", 0.0);
            const double tu2 = RealAttribute(*e, "tu2", 1.0), tv2 = RealAttribute(*e, "tv2", 1.0);
            image.inAtlas = true;
            image.atlasPath = GetAbsolutPath() + base::StringToWString(atlas, base::STRING_MODE_UTF8);
            // V is turned round to count from the other edge: tv1 0.5 and tv2 0.75 give texV 0.25
            // and texHeight 0.25. With no coordinates given, the rectangle is the whole texture.
            image.texU = float(tu1);
            image.texV = float(1.0 - tv2);
            image.texWidth = float(tu2 - tu1);
            image.texHeight = float(tv2 - tv1);
        }
    }
}

base::Stream* PsdFolder::Open(const std::wstring& name)
{
    return m_owner ? m_owner->Open(Below(name)) : nullptr;
}

base::StreamCreator* PsdFolder::OpenCreator(const std::wstring& name)
{
    return m_owner ? m_owner->OpenCreator(Below(name)) : nullptr;
}

ImageFileInfo* PsdFolder::CreateImageFileInfo(const std::wstring& name, const wchar_t* const* extensions,
                                              unsigned count, unsigned* foundIndex)
{
    const auto it = m_images.find(name);
    if (it == m_images.end() || !m_owner)
        return nullptr;
    std::wstring path = name;
    // An atlas image is not looked up as a file of its own, so it keeps the bare name and
    // foundIndex is not written. Otherwise the found extension is added: "ui/ok" with ".png"
    // becomes "ui/ok.png".
    if (!it->second.inAtlas && extensions && count)
    {
        unsigned index = 0;
        if (!m_owner->IsFileExist(Below(name), extensions, count, &index))
            return nullptr;
        if (foundIndex)
            *foundIndex = index;
        path += extensions[index];
    }
    return new ImageFileInfo(GetFileNameWithoutExtension(name), path, this, m_owner->IsContainerFile(),
                             it->second);
}

base::ImageInfo* PsdFolder::GetImageInfo(const std::wstring& name)
{
    // Case counts here, unlike in DoHasImage.
    const auto it = m_images.find(name);
    return it == m_images.end() ? nullptr : &it->second;
}

int PsdFolder::DoGetFiles(const std::wstring& folder, bool recursive, std::vector<std::wstring>& list,
                          bool relative)
{
    const std::wstring prefix = LowerPrefix(folder);
    std::set<const base::ImageInfo*> listed; // a repeated name is listed once
    for (const base::ImageInfo* image : m_index)
    {
        // With folder "ui" the prefix is "ui/": "UI/ok" is listed, as "ok" when relative, but
        // "ui/a/b" has a further slash and needs recursive.
        if (!StartsWithNoCase(image->name, prefix))
            continue;
        if (!recursive && image->name.find(L'/', prefix.size()) != std::wstring::npos)
            continue;
        if (listed.insert(image).second)
            list.push_back(relative ? image->name.substr(prefix.size()) : image->name);
    }
    return 0;
}

int PsdFolder::DoGetFolders(const std::wstring& folder, std::vector<std::wstring>& list, bool relative)
{
    const std::wstring prefix = LowerPrefix(folder);
    std::wstring last;
    bool any = false;
    for (const auto& [name, image] : m_images)
    {
        if (!StartsWithNoCase(name, prefix))
            continue;
        const size_t slash = name.find(L'/', prefix.size());
        if (slash == std::wstring::npos)
            continue;
        const std::wstring sub = name.substr(prefix.size(), slash - prefix.size());
        // Names under one folder, spelled alike, are neighbours in the sorted map, so comparing
        // with the last folder is enough. The flag tells an empty first folder name from the
        // initial value of last.
        if (any && sub == last)
            continue;
        any = true;
        last = sub;
        list.push_back(relative ? sub : name.substr(0, slash));
    }
    return 0;
}

bool PsdFolder::DoHasImage(const std::wstring& name)
{
    // Answers from the list alone, whether or not the image's file is there.
    return m_lowerNames.count(Lower(name)) != 0;
}

bool PsdFolder::DoExists(const std::wstring& name)
{
    // Asks the owner for a real file, under the name as it is or with a texture extension added;
    // the list plays no part.
    return m_owner && m_owner->IsFileExist(Below(name), kTextureExtensions, kTextureExtensionCount, nullptr);
}

bool PsdFolder::DoIsFolder(const std::wstring& folder)
{
    const std::wstring prefix = LowerPrefix(folder);
    for (const auto& [name, image] : m_images)
        if (StartsWithNoCase(name, prefix) && name.find(L'/', prefix.size()) != std::wstring::npos)
            return true;
    return false;
}

} // namespace file
