/*
 * Keeps the totem's placed artefacts and opened flag in memory and moves them to and from the
 * current player's store as two text values. An artefact's number is both its index in m_placed
 * and its position in the saved list, so Save and Load have to walk the array in the same order.
 */
#include "Src/Game/progress/QstTotemData.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/ValChain.h"
#include "Corvane/Core/File/Prof.h"

namespace
{
constexpr const char* kSection = "Main";
constexpr const char* kPlacedKey = "Totem";
constexpr const char* kOpenedKey = "TotemOpen";
} // namespace

void QstTotemData::Reset()
{
    *this = QstTotemData();
}

bool QstTotemData::SetPlaced(int n, const std::wstring& itemName)
{
    if (n < 0 || n >= kArtefactCount)
    {
        CV_LOG_ERROR(L"Totem: item \"%s\" has artefact number %d, outside 0..%d; not placed\n", itemName, n,
                     kArtefactCount - 1);
        return false;
    }
    m_placed[n] = true;
    return true;
}

bool QstTotemData::Save() const
{
    std::string placed;
    for (int i = 0; i < kArtefactCount; ++i)
    {
        if (i > 0)
            placed += ',';
        placed += m_placed[i] ? '1' : '0';
    }
    Prof* prof = Prof::Instance();
    prof->SetValue(kSection, kPlacedKey, placed);
    prof->SetValue(kSection, kOpenedKey, m_isOpened ? "1" : "0");
    return true;
}

bool QstTotemData::Load()
{
    Prof* prof = Prof::Instance();
    if (!prof->HasValue(kSection, kPlacedKey))
        return true;
    // The list may hold fewer than ten tokens, so the array is cleared first: "1,0,1" leaves
    // artefacts 0 and 2 placed and 3 to 9 not placed.
    for (bool& placed : m_placed)
        placed = false;
    base::basic_val_chain<char> tokens(prof->GetString(kSection, kPlacedKey), ',');
    std::string token;
    for (int i = 0; i < kArtefactCount && tokens.get(&token); ++i)
        m_placed[i] = token == "1";
    m_isOpened = prof->HasValue(kSection, kOpenedKey) && prof->GetString(kSection, kOpenedKey) == "1";
    return true;
}
