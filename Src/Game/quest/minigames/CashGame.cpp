/*
 * A puzzle of nine digit buttons that are swapped until three columns and three rows reach their
 * sums. Parce must succeed first: it loads the pictures, records the fixed slot rectangles and
 * deals the buttons into the grid. Mouse events and drawing then pass to the SolutionState, which
 * works directly on the game's grid, slots and lamps. After a release the game checks the sums and
 * reports the win once.
 */
#include "Src/Game/quest/minigames/CashGame.h"

#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"

#include <cstdio>

namespace Sexy
{

namespace
{

// Same order as kTargets, columns first and then rows, because one lamp index is used for both
// arrays.
constexpr const wchar_t* kLampNames[6] = {L"sums/15_v_act", L"sums/16_v_act", L"sums/14_v_act",
                                          L"sums/16_h_act", L"sums/15_h_act", L"sums/14_h_act"};
// The button that starts in each slot, row by row.
constexpr int kStartDigits[9] = {2, 8, 3, 1, 4, 5, 6, 9, 7};

void DrawButton(render::Graphics* graphics, const RegisterButton& button)
{
    // The button's own position is used, not the picture's, so a dragged or swapped button appears
    // where it now lies.
    if (button.picture && button.picture->texture)
        graphics->DrawImage(button.picture->texture.get()).Translate2D(float(button.x), float(button.y));
}

} // namespace

// image must not be null. Its position is cut to whole pixels, the unit of the mouse coordinates.
RegisterButton::RegisterButton(int digitValue, SMGImg* image)
    : digit(digitValue), x(int(image->x)), y(int(image->y)), picture(image)
{
}

CashGame::CashGame(QstFieldHost* host, PsdItemSet* pictureSet, const std::string& messageKey)
    : QstFieldMinigame(host, pictureSet, base::StringToWString(messageKey, 1)),
      m_state(new cash::SolutionState(this)), m_stateCount(new int(1))
{
}

CashGame::~CashGame()
{
    if (--*m_stateCount == 0)
    {
        delete m_stateCount;
        delete m_state;
    }
}

bool CashGame::Parce(const QstXmlElement& element, SLoadLayers& layers)
{
    if (!QstFieldMinigame::Parce(element, layers))
        return false;
    std::vector<std::wstring> names;
    for (int n = 1; n <= 9; ++n)
    {
        wchar_t name[16];
        std::swprintf(name, 16, L"button/%02d", n);
        names.push_back(name);
    }
    // A button's slot is where its picture lies: without all nine the register is not built.
    std::vector<SMGImg*> pictures;
    if (!AddRequiredImages(layers, names, pictures))
        return false;
    for (int n = 1; n <= 9; ++n)
        m_buttons.emplace_back(n, pictures[size_t(n - 1)]);
    // Unlike the buttons, a missing lamp picture does not fail the read, which is why drawing
    // tests for null. Lamps start dark and are first worked out when a held button is released.
    for (int lamp = 0; lamp < 6; ++lamp)
        m_sums[lamp] = {AddImage(layers, kLampNames[lamp], true), false};
    for (int slot = 0; slot < kSize * kSize; ++slot)
    {
        // Digit d sits at index d - 1, so slot 0, which starts with digit 2, copies m_buttons[1].
        // The slot rectangle is taken from that same picture and does not move with later swaps.
        m_grid[slot] = m_buttons[size_t(kStartDigits[slot] - 1)];
        const SMGImg* picture = m_grid[slot].picture;
        m_slots[slot] = {int(picture->x), int(picture->y), int(picture->width), int(picture->height)};
    }
    return true;
}

bool CashGame::LineHolds(int lamp) const
{
    int sum = 0;
    // Lamps 0 to 2 add down a column, lamps 3 to 5 along row lamp - 3. In the starting layout lamp
    // 0 adds 2 + 1 + 6 = 9 against a target of 15, so it does not hold.
    for (int i = 0; i < kSize; ++i)
        sum += lamp < kSize ? Slot(i, lamp).digit : Slot(lamp - kSize, i).digit;
    return sum == kTargets[lamp];
}

bool CashGame::IsSolved() const
{
    // An empty register (not built) is never solved.
    if (m_grid[0].digit == -1)
        return false;
    for (int lamp = 0; lamp < 6; ++lamp)
        if (!LineHolds(lamp))
            return false;
    return true;
}

void CashGame::Draw(render::Graphics* graphics)
{
    QstFieldMinigame::Draw(graphics);
    m_state->Draw(graphics);
}

void CashGame::MouseDrag(int x, int y)
{
    m_state->MouseDrag(x, y);
}

bool CashGame::MouseDown(int x, int y, int button, int clickCount)
{
    QstFieldMinigame::MouseDown(x, y, button, clickCount);
    m_state->MouseDown(x, y, button, clickCount);
    return true;
}

void CashGame::MouseUp(int x, int y, int button, int clickCount)
{
    QstFieldMinigame::MouseUp(x, y, button, clickCount);
    // The drop must be handled before IsSolved, which reads the grid as the swap left it. m_won
    // keeps later releases from reporting the win again.
    m_state->MouseUp(x, y, button, clickCount);
    if (m_won || !IsSolved())
        return;
    m_won = true;
    PlaySound(L"win_kassa");
    OnWinMinigame();
}

} // namespace Sexy

