#pragma once

namespace Sexy
{

// The walks through groups that follow references by name, and so may meet a cycle.
enum class EQstActionWalk
{
    kHitTest,
    kHintIds,
    kCreate,
};

// How deep the current walk of one kind is. Past the limit the walk is cut short: that level
// and every level still entered before the walk unwinds answer at once, so a cycle with several
// references per group ends as quickly as one with a single reference. Main thread only.
class QstActionWalkDepth
{
public:
    static constexpr int kMaxDepth = 32;

    explicit QstActionWalkDepth(EQstActionWalk kind);
    ~QstActionWalkDepth();
    QstActionWalkDepth(const QstActionWalkDepth&) = delete;
    QstActionWalkDepth& operator=(const QstActionWalkDepth&) = delete;

    bool IsCut() const;
    // True only on the level where the cut happened, which reports it.
    bool IsCutHere() const { return m_cutHere; }
    EQstActionWalk GetKind() const { return m_kind; }
    // The walk's name for the error line.
    const wchar_t* GetWhat() const;

private:
    EQstActionWalk m_kind;
    bool m_cutHere = false;
};

} // namespace Sexy
