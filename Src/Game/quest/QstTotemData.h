#pragma once

// The progress totem's record: which of the ten artefacts have been placed and whether the totem
// was opened. The game object holds one from start-up to exit and saves it with the progress.
struct QstTotemData
{
    static constexpr int kArtefactCount = 10;

    // "Main"/"Totem" (ten "1"/"0" joined by ",") and "Main"/"TotemOpen" in the player store; the
    // store is written to disk by its own save.
    bool Save() const;
    // Nothing changes without a "Totem" key; a short list leaves the remaining flags clear.
    bool Load();

    bool m_placed[kArtefactCount] = {};
    bool m_isOpened = false;
};
