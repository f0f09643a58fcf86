#pragma once

namespace Sexy
{

struct TutorialRecord;

// The speech box of one tutorial step with its skip tick box.
class TutorialBox
{
public:
    explicit TutorialBox(const TutorialRecord* step);
    // Ticked: ends every tutorial.
    virtual ~TutorialBox();
    TutorialBox(const TutorialBox&) = delete;
    TutorialBox& operator=(const TutorialBox&) = delete;

    const TutorialRecord* GetStep() const { return m_step; }
    bool IsSkip() const { return m_skip; }
    void SetSkip(bool skip) { m_skip = skip; }
    // Takes the box off the screen and forgets the tick, so deleting it afterwards ends nothing.
    void Withdraw();

private:
    const TutorialRecord* m_step;
    bool m_skip = false;
};

} // namespace Sexy
