/*
 * A board of chips to be flipped by dragging a path from tile to neighbouring tile, over two
 * layouts in turn. Parce places the tiles and loads the first layout; m_isBuilt holds the other
 * handlers back until that has succeeded. MouseDown flips a starting tile, MouseDrag extends the
 * path from m_current, and MouseUp over a tile starts the layout again. Update watches for a
 * layout with no unflipped chips left, moves on to the second and reports the win once both are
 * done.
 */
#include "Src/Game/quest/minigames/GateGame.h"

#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"

#include <algorithm>
#include <cwchar>

namespace Sexy
{

// clang-format off
const unsigned char GateGame::kFirstLayout[kTileCount] = {
    1, 1, 1, 1, 1, 0, 0, 0, 1, 1,
    1, 1, 1, 1, 1, 0, 0, 1, 1, 1,
    1, 1, 0, 0, 1, 1, 0, 1, 1, 1,
    1, 1, 0, 0, 0, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 0, 0, 0, 0, 0,
    1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
// Each entry is the starting state of the tile with the same index: 1 is a chip still to be
// flipped, 0 a cell that is neither drawn nor flipped. State 2, a flipped chip, arises only in
// play.
const unsigned char GateGame::kSecondLayout[kTileCount] = {
    0, 0, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 0, 0, 0, 0, 1, 1, 1,
    1, 0, 1, 1, 0, 0, 0, 1, 0, 0,
    1, 0, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 0, 0, 1,
    1, 1, 1, 1, 0, 0, 1, 1, 1, 1};
// clang-format on

void Tile::SetState(int next)
{
    // The sound belongs to the change into state 2, so setting a flipped tile to 2 again is
    // silent.
    if (next != state && next == 2)
        QstFieldMinigame::PlaySound(L"gate_flip");
    state = next;
}

GateGame::GateGame(QstScene* scene, PsdItemSet* pictureSet, const std::string& messageKey)
    : QstFieldMinigame(scene, pictureSet, base::StringToWString(messageKey, 1))
{
    m_isFrameShown = false;
}

GateGame::~GateGame() = default;

bool GateGame::Parce(const QstXmlElement& element, SLoadLayers& layers)
{
    // A field the base cannot read builds no board.
    if (!QstFieldMinigame::Parce(element, layers))
        return false;
    std::vector<std::wstring> names;
    for (int n = 1; n <= 6; ++n)
        names.push_back(L"mg_chip/chip_anim/0" + std::to_wstring(n));
    wchar_t name[32];
    for (int i = 0; i < kTileCount; ++i)
    {
        std::swprintf(name, 32, L"mg_chip/points/%02d", i + 1);
        names.push_back(name);
    }
    std::vector<SMGImg*> pictures;
    if (!AddRequiredImages(layers, names, pictures))
        return false;
    // The names were listed as six chips and then the points, hence the offset 6 + i below. The
    // first chip sets the cell size used for both placing and hit testing.
    std::copy_n(pictures.begin(), 6, m_chips);
    m_cellWidth = int(m_chips[0]->width);
    m_cellHeight = int(m_chips[0]->height);
    for (int i = 0; i < kTileCount; ++i)
    {
        const SMGImg* point = pictures[size_t(6 + i)];
        // Half a cell is taken off so that the chip is centred on the point's position: a point at
        // x 100 with 40 wide cells puts the tile at 80.
        m_tiles[i].x = point->x - float(m_cellWidth) * 0.5f;
        m_tiles[i].y = point->y - float(m_cellHeight) * 0.5f;
        m_tiles[i].flag = false;
    }
    LoadLayout(kFirstLayout);
    m_isBuilt = true;
    return true;
}

bool GateGame::IsHit(const Tile& tile, int x, int y) const
{
    const float px = float(x), py = float(y);
    // The edges are excluded, so a pointer exactly on the border between two touching cells hits
    // neither.
    return tile.x < px && px < tile.x + float(m_cellWidth) && tile.y < py && py < tile.y + float(m_cellHeight);
}

void GateGame::LoadLayout(const unsigned char (&layout)[kTileCount])
{
    for (int i = 0; i < kTileCount; ++i)
    {
        // The state is written directly rather than through SetState, so loading a layout makes no
        // flip sound.
        m_tiles[i].state = layout[i];
        m_tiles[i].flag = false;
    }
}

bool GateGame::IsComplete()
{
    // Only state 1 blocks completion. A true result also plays a sound, so this is not a free
    // query: callers must act on it at once, or the sound repeats on the next call.
    if (std::any_of(std::begin(m_tiles), std::end(m_tiles), [](const Tile& tile) { return tile.state == 1; }))
        return false;
    PlaySound(L"gate_complete");
    return true;
}

bool GateGame::MouseDown(int x, int y, int button, int clickCount)
{
    QstFieldMinigame::MouseDown(x, y, button, clickCount);
    if (!m_isBuilt)
        return false;
    for (Tile& tile : m_tiles)
        if (tile.state == 1 && IsHit(tile, x, y))
        {
            tile.SetState(2);
            m_current = &tile;
        }
    return false;
}

void GateGame::MouseDrag(int x, int y)
{
    if (!m_current)
        return;
    // The index comes from the pointer's place in m_tiles. With ten columns, index 19 is row 1,
    // column 9: it has no right neighbour, although 20 exists as the start of the next row, and
    // its candidates are 18, 9 and 29.
    const int index = int(m_current - m_tiles), row = index / kColumns, column = index % kColumns;
    Tile* open[4];
    int count = 0;
    const auto offer = [&](bool exists, int i) {
        // The exists test must come first, as i may lie outside the array. Four offers are made,
        // so open cannot overflow.
        if (exists && m_tiles[i].state == 1)
            open[count++] = &m_tiles[i];
    };
    offer(column > 0, index - 1);
    offer(column < kColumns - 1, index + 1);
    offer(row > 0, index - kColumns);
    offer(row < kRows - 1, index + kColumns);
    // Only unflipped neighbours of the current tile are tried, so a pointer that jumps over a cell
    // does not extend the path, and flipped tiles cannot be entered again.
    for (int k = 0; k < count; ++k)
        if (IsHit(*open[k], x, y))
        {
            m_current = open[k];
            open[k]->SetState(2);
        }
}

void GateGame::MouseUp(int x, int y, int button, int clickCount)
{
    QstFieldMinigame::MouseUp(x, y, button, clickCount);
    if (!m_isBuilt)
        return;
    for (const Tile& tile : m_tiles)
        if (IsHit(tile, x, y))
        {
            Restart();
            return;
        }
}

void GateGame::Restart()
{
    if (!m_isBuilt)
        return;
    PlaySound(L"gate_failed");
    // The stage reached picks the layout. Once both are done, neither is loaded and the board
    // stays as it is.
    if (!m_isFirstDone)
        LoadLayout(kFirstLayout);
    else if (!m_isSecondDone)
        LoadLayout(kSecondLayout);
}

void GateGame::Update(float dt)
{
    QstFieldMinigame::Update(dt);
    if (!m_isBuilt)
        return;
    // The done flags are tested before IsComplete, so its sound plays once per finished layout.
    // The else branch leaves the second layout to a later update, after it has been loaded.
    if (!m_isFirstDone && IsComplete())
    {
        m_isFirstDone = true;
        LoadLayout(kSecondLayout);
    }
    else if (!m_isSecondDone && IsComplete())
        m_isSecondDone = true;
    // m_isWonGate keeps the win from being reported again on each following update.
    if (!m_isWonGate && m_isFirstDone && m_isSecondDone)
    {
        m_isWonGate = true;
        PlaySound(L"win_gate");
        OnWinMinigame();
    }
}

void GateGame::Draw(render::Graphics* graphics)
{
    QstFieldMinigame::Draw(graphics);
    if (!m_isBuilt)
        return;
    for (const Tile& tile : m_tiles)
    {
        // Flipped tiles show the last chip picture and unflipped ones the first; state 0 draws
        // nothing.
        const SMGImg* chip = tile.state == 2 ? m_chips[5] : tile.state == 1 ? m_chips[0] : nullptr;
        if (chip && chip->texture)
            graphics->DrawImage(chip->texture).Translate2D(tile.x, tile.y);
    }
}

} // namespace Sexy
