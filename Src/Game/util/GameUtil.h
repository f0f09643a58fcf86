#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Sexy
{

// Moves value by step toward target. True when the value is at the target after the call; a step
// exactly equal to the distance lands on the target but answers false (the next call answers true).
bool Approach(float& value, float step, float target);
bool Approach(double& value, double step, double target);

// Brings an angle in radians into [0, 2*pi); a NaN or infinite angle becomes 0.
void NormalizeAngle(float& angle);

// Numbers in game-data text, read as atoi, atof and sscanf("%X") read them (leading blanks, a sign,
// the longest numeric prefix, 0 when there is none), but defined for every text: an int past the
// int range saturates at its end, a float past the float range becomes an infinity of its sign.
int TextToInt(const char* text);
float TextToFloat(const char* text);
// Hexadecimal digits after blanks, a sign and an optional 0x; false (out untouched) when there are
// none. A magnitude past 32 bits saturates at 0xFFFFFFFF; a minus sign negates modulo 2^32.
bool TextToHex(const char* text, unsigned& out);

// Appends TextToInt of every non-empty item of a comma-separated list.
void ParseIntList(const std::string& text, std::vector<int>& list);

// The value as "%g" writes it, put in place of the format's first conversion with that conversion's
// width and alignment only ("item%d" with 12 gives "item12").
std::string Format(const std::string& format, float value);
std::string FormatInt(const std::string& format, int value);

// The value through the format as given, base and letter case included ("%08X": "00FF00FF").
std::string FormatColor(const std::string& format, int value);

// The entries of a small "name = value" table file (sounds.ini, scenes.ini), in file order: lines
// are cut at line feeds, every space and carriage return goes, empty lines and names that begin with
// '#' are skipped; the value is the text up to a second '=' (empty without any '='), trimmed.
void ForEachTableEntry(const std::string& text,
                       const std::function<void(const std::string& name, const std::string& value)>& entry);

// Seconds a text stays on screen: 0.1 per UTF-16 unit, plus 0.1.
float GetTextShowTime(const std::wstring& text);

} // namespace Sexy
