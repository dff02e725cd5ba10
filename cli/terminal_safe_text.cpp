/*
 * Walks UTF-8 text one character at a time and rebuilds it with invalid bytes, controls and
 * invisible characters replaced by hexadecimal escapes, so the result prints as visible text on a
 * single line.
 */
#include "cli/terminal_safe_text.h"

#include "decoder/utf8.h"

namespace corvessa {

namespace {

// Emits the lowest `digits` hex digits of value, most significant first: 0x1B with 2 digits gives
// "1B", 0x200B with 4 gives "200B".
void appendHex(std::string &text, std::string_view prefix, char32_t value, int digits)
{
    static constexpr std::string_view Digits = "0123456789ABCDEF";
    text += prefix;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        text += Digits[(value >> shift) & 0xFU];
}

// Characters that draw nothing or move the cursor: controls, invisible formatting characters,
// line and paragraph separators, bidirectional overrides, tags and noncharacters.
bool isInvisible(char32_t cp)
{
    // The mask test catches the last two code points of every plane, e.g. 0x1FFFE & 0xFFFE equals
    // 0xFFFE.
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD || cp == 0x61C || cp == 0x180E ||
           (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
           (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFB) ||
           (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFEU) == 0xFFFEU ||
           (cp >= 0xE0000 && cp <= 0xE007F);
}

} // namespace

std::string terminalSafeText(std::string_view utf8)
{
    std::string safe;
    while (!utf8.empty()) {
        char32_t cp = 0;
        const std::size_t length = decodeUtf8(utf8, cp);
        // A byte that starts no valid character is escaped alone, and decoding resumes at the next
        // byte.
        if (length == 0) {
            appendHex(safe, "\\x", static_cast<unsigned char>(utf8[0]), 2);
            utf8.remove_prefix(1);
            continue;
        }
        if (cp == '\\')
            safe += "\\\\";
        else if (cp < 0x20 || cp == 0x7F)
            appendHex(safe, "\\x", cp, 2);
        else if (isInvisible(cp))
            appendHex(safe, cp > 0xFFFF ? "\\U" : "\\u", cp, cp > 0xFFFF ? 8 : 4);
        else
            safe += utf8.substr(0, length);
        utf8.remove_prefix(length);
    }
    return safe;
}

} // namespace corvessa
