#include "Src/Game/quest/QstPoolData.h"

namespace Sexy
{

// The inventory panel's drawing and pointer handling. The panel is not drawn yet: these keep the
// pool out of the way, so a board that routes to it sees no press taken.

bool QstPoolData::IsPointInside(int /*x*/, int /*y*/)
{
    return false;
}

void QstPoolData::OnMouseMove(int /*x*/, int /*y*/) {}

void QstPoolData::OnMouseDrag(int /*x*/, int /*y*/) {}

void QstPoolData::OnMouseLeave() {}

bool QstPoolData::OnMouseDown(int /*x*/, int /*y*/, int /*a*/, int /*b*/)
{
    return false;
}

void QstPoolData::OnMouseUp(int /*x*/, int /*y*/, int /*a*/, int /*b*/) {}

void QstPoolData::Draw(render::Graphics* /*graphics*/) {}

void QstPoolData::DrawDrag(render::Graphics* /*graphics*/) {}

} // namespace Sexy
