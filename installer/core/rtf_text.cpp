/*
 * Extracts plain text from RTF in one left-to-right scan. A stack holds, for each open group,
 * whether its text is skipped. A new group inherits its parent's flag and is marked skipped when
 * it opens with \* or with one of the listed destination words. Literal characters, escaped braces
 * and backslashes, \~, \'hh hex escapes, \par, \line and \tab produce output; other control words
 * produce none.
 */
#include "rtf_text.h"

#include <array>
#include <vector>

namespace fardel {
namespace {

// Destinations whose group holds no text of the document.
constexpr std::array<std::string_view, 12> kSkippedGroups = {
    "fonttbl", "colortbl",  "stylesheet",        "info",    "pict",      "header",
    "footer",  "listtable", "listoverridetable", "rsidtbl", "generator", "xmlnstbl"};

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool looksLikeRtf(std::string_view bytes)
{
    return bytes.starts_with("{\\rtf");
}

std::string rtfToText(std::string_view rtf)
{
    std::string out;
    // One entry per open group: whether its text is skipped.
    std::vector<bool> skipped{false};
    // Past 256 open groups no entry is pushed, which bounds the stack.
    constexpr std::size_t kMaxDepth = 256;
    // Lets \* and destination words act only as the first token of a group.
    bool groupStart = false;  // the previous token opened a group
    std::size_t i = 0;
    auto emit = [&](char c) {
        if (!skipped.back()) out += c;
    };
    while (i < rtf.size()) {
        const char c = rtf[i];
        if (c == '{') {
            if (skipped.size() < kMaxDepth) skipped.push_back(skipped.back());
            groupStart = true;
            ++i;
            continue;
        }
        if (c == '}') {
            // The bottom entry is never popped, so a stray '}' cannot empty the stack.
            if (skipped.size() > 1) skipped.pop_back();
            groupStart = false;
            ++i;
            continue;
        }
        if (c == '\r' || c == '\n') {
            ++i;  // line ends in RTF source carry no text
            continue;
        }
        if (c != '\\') {
            emit(c);
            groupStart = false;
            ++i;
            continue;
        }
        // A control sequence.
        if (++i >= rtf.size()) break;
        const char s = rtf[i];
        if (!isLetter(s)) {
            ++i;
            if (s == '\\' || s == '{' || s == '}') {
                emit(s);
            } else if (s == '~') {
                emit(' ');
            } else if (s == '*') {
                // \* marks the group only right after its '{', as in {\*\generator ...}.
                if (groupStart) skipped.back() = true;
            } else if (s == '\'') {
                // Two hex digits give one byte: \'41 emits 'A' and advances past both digits.
                const int hi = i < rtf.size() ? hexValue(rtf[i]) : -1;
                const int lo = i + 1 < rtf.size() ? hexValue(rtf[i + 1]) : -1;
                if (hi >= 0 && lo >= 0) emit(static_cast<char>(hi * 16 + lo));
                i += hi < 0 ? 0 : lo < 0 ? 1 : 2;  // a cut escape drops its digits
            } else if (s == '\r' || s == '\n') {
                // A backslash before a raw line end is a line break.
                emit('\n');
            }
            groupStart = false;
            continue;
        }
        const std::size_t wordBegin = i;
        while (i < rtf.size() && isLetter(rtf[i])) ++i;
        const std::string_view word = rtf.substr(wordBegin, i - wordBegin);
        // A numeric parameter, optionally led by '-', is skipped, so \fs24 gives the word "fs".
        if (i < rtf.size() && (rtf[i] == '-' || (rtf[i] >= '0' && rtf[i] <= '9'))) {
            ++i;
            while (i < rtf.size() && rtf[i] >= '0' && rtf[i] <= '9') ++i;
        }
        if (i < rtf.size() && rtf[i] == ' ') ++i;  // the delimiter belongs to the word
        if (word == "par" || word == "line") {
            emit('\n');
        } else if (word == "tab") {
            emit('\t');
        } else if (groupStart) {
            for (std::string_view skip : kSkippedGroups) {
                if (word == skip) skipped.back() = true;
            }
        }
        groupStart = false;
    }
    return out;
}

}  // namespace fardel
