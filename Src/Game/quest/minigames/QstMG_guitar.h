#pragma once

#include "Src/Game/quest/Layer/QstFieldMinigame.h"

#include <string>
#include <vector>

namespace Sexy
{

// The colour strings: the game plays a melody a note longer each stage, the player repeats it.
class QstMG_guitar : public QstFieldMinigame
{
public:
    enum TColors : int
    {
        kRed = 0,
        kGreen = 1,
        kYellow = 2,
        kBlue = 3,
    };
    struct TPressInfo
    {
        float time = 0.0f;
        TColors colour = kRed;
    };
    enum State : int
    {
        kWaiting = 1,
        kBeReady = 2,
        kThree = 3,
        kTwo = 4,
        kOne = 5,
        kPlaying = 7,
        kRepeat = 8,
        kPlayerTurn = 9,
        kFailed = 10,
    };

    QstMG_guitar(QstScene* scene, PsdItemSet* pictureSet, const std::wstring& messageKey);
    ~QstMG_guitar() override;

    bool Parce(const QstXmlElement& element, SLoadLayers& layers) override;
    void Draw(render::Graphics* graphics) override;
    void Update(float dt) override;
    bool MouseDown(int x, int y, int button, int clickCount) override;

    static void PlayColor(TColors colour);
    void ShowCaption(const wchar_t* text);

    static constexpr int kMelodyLength = 8;
    static const TColors kMelody[kMelodyLength];
    // Seconds a click is shown before it is judged.
    static constexpr float kJudgeDelay = 1.0f;

    std::vector<TColors> m_answers;
    int m_state = kWaiting;
    // No star lit before the first click.
    int m_level = 0;
    float m_time = 0.0f;
    SMGImg* m_pictures[8] = {};
    std::wstring m_caption = L"Press any key to start...";
    float m_captionScale = 0.0f;
    float m_captionScaleTarget = 2.0f;
    float m_captionAlpha = 0.0f;
    float m_captionAlphaTarget = 1.0f;
    std::vector<TPressInfo> m_presses;
    SMGImg* m_lightning = nullptr;
    SMGImg* m_starOff = nullptr;
    SMGImg* m_starOn = nullptr;
    // Of this board's playing of the notes; -1 before a note of it sounded.
    int m_lastNote = -1;

private:
    void NextCaptionState();
    void JudgePresses();
};

} // namespace Sexy
