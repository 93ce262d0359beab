#pragma once
// What an ICMP or ICMPv6 message type and code mean to the echo client: the
// outcome class and the text shown for it.

#include "icmp/ReplyStatus.h"

#include <cstdint>
#include <optional>
#include <string>

namespace harrowmark::icmp {

// The outcome class of an ICMP type; none for types the client does not know.
std::optional<TReplyStatusTypes> IcmpReplyStatusType(std::uint8_t Type);

// The text for an ICMP type and code; none when there is no entry. Pointer is
// the first byte of the second header word (used by parameter problems).
std::optional<std::string> IcmpMessageText(std::uint8_t Type, std::uint8_t Code, std::uint8_t Pointer);

// ICMPv6: 128, 129 echo; 1 to 4 the error classes; every other type rsError.
TReplyStatusTypes Icmp6ReplyStatusType(std::uint8_t Type);

// ICMPv6 text; Word is the second header word in host order (MTU or pointer).
std::optional<std::string> Icmp6MessageText(std::uint8_t Type, std::uint8_t Code, std::uint32_t Word);

}  // namespace harrowmark::icmp
