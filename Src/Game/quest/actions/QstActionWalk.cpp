/*
 * Counts how deeply walks of each kind are nested, through guard objects that add one when built
 * and take it back when destroyed, and marks a kind as cut once it passes kMaxDepth.
 */
#include "Src/Game/quest/actions/QstActionWalk.h"

namespace Sexy
{
namespace
{

struct SWalk
{
    int depth = 0;
    bool cut = false;
};

SWalk g_walks[3];

} // namespace

QstActionWalkDepth::QstActionWalkDepth(EQstActionWalk kind) : m_kind(kind)
{
    SWalk& walk = g_walks[int(kind)];
    ++walk.depth;
    // Only the guard that first goes too deep sets m_cutHere; deeper ones find the cut already
    // made.
    if (!walk.cut && walk.depth > kMaxDepth)
        walk.cut = m_cutHere = true;
}

QstActionWalkDepth::~QstActionWalkDepth()
{
    SWalk& walk = g_walks[int(m_kind)];
    // The cut lasts until the outermost guard of this kind is gone, so the whole walk unwinds
    // under it.
    if (--walk.depth == 0)
        walk.cut = false;
}

bool QstActionWalkDepth::IsCut() const
{
    return g_walks[int(m_kind)].cut;
}

const wchar_t* QstActionWalkDepth::GetWhat() const
{
    switch (m_kind)
    {
    case EQstActionWalk::kHitTest:
        return L"hit test";
    case EQstActionWalk::kHintIds:
        return L"hint-id question";
    case EQstActionWalk::kCreate:
        return L"start";
    }
    return L"";
}

} // namespace Sexy
