#pragma once
// The texts the controller makes of an outcome: status word and caption
// suffix, the log memo line, the error memo text and the lost percentage.

#include "icmp/Icmp.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace harrowmark::app {

inline constexpr const char* CaptionPrefix = "Harrowmark : ";

struct TOutcomeText {
    std::string StatusWord;     // "Echo", "TimeOut", ...; empty for classes without one
    std::string CaptionSuffix;  // " (Echo 23ms)", " (TimeOut)", ...; empty likewise
};

TOutcomeText OutcomeText(icmp::TReplyStatusTypes Type, std::int32_t RoundTrip);

// The texts of a whole outcome: a probe's own word where it names one (with
// the time when it came back, as an echo's), else those of its class.
TOutcomeText OutcomeText(const icmp::TReplyStatus& Status, std::int32_t RoundTrip);

// Whether a status word as the log table holds it is a reply: "Echo",
// "TcpOpen", "UdpReply", or "Http" and a status below 400.
bool IsReplyStatusWord(std::string_view Status);

// Host, status word, from and to address joined by single blanks, then the
// round-trip time and the byte count each after two blanks.
std::string LogMemoLine(const std::string& Host, const std::string& StatusWord,
                        const icmp::TReplyStatus& Status, std::int32_t RoundTrip);

// An error message on one line: every LF, then every CR, becomes a blank.
std::string ErrorMemoText(std::string_view Message);

// Lost / Sent x 100 with two decimals (halves rounded away from zero) and the
// user's decimal separator, then "%". No request sent yet reads as 0.
std::string LostPercentText(std::int32_t Lost, std::int32_t Sent, std::string_view DecimalSeparator);

}  // namespace harrowmark::app
