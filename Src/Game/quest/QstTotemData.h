#pragma once

// The progress totem's record: which of the ten artefacts have been placed and whether the totem
// was opened. The game object holds one from start-up to exit and saves it with the progress.
struct QstTotemData
{
    static constexpr int kArtefactCount = 10;

    bool m_placed[kArtefactCount] = {};
    bool m_isOpened = false;
};
