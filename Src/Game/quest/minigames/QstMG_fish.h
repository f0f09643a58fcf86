#pragma once

#include "Src/Game/quest/Layer/QstFieldMinigame.h"

#include <memory>
#include <vector>

namespace Sexy
{

struct QstMG_fishItem;

// Told when a card comes to rest open or closed.
class QstMG_fishItemListener
{
public:
    virtual void OnItemOpened(QstMG_fishItem* item) = 0;
    virtual void OnItemClosed(QstMG_fishItem* item) = 0;

protected:
    ~QstMG_fishItemListener() = default;
};

// One card: its face fades in while it opens.
struct QstMG_fishItem
{
    SMGImg* picture = nullptr;
    float openness = 0.0f;
    bool wantOpen = false;
    bool solved = false;
    QstMG_fishItem* partner = nullptr;
    QstMG_fishItemListener* listener = nullptr;
};

// Memory pairs: 15 pairs of face-down cards; two turned cards that belong together stay open.
class QstMG_fish : public QstFieldMinigame, public QstMG_fishItemListener
{
public:
    QstMG_fish(QstFieldHost* host, PsdItemSet* pictureSet, const std::wstring& messageKey);
    ~QstMG_fish() override;

    bool Parce(const QstXmlElement& element, SLoadLayers& layers) override;
    void Draw(render::Graphics* graphics) override;
    void Update(float dt) override;
    bool MouseDown(int x, int y, int button, int clickCount) override;
    void OnItemOpened(QstMG_fishItem* item) override;
    void OnItemClosed(QstMG_fishItem* item) override;

    static constexpr int kPairCount = 15;
    // Openness per second: a card turns in half a second.
    static constexpr float kTurnSpeed = 2.0f;

    std::vector<std::unique_ptr<QstMG_fishItem>> m_cards;
    std::vector<QstMG_fishItem*> m_open;
};

} // namespace Sexy
