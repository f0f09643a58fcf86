#pragma once

#include "Src/Game/quest/Layer/QstField.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace render
{
class Image;
}

namespace Sexy
{

// One picture layer a puzzle takes for itself.
struct SMGImg
{
    std::wstring name;
    std::wstring secondName;
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    std::unique_ptr<render::Image> texture;
    int z = 0;
};

// One frame of a piece gliding toward its target: a tenth of the distance left plus a pixel,
// landing on the target when closer than that.
void GlideToward(float& value, float target, float dt);
// The same without the pixel: a tenth of the distance left, at least dt (turns, fades, scales).
void EaseToward(float& value, float target, float dt);

// The picture's image, unscaled, at its layer position moved by (dx, dy); nothing while unloaded.
void DrawPicture(render::Graphics* graphics, const SMGImg* picture, float dx = 0.0f, float dy = 0.0f);

// The base of every minigame field: the win group, the skip countdown, the permanent tutorial
// text, the picture layers a puzzle takes, the minigame mode and their saved state.
class QstFieldMinigame : public QstField
{
public:
    QstFieldMinigame(QstFieldHost* host, PsdItemSet* pictureSet, const std::wstring& messageKey);
    ~QstFieldMinigame() override;

    // The minigame of the element's type, or null for a plain close-up. Puzzle types not built yet
    // make the plain base (one log line per type).
    static QstFieldMinigame* Create(const QstXmlElement& element, QstFieldHost* host, PsdItemSet* pictureSet);

    void ButtonDepress(int id, int clickCount) override;
    using QstField::ButtonDepress;
    bool Parce(const QstXmlElement& element, SLoadLayers& layers) override;
    bool SaveToProfile(QstXmlElement& element) override;
    bool LoadFromProfile(const QstXmlElement& element) override;
    void LoadResources() override;
    void ReleaseResources() override;
    void Show() override;
    void SetMinigameMode(bool mode, bool wantSkip) override;
    bool IsMinigameMode() override { return m_isMinigameMode; }
    bool CheatWinMinigame() override;
    void Restart() override {}
    const std::wstring& GetMinigameMessage() override;
    void OnWinMinigame() override;
    bool DoIsMinigame() override { return true; }
    virtual bool SaveMinigameState(QstXmlElement& element);
    virtual bool LoadMinigameState(const QstXmlElement& element);
    virtual void SkipMinigame();

    // The picture layer of that name (after the mask when relative) taken for the puzzle; null
    // when there is none.
    SMGImg* AddImage(SLoadLayers& layers, const std::wstring& name, bool relative);
    // AddImage for each name; on the first one missing, one log line naming the field and the
    // layer, and false (the puzzle then builds nothing).
    bool AddRequiredImages(SLoadLayers& layers, const std::vector<std::wstring>& names,
                           std::vector<SMGImg*>& images);

    // A puzzle's effect, by its sound-table name.
    static void PlaySound(const wchar_t* name);
    // With CORVANE_MINIGAME_SEED set, rand() starts from it, so a scripted run knows the scramble.
    static void SeedScramble();

    bool m_isStarted = false;
    bool m_isTutor = false;
    std::wstring m_messageKey;
    bool m_isMinigameMode = true;
    bool m_isSkipped = false;
    bool m_isWon = false;
    std::wstring m_onWinGroup;
    std::list<SMGImg> m_images;
    float m_skipTime = 0.0f;
    // Seconds of the skip countdown already run, kept across releases and saved states.
    float m_skipElapsed = 0.0f;
    // A picture the puzzle needs is missing: it plays on an empty board that never wins.
    bool m_isBoardEmpty = false;
};

} // namespace Sexy
