/*
 * Writes the totem's flags to the player store as text and reads them back, with the same two keys
 * on both sides.
 */
#include "Src/Game/quest/QstTotemData.h"

#include "Corvane/Core/Base/ValChain.h"
#include "Corvane/Core/File/Prof.h"

#include <string>

bool QstTotemData::Save() const
{
    std::string placed;
    for (int i = 0; i < kArtefactCount; ++i)
    {
        if (i)
            placed += ',';
        placed += m_placed[i] ? '1' : '0';
    }
    Prof* prof = Prof::Instance();
    prof->SetValue("Main", "Totem", placed);
    prof->SetValue("Main", "TotemOpen", m_isOpened ? "1" : "0");
    return true;
}

bool QstTotemData::Load()
{
    const Prof* prof = Prof::Instance();
    if (!prof->HasValue("Main", "Totem"))
        return true;
    for (bool& placed : m_placed)
        placed = false;
    base::basic_val_chain<char> tokens(prof->GetString("Main", "Totem"), ',');
    std::string token;
    // "1,0,1" sets flags 0 and 2; tokens past the tenth are ignored.
    for (int i = 0; i < kArtefactCount && tokens.get(&token); ++i)
        m_placed[i] = token == "1";
    // A missing "TotemOpen" key means not opened.
    m_isOpened = prof->HasValue("Main", "TotemOpen") && prof->GetString("Main", "TotemOpen") == "1";
    return true;
}
