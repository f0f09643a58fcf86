#pragma once

#include <string>

// The progress totem's record: which of the ten artefacts have been placed and whether the totem
// was opened. The game object holds one from start-up to exit; every scene save writes it into the
// current player's store section "Main" and every scene load reads it back.
struct QstTotemData
{
    static constexpr int kArtefactCount = 10;

    // Nothing placed, totem locked.
    void Reset();
    // Places artefact n (0 sun ... 9 totem). n comes from a scene file, so a number outside 0..9
    // is refused with an error line naming the item; false then.
    bool SetPlaced(int n, const std::wstring& itemName);
    // "Totem" = ten "1"/"0" joined by ",", "TotemOpen" = "1"/"0"; the store is not written to disk.
    // Always true.
    bool Save() const;
    // Without "Totem" nothing changes, the opened flag included. Otherwise at most ten tokens,
    // "1" placing its artefact and anything else not; a missing "TotemOpen" locks. Always true.
    bool Load();

    bool m_placed[kArtefactCount] = {};
    bool m_isOpened = false;
};
