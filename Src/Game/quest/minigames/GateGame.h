#pragma once

#include "Src/Game/quest/Layer/QstFieldMinigame.h"

#include <string>

namespace Sexy
{

// One place of the gate board: no chip (0), a chip not turned yet (1) or a turned one (2).
struct Tile
{
    float x = 0.0f;
    float y = 0.0f;
    int state = 0;
    bool flag = false;

    void SetState(int next);
};

// The gate chips: one stroke through orthogonal neighbours turns every chip of a board; two boards
// in a row win.
class GateGame : public QstFieldMinigame
{
public:
    // The scene file's key, UTF-8.
    GateGame(QstScene* scene, PsdItemSet* pictureSet, const std::string& messageKey);
    ~GateGame() override;

    bool Parce(const QstXmlElement& element, SLoadLayers& layers) override;
    void Draw(render::Graphics* graphics) override;
    void Update(float dt) override;
    void MouseDrag(int x, int y) override;
    bool MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void Restart() override;

    static constexpr int kColumns = 10;
    static constexpr int kRows = 6;
    static constexpr int kTileCount = kColumns * kRows;
    static const unsigned char kFirstLayout[kTileCount];
    static const unsigned char kSecondLayout[kTileCount];

    bool IsHit(const Tile& tile, int x, int y) const;
    void LoadLayout(const unsigned char (&layout)[kTileCount]);
    // No chip left to turn; says so with its sound.
    bool IsComplete();

    Tile m_tiles[kTileCount];
    SMGImg* m_chips[6] = {};
    Tile* m_current = nullptr;
    bool m_isWonGate = false;
    bool m_isFirstDone = false;
    bool m_isSecondDone = false;
    // The chip size of this board: another loaded scene may use chips of another size.
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    // False while the board lacks its pictures: it then plays on empty and never wins.
    bool m_isBuilt = false;
};

} // namespace Sexy
