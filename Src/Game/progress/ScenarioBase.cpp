/*
 * Turns the stored last step, or a given scene name, into the kind and name at which play resumes,
 * with one splitter serving both sources.
 */
#include "Src/Game/progress/ScenarioBase.h"

#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/Prof.h"

namespace Sexy
{

SResumeStep SplitResumeStep(std::wstring text)
{
    const size_t comma = text.find(L',');
    // Cutting at the comma first keeps a later ':' from counting: "scene:cabin,x:y" gives "scene"
    // and "cabin".
    if (comma != std::wstring::npos)
        text.erase(comma);
    const size_t colon = text.find(L':');
    if (colon == std::wstring::npos)
        return {text, text};
    return {text.substr(0, colon), text.substr(colon + 1)};
}

SResumeStep GetResumeStep(const std::wstring& fallbackScene)
{
    Prof* prof = Prof::Instance();
    if (prof->HasValue("Main", "LastScene"))
        return SplitResumeStep(
            base::StringToWString(prof->GetString("Main", "LastScene"), base::STRING_MODE_UTF8));
    return SplitResumeStep(L"scene:" + fallbackScene);
}

} // namespace Sexy
