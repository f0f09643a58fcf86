#pragma once

#include <string>

namespace Sexy
{

class QstScene;

// A developer's text summary of a loaded scene, one line per thing, in a stable order: the
// picture layers with their drawing order, items with their states, each state's layers (place,
// drawing order, flags, kind) and uses, fields with their layers and name flags, lists, dialogues,
// the scene's event groups and every registered action.
std::string DescribeScene(QstScene& scene);

} // namespace Sexy
