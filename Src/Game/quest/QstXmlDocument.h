#pragma once

#include <string>

class TiXmlDocument;

namespace Sexy
{

// The deepest element nesting a quest document may have. TinyXML parses (and frees) elements
// recursively, so a damaged file nesting thousands deep would exhaust the stack.
constexpr int kMaxQuestXmlDepth = 256;

// Parses quest XML text (scene files, scene states) into the document. False with a diagnostic text:
// TinyXML's description with row and column, or the nesting limit.
bool ParseQuestXml(TiXmlDocument& document, const std::string& text, std::string& error);

// The deepest element nesting of the text, counted without parsing it (comments, declarations,
// CDATA and quoted attribute values skipped). Stops counting once past limit.
int QuestXmlDepth(const std::string& text, int limit);

// The document as quest state text: four-space indent, "\n" line breaks, no declaration added.
std::string PrintQuestXml(const TiXmlDocument& document);

} // namespace Sexy