namespace cash
{

void SolutionState::Draw(render::Graphics* graphics)
{
    Sexy::CashGame& game = *m_owner;
    // The held button is left out here and drawn last, so that it passes over the other buttons
    // and the lamps. With nothing held, the index -1 matches no cell and all nine are drawn.
    for (int row = 0; row < Sexy::CashGame::kSize; ++row)
        for (int column = 0; column < Sexy::CashGame::kSize; ++column)
            if (row != m_row || column != m_column)
                Sexy::DrawButton(graphics, game.Slot(row, column));
    for (const Sexy::RegisterSum& lamp : game.m_sums)
        if (lamp.lit && lamp.picture && lamp.picture->texture)
            graphics->DrawImage(lamp.picture->texture.get()).Translate2D(lamp.picture->x, lamp.picture->y);
    if (IsHolding())
        Sexy::DrawButton(graphics, game.Slot(m_row, m_column));
}

void SolutionState::MouseDown(int x, int y, int, int)
{
    Sexy::CashGame& game = *m_owner;
    for (int row = 0; row < Sexy::CashGame::kSize; ++row)
        for (int column = 0; column < Sexy::CashGame::kSize; ++column)
        {
            Sexy::RegisterButton& button = game.Slot(row, column);
            // The offset from the button's corner keeps it from jumping to the pointer: grabbed at
            // x 110 with its corner at 100, it gets grabX 10, and a drag to 150 puts the corner at
            // 140.
            button.grabX = x - button.x;
            button.grabY = y - button.y;
            const render::Image* image = button.picture ? button.picture->texture.get() : nullptr;
            if (image && x > button.x && x < button.x + image->GetWidth() && y > button.y &&
                y < button.y + image->GetHeight())
            {
                m_row = row;
                m_column = column;
                break;
            }
        }
}

void SolutionState::MouseDrag(int x, int y)
{
    if (!IsHolding())
        return;
    Sexy::RegisterButton& button = m_owner->Slot(m_row, m_column);
    button.x = x - button.grabX;
    button.y = y - button.grabY;
}

void SolutionState::MouseUp(int x, int y, int, int)
{
    if (!IsHolding())
        return;
    Sexy::CashGame& game = *m_owner;
    for (int slot = 0; slot < Sexy::CashGame::kSize * Sexy::CashGame::kSize && IsHolding(); ++slot)
    {
        // own must be worked out while m_row and m_column are still set, since a drop clears them.
        const int own = m_row * Sexy::CashGame::kSize + m_column;
        Sexy::RegisterButton& held = game.m_grid[own];
        // The pointer decides the target slot, not the position of the dragged picture.
        if (game.m_slots[slot].Contains(x, y))
        {
            Sexy::RegisterButton& other = game.m_grid[slot];
            // Positions are exchanged before the buttons, because the swap carries them along with
            // digit and picture. Moving digit 2 from slot 0 onto digit 4 in slot 4 leaves 4 in
            // slot 0 and 2 in slot 4, each at its new slot's corner. On its own slot, the button
            // simply returns to place.
            held.x = game.m_slots[slot].x;
            held.y = game.m_slots[slot].y;
            other.x = game.m_slots[own].x;
            other.y = game.m_slots[own].y;
            std::swap(held, other);
            m_row = m_column = -1;
            Sexy::QstFieldMinigame::PlaySound(L"click_button");
        }
        else
        {
            held.x = game.m_slots[own].x;
            held.y = game.m_slots[own].y;
        }
    }
    for (int lamp = 0; lamp < 6; ++lamp)
    {
        // A single swap can change up to four lines, two rows and two columns, so the lamps are
        // all worked out again.
        game.m_sums[lamp].lit = game.LineHolds(lamp);
        Sexy::QstFieldMinigame::PlaySound(L"summa");
    }
}

} // namespace cash
