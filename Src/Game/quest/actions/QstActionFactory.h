#pragma once

#include <span>
#include <string>

namespace Sexy
{

class QstActionData;

// Makes an unparsed description of one kind under the given name.
using QstActionDataMaker = QstActionData* (*)(const std::wstring& name);

// A new, unparsed description for the element name (compared exactly, case included), or null
// for a name outside the game's action names and the extra kinds. The caller parses it and hands
// it on to the registry.
QstActionData* CreateActionData(const std::string& tag, const std::wstring& name);

// The game's action element names, in the order the factory tries them.
std::span<const char* const> GetActionTagNames();

// Extra kinds by element name, consulted for names outside the game's action names (tools and
// tests bring their own kinds this way); a game name always makes the game's kind.
void RegisterActionKind(const std::string& tag, QstActionDataMaker maker);
void UnregisterActionKind(const std::string& tag);

} // namespace Sexy
