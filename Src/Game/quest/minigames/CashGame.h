#pragma once

#include "Src/Game/quest/Layer/QstFieldMinigame.h"

#include <string>
#include <vector>

namespace Sexy
{

// One digit button of the register.
struct RegisterButton
{
    int grabX = 0;
    int grabY = 0;
    int digit = -1;
    int x = 0;
    int y = 0;
    SMGImg* picture = nullptr;

    RegisterButton() = default;
    RegisterButton(int digit, SMGImg* picture);
};

// One sum lamp; lit while its line adds up to its target.
struct RegisterSum
{
    SMGImg* picture = nullptr;
    bool lit = false;
};

struct RegisterRect
{
    int x = 0;
    int y = 0;
    int width = -1;
    int height = -1;

    bool Contains(int px, int py) const { return px > x && px < x + width && py > y && py < y + height; }
};

class CashGame;

} // namespace Sexy

namespace cash
{

// The register's board handling.
class RegisterState
{
public:
    explicit RegisterState(Sexy::CashGame* owner) : m_owner(owner) {}
    virtual ~RegisterState() = default;
    virtual void Draw(render::Graphics* graphics) = 0;
    virtual void MouseDown(int x, int y, int button, int clickCount) = 0;
    virtual void MouseUp(int x, int y, int button, int clickCount) = 0;
    virtual void MouseDrag(int x, int y) = 0;

protected:
    Sexy::CashGame* m_owner;
};

// Pick a button, drag it, drop it on a slot to trade the two buttons.
class SolutionState : public RegisterState
{
public:
    using RegisterState::RegisterState;
    void Draw(render::Graphics* graphics) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;

    bool IsHolding() const { return m_row != -1 && m_column != -1; }

    int m_row = -1;
    int m_column = -1;
};

} // namespace cash

namespace Sexy
{

// The cash register: nine digit buttons in a 3 x 3 grid, swapped by dragging until the columns
// sum to 15, 16, 14 and the rows to 16, 15, 14.
class CashGame : public QstFieldMinigame
{
public:
    // The message key comes as the scene file's UTF-8 text.
    CashGame(QstFieldHost* host, PsdItemSet* pictureSet, const std::string& messageKey);
    ~CashGame() override;
    CashGame(const CashGame&) = delete;
    CashGame& operator=(const CashGame&) = delete;

    bool Parce(const QstXmlElement& element, SLoadLayers& layers) override;
    void Draw(render::Graphics* graphics) override;
    void MouseDrag(int x, int y) override;
    bool MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;

    static constexpr int kSize = 3;
    // Column 0 to 2, then row 0 to 2: the lamps' order.
    static constexpr int kTargets[6] = {15, 16, 14, 16, 15, 14};

    // The digits of the line of that lamp add up to its target.
    bool LineHolds(int lamp) const;
    bool IsSolved() const;
    RegisterButton& Slot(int row, int column) { return m_grid[row * kSize + column]; }
    const RegisterButton& Slot(int row, int column) const { return m_grid[row * kSize + column]; }

    bool m_won = false;
    std::vector<RegisterButton> m_buttons;
    RegisterButton m_grid[kSize * kSize];
    RegisterRect m_slots[kSize * kSize];
    RegisterSum m_sums[6];
    cash::SolutionState* m_state = nullptr;
    int* m_stateCount = nullptr;
};

} // namespace Sexy
