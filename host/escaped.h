// Messages that quote what a person gave.
#pragma once

#include <string>
#include <string_view>

namespace host {

// What a person gave (an option's value, a file name) as a message quotes
// it: control characters and bytes that are no UTF-8 written as \n, \t,
// \r or \xHH, so that the message stays one line of plain text and sends
// a terminal no escape sequence; past its first kilobyte, cut with "..."
// and the length given.
std::string Escaped(std::string_view text);

}  // namespace host
