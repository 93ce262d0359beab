/*
 * Builds the strings that describe an exchange's outcome and keeps no state between calls. The
 * status word and caption suffix come from the probe's own word when it has one, otherwise from
 * the reply class. The log and percentage texts are put together from values the caller passes in,
 * the decimal separator included. A separate test tells from a status word whether it stands for a
 * reply.
 */
#include "app/core/OutcomeText.h"

#include <algorithm>
#include <cmath>

namespace harrowmark::app {

using icmp::TReplyStatusTypes;

TOutcomeText OutcomeText(TReplyStatusTypes Type, std::int32_t RoundTrip)
{
    switch (Type) {
    case TReplyStatusTypes::rsEcho:
        return {"Echo", " (Echo " + std::to_string(RoundTrip) + "ms)"};
    case TReplyStatusTypes::rsError:
        return {"Error", " (Error)"};
    case TReplyStatusTypes::rsTimeOut:
        return {"TimeOut", " (TimeOut)"};
    case TReplyStatusTypes::rsErrorUnreachable:
        return {"Unreachable", " (Unreachable)"};
    case TReplyStatusTypes::rsErrorTTLExceeded:
        return {"TTLExceeded", " (TTLExceeded)"};
    default:
        // A class without a case above gets two empty strings, so an empty word marks it.
        return {};
    }
}

TOutcomeText OutcomeText(const icmp::TReplyStatus& Status, std::int32_t RoundTrip)
{
    if (Status.ProbeWord.empty()) return OutcomeText(Status.ReplyStatusType, RoundTrip);
    // Appended piece by piece: GCC 12 warns falsely on a sum that starts
    // with a literal.
    std::string suffix = " (";
    suffix += Status.ProbeWord;
    // Only an outcome that came back carries a time: "TcpOpen" with 12 gives " (TcpOpen 12ms)",
    // and a timeout with the same word gives " (TcpOpen)".
    if (Status.ReplyStatusType == TReplyStatusTypes::rsEcho) {
        suffix += ' ';
        suffix += std::to_string(RoundTrip);
        suffix += "ms";
    }
    suffix += ')';
    return {Status.ProbeWord, suffix};
}

bool IsReplyStatusWord(std::string_view Status)
{
    if (Status == "Echo" || Status == "TcpOpen" || Status == "UdpReply") return true;
    constexpr std::string_view Http = "Http";
    // The length is tested first so that Code has exactly three characters. Once all are digits,
    // comparing them as text orders them as numbers would: "Http302" is a reply, "Http404" is not.
    if (Status.size() != Http.size() + 3 || Status.substr(0, Http.size()) != Http) return false;
    const std::string_view Code = Status.substr(Http.size());
    return std::all_of(Code.begin(), Code.end(), [](char C) { return C >= '0' && C <= '9'; }) && Code < "400" &&
           Code >= "100";
}

std::string LogMemoLine(const std::string& Host, const std::string& StatusWord,
                        const icmp::TReplyStatus& Status, std::int32_t RoundTrip)
{
    return Host + ' ' + StatusWord + ' ' + Status.FromIpAddress + ' ' + Status.ToIpAddress + "  " +
           std::to_string(RoundTrip) + "  " + std::to_string(Status.BytesReceived);
}

std::string ErrorMemoText(std::string_view Message)
{
    std::string Text(Message);
    // A CR LF pair becomes two blanks; the length stays the same.
    std::replace(Text.begin(), Text.end(), '\n', ' ');
    std::replace(Text.begin(), Text.end(), '\r', ' ');
    return Text;
}

std::string LostPercentText(std::int32_t Lost, std::int32_t Sent, std::string_view DecimalSeparator)
{
    const double Percent = Sent > 0 ? static_cast<double>(Lost) / Sent * 100.0 : 0.0;
    // Hundredths rounded half away from zero, as the "0.00" pattern does;
    // printf would round an exact half to even (3.125 -> "3.12").
    const long long Hundredths = std::llround(Percent * 100.0);
    const long long Magnitude = Hundredths < 0 ? -Hundredths : Hundredths;
    std::string Fraction = std::to_string(Magnitude % 100);
    // 1 lost of 2000 is 5 hundredths, which must read "0.05%" and not "0.5%".
    if (Fraction.size() < 2) Fraction.insert(0, 1, '0');
    return (Hundredths < 0 ? "-" : "") + std::to_string(Magnitude / 100) + std::string(DecimalSeparator) +
           Fraction + "%";
}

}  // namespace harrowmark::app
