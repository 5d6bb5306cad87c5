// The text of a rich-text (RTF) licence, for a plain text box.
#pragma once

#include <string>
#include <string_view>

namespace fardel {

// True when the bytes begin with "{\rtf".
bool looksLikeRtf(std::string_view bytes);

// The readable text of an RTF document: control words are dropped, "\par" and
// "\line" become line breaks, "\tab" a tab, "\'hh" the byte hh, "\\", "\{"
// and "\}" their characters, "\~" a space; groups that hold no text (font and
// colour tables, style sheets, "\*" destinations, pictures) are skipped.
// Accepts any bytes (unbalanced braces, cut escapes) and never reads past
// the end; nesting deeper than 256 groups is read as flat text.
std::string rtfToText(std::string_view rtf);

}  // namespace fardel
