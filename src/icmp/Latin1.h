#pragma once
// ISO-8859-1 text on the wire, UTF-8 text everywhere else.

#include <string>
#include <string_view>

namespace harrowmark::icmp {

// One byte per character; characters above U+00FF and malformed sequences become '?'.
std::string Latin1FromUtf8(std::string_view Text);

std::string Utf8FromLatin1(std::string_view Bytes);

}  // namespace harrowmark::icmp
