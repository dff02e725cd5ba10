#pragma once

#include <string>
#include <string_view>

namespace corvessa {

/// Text from outside (a file name, an identifier) made safe to write inside one line on a
/// terminal or in a text copy: printable characters as they are, a backslash doubled, C0
/// controls, DEL and bytes that are no UTF-8 as "\xHH", other controls, line and paragraph
/// separators and invisible formatting characters as "\uHHHH" or "\UHHHHHHHH".
std::string terminalSafeText(std::string_view utf8);

} // namespace corvessa
