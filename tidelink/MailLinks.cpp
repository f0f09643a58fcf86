/*
 * Opens mail links for recommending the game and for signing up, and looks up release dates in the
 * main site's files. The sign-up texts and the release dates are cached in the context, each with
 * the site revision it was read from, and dropped when that revision changes. SignUp refreshes its
 * texts through ReadSignUpTexts and then checks the address before building the link. Both mail
 * functions return what kdOpenURL answers, or a negative code when they stop earlier.
 */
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

// The size limits the encoded text, not the plain one, which may be shorter.
std::string Encoded(const std::string& text, KDsize size)
{
    std::vector<char> buffer(size);
    UrlEncode(buffer.data(), text.c_str(), size);
    return buffer.data();
}

// Looks up without adding the key, so a missing entry and an empty one look the same to callers.
std::string Value(const ConfigMap& map, const char* key)
{
    const auto it = map.find(key);
    return it == map.end() ? std::string() : it->second;
}

// One plain address: the link's text before "?" must not carry more recipients or header fields.
bool IsPlainAddress(const std::string& address)
{
    // Exactly one "@" with text on both sides: "@b", "a@" and "a@b@c" all fail here.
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

// The sign-up texts of "subscribe.html", read again when the main site's revision changes. True
// when the reading logged a line.
bool ReadSignUpTexts()
{
    SContext& c = Context();
    CMainSiteService* site = c.mainSite;
    if (!site || site->GetRevision() == c.signUpRevision)
        return false;
    ConfigMap& texts = c.signUpTexts;
    texts.clear();
    // Noted before the file is read, so a missing or incomplete file is neither read nor logged
    // again until the site changes.
    c.signUpRevision = site->GetRevision();
    const std::string path = std::string(site->GetSitePath()) + "subscribe.html";
    std::string html;
    if (!ReadWholeFile(path.c_str(), html))
    {
        kdLogMessagefKHR("[tidelink] error: file '%s' not found.\n", path.c_str());
        return true;
    }
    std::string section;
    // The address is searched in the whole file, as it is shared by all languages. It stays stored
    // when a later part is missing, so SignUp can still go on with empty texts.
    if (!ExtractTagSection(html.data(), html.size(), texts["address"], "address", nullptr))
    {
        kdLogMessagefKHR("[tidelink] error: in file '%s', address not found.\n", path.c_str());
        return true;
    }
    char lang[256];
    kdSnprintfKHR(lang, sizeof lang, "lang=\"%s\"", Value(GetGameConfig(), "lang").c_str());
    // Narrows the search to the section for the game's language, so the parts below can't come
    // from another one.
    if (!ExtractTagSection(html.data(), html.size(), section, "html", lang))
    {
        kdLogMessagefKHR("[tidelink] error: in file '%s', locale section not found.\n", path.c_str());
        return true;
    }
    // Tag to look for, key to store it under, and the words for the log; the first missing part
    // ends the reading.
    static const char* const kParts[][3] = {{"title", "title", "title not found"},
                                            {"pre", "text", "plain text not found"},
                                            {"body", "body", "html body not found"}};
    for (const auto& part : kParts)
        if (!ExtractTagSection(section.data(), section.size(), texts[part[1]], part[0], nullptr))
        {
            kdLogMessagefKHR("[tidelink] error: in file '%s', %s.\n", path.c_str(), part[2]);
            return true;
        }
    return false;
}

} // namespace

int TellAFriend()
{
    // The codes tell the failures apart: -3 for no context, -2 for no main site, -1 for an empty
    // configuration.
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
    const bool logged = ReadSignUpTexts();
    const ConfigMap& texts = Context().signUpTexts;
    const std::string address = Value(texts, "address");
    // The address comes from a downloaded file and goes into the link unencoded; without one the
    // link would open a mail to nobody. A missing file has said so already.
    if (!IsPlainAddress(address))
    {
        // Stays quiet only when this call's reading has just logged why there is no address. On
        // the next call with the same revision nothing is read, so the refusal is logged then.
        if (!logged || !address.empty())
            kdLogMessagefKHR("[tidelink] error: sign-up address refused, not one plain address\n");
        return -1;
    }
    const ConfigMap& config = GetGameConfig();
    const std::string platform = Value(config, "platform");
    const std::string udid = Value(config, "udid");
    const std::string subject = Value(texts, "title") + " (" + platform + ")";
    // These two platforms get an HTML body, the others plain text; both end with the udid.
    const std::string body = platform == "iPad" || platform == "iPhone"
                                 ? "<html><body>" + Value(texts, "body") + "<br/>" + udid + "</body></html>"
                                 : Value(texts, "text") + "\n\n\n" + udid;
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
    SContext& c = Context();
    if (c.releaseDatesRevision != site->GetRevision())
    {
        c.releaseDates.clear();
        c.releaseDatesRevision = site->GetRevision();
    }
    // An empty cache is loaded again on each call, so a failed read is retried, unlike the sign-up
    // texts. The second test catches a file whose object holds no pairs.
    if (c.releaseDates.empty() &&
        (!LoadJsonFile((std::string(site->GetSitePath()) + "config.txt").c_str(), c.releaseDates) ||
         c.releaseDates.empty()))
        return 0;
    // The value is the entry's raw JSON text, such as {"date":"2024/05/01 00:00:00 GMT"}, and
    // needs a second parse to reach the date. A null gameId is looked up as an empty key.
    const std::string entry = Value(c.releaseDates, gameId ? gameId : "");
    ConfigMap fields;
    if (entry.empty() || !ParseJsonObject(entry.data(), entry.size(), fields))
        return 0;
    // An entry without a readable date has none: the parser's answer for it is below 0.
    const TTime date = ParseDate(Value(fields, "date").c_str());
    return date > 0 ? date : 0;
}

} // namespace tidelink
