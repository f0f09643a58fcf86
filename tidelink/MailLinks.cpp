#include "tidelink/TideLink.h"

#include "tidelink/EventLog.h"
#include "tidelink/Json.h"
#include "tidelink/MainSite.h"
#include "tidelink/kd/KDFile.h"
#include "tidelink/kd/KDFileSystem.h"
#include "tidelink/kd/KDFormat.h"

#include <cstring>

namespace tidelink
{
namespace
{

std::string Encoded(const std::string& text, KDsize size)
{
    std::vector<char> buffer(size);
    UrlEncode(buffer.data(), text.c_str(), size);
    return buffer.data();
}

std::string Value(const ConfigMap& map, const char* key)
{
    const auto it = map.find(key);
    return it == map.end() ? std::string() : it->second;
}

// One plain address: the link's text before "?" must not carry more recipients or header fields.
bool IsPlainAddress(const std::string& address)
{
    const size_t at = address.find('@');
    if (at == std::string::npos || at == 0 || at + 1 >= address.size() || address.find('@', at + 1) != std::string::npos)
        return false;
    for (const char c : address)
    {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           std::strchr("._%+-@", c) != nullptr;
        if (!plain)
            return false;
    }
    return true;
}

// The sign-up texts of "subscribe.html", read again when the main site's revision changes.
struct SSignUpTexts
{
    ConfigMap texts;
    KDuint32 revision = 0;
};

void ReadSignUpTexts(SSignUpTexts& cache)
{
    CMainSiteService* site = Context().mainSite;
    if (!site || site->GetRevision() == cache.revision)
        return;
    cache.texts.clear();
    cache.revision = site->GetRevision();
    const std::string path = std::string(site->GetSitePath()) + "subscribe.html";
    std::string html;
    if (!ReadWholeFile(path.c_str(), html))
    {
        kdLogMessagefKHR("[tidelink] error: file '%s' not found.\n", path.c_str());
        return;
    }
    std::string section;
    if (!ExtractTagSection(html.data(), html.size(), cache.texts["address"], "address", nullptr))
    {
        kdLogMessagefKHR("[tidelink] error: in file '%s', address not found.\n", path.c_str());
        return;
    }
    char lang[256];
    kdSnprintfKHR(lang, sizeof lang, "lang=\"%s\"", Value(GetGameConfig(), "lang").c_str());
    if (!ExtractTagSection(html.data(), html.size(), section, "html", lang))
    {
        kdLogMessagefKHR("[tidelink] error: in file '%s', locale section not found.\n", path.c_str());
        return;
    }
    static const char* const kParts[][3] = {{"title", "title", "title not found"},
                                            {"pre", "text", "plain text not found"},
                                            {"body", "body", "html body not found"}};
    for (const auto& part : kParts)
        if (!ExtractTagSection(section.data(), section.size(), cache.texts[part[1]], part[0], nullptr))
        {
            kdLogMessagefKHR("[tidelink] error: in file '%s', %s.\n", path.c_str(), part[2]);
            return;
        }
}

struct SReleaseDates
{
    ConfigMap entries;
    KDuint32 revision = 0;
};

} // namespace

int TellAFriend()
{
    if (!CheckContext("int tidelink::TellAFriend()"))
        return -3;
    if (!Context().mainSite)
        return -2;
    const ConfigMap& config = GetGameConfig();
    if (config.empty())
        return -1;
    char link[8192];
    kdSnprintfKHR(link, sizeof link, "mailto:?subject=%s&body=%s", Encoded(Value(config, "tell.a.friend.subj"), 256).c_str(),
                  Encoded(Value(config, "tell.a.friend.body"), 8192).c_str());
    LogEvent("taf()\n");
    return kdOpenURL(link);
}

int SignUp()
{
    if (!CheckContext("int tidelink::SignUp()"))
        return -1;
    static SSignUpTexts cache;
    ReadSignUpTexts(cache);
    const std::string address = Value(cache.texts, "address");
    // The address comes from a downloaded file and goes into the link unencoded.
    if (!address.empty() && !IsPlainAddress(address))
    {
        kdLogMessagefKHR("[tidelink] error: sign-up address refused, not one plain address\n");
        return -1;
    }
    const ConfigMap& config = GetGameConfig();
    const std::string platform = Value(config, "platform");
    const std::string udid = Value(config, "udid");
    const std::string subject = Value(cache.texts, "title") + " (" + platform + ")";
    const std::string body = platform == "iPad" || platform == "iPhone"
                                 ? "<html><body>" + Value(cache.texts, "body") + "<br/>" + udid + "</body></html>"
                                 : Value(cache.texts, "text") + "\n\n\n" + udid;
    char link[8192];
    kdSnprintfKHR(link, sizeof link, "mailto:%s?subject=%s&body=%s", address.c_str(), Encoded(subject, 256).c_str(),
                  Encoded(body, 8192).c_str());
    return kdOpenURL(link);
}

TTime GetReleaseDate(const char* gameId)
{
    if (!CheckContext("TTime tidelink::GetReleaseDate(const char *)"))
        return 0;
    CMainSiteService* site = Context().mainSite;
    if (!site)
        return 0;
    static SReleaseDates cache;
    if (cache.revision != site->GetRevision())
    {
        cache.entries.clear();
        cache.revision = site->GetRevision();
    }
    if (cache.entries.empty() &&
        (!LoadJsonFile((std::string(site->GetSitePath()) + "config.txt").c_str(), cache.entries) || cache.entries.empty()))
        return 0;
    const std::string entry = Value(cache.entries, gameId ? gameId : "");
    ConfigMap fields;
    if (entry.empty() || !ParseJsonObject(entry.data(), entry.size(), fields))
        return 0;
    return ParseDate(Value(fields, "date").c_str());
}

} // namespace tidelink
