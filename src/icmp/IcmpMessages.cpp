/*
 * Turns the type and code of an ICMP or ICMPv6 message into an outcome class and a readable text.
 * The class comes from a switch on the type alone, the text from a linear search of a constant
 * table by type and code, so a message can have a class and still no text. The two protocols
 * number their messages differently (type 3 is unreachable in one and time exceeded in the other),
 * which is why each has its own switch and table. Nothing here keeps state between calls.
 */
#include "icmp/IcmpMessages.h"

#include <span>

namespace harrowmark::icmp {
namespace {

using enum TReplyStatusTypes;

// Lies outside the 0 to 255 of a code byte, so it cannot be mistaken for a real code.
constexpr int AnyCode = -1;

struct TMessageEntry {
    std::uint8_t Type;
    // An int rather than a byte, so that it can hold AnyCode as well as 0 to 255.
    int Code;
    const char* Text;
};

// %d in a text stands for the pointer (or, for ICMPv6, the second word).
constexpr TMessageEntry IcmpMessages[] = {
    {0, AnyCode, "Echo"},
    {8, AnyCode, "Echo"},
    {3, 0, "net unreachable;"},
    {3, 1, "host unreachable;"},
    {3, 2, "protocol unreachable;"},
    {3, 3, "port unreachable;"},
    {3, 4, "Fragmentation Needed and Don't Fragment was Set"},
    {3, 5, "Source Route Failed"},
    {3, 6, "Destination Network Unknown"},
    {3, 7, "Destination Host Unknown"},
    {3, 8, "Source Host Isolated"},
    {3, 9, "Communication with Destination Network is Administratively Prohibited"},
    {3, 10, "Communication with Destination Host is Administratively Prohibited"},
    {3, 11, "Destination Network Unreachable for Type of Service"},
    {3, 12, "Destination Host Unreachable for Type of Service"},
    {3, 13, "Communication Administratively Prohibited"},
    {3, 14, "Host Precedence Violation"},
    {3, 15, "Precedence cutoff in effect"},
    {4, AnyCode, "Source Quench Message"},
    {5, 0, "Redirect datagrams for the Network."},
    {5, 1, "Redirect datagrams for the Host."},
    {5, 2, "Redirect datagrams for the Type of Service and Network."},
    {5, 3, "Redirect datagrams for the Type of Service and Host."},
    {11, 0, "time to live exceeded in transit"},
    {11, 1, "fragment reassembly time exceeded."},
    {12, AnyCode, "Parameter Problem (offset %d)"},
    {13, AnyCode, "Timestamp"},
    {14, AnyCode, "Timestamp"},
    {15, AnyCode, "Information Request"},
    {16, AnyCode, "Information Reply"},
    {17, AnyCode, "Address Mask Request"},
    {18, AnyCode, "Address Mask Request"},
    {30, 0, "Outbound Packet successfully forwarded"},
    {30, 1, "No route for Outbound Packet; packet discarded"},
    {31, 0, "Unknown or unspecified conversion error"},
    {31, 1, "Don't convert option present"},
    {31, 2, "Unknown mandatory option present"},
    {31, 3, "Known unsupported option present"},
    {31, 4, "Unsupported transport protocol"},
    {31, 5, "Overall length exceeded"},
    {31, 6, "IP header length exceeded"},
    {31, 7, "Transport protocol > 255"},
    {31, 8, "Port conversion out of range"},
    {31, 9, "Transport header length exceeded"},
    {31, 10, "32 Bit Rollover missing and ACK set"},
    {31, 11, "Unknown mandatory transport option present"},
    {32, AnyCode, "Mobile Host Redirect"},
    {33, AnyCode, "IPv6 Where-Are-You"},
    {34, AnyCode, "IPv6 I-Am-Here"},
    {35, AnyCode, "Mobile Registration Request"},
    {36, AnyCode, "Mobile Registration Reply"},
    {39, AnyCode, "SKIP"},
    {40, 0, "Bad SPI"},
    {40, 1, "Authentication Failed"},
    {40, 2, "Decompression Failed"},
    {40, 3, "Decryption Failed"},
    {40, 4, "Need Authentication"},
    {40, 5, "Need Authorization"},
};

// Types missing here get no text, though Icmp6ReplyStatusType still gives them rsError.
constexpr TMessageEntry Icmp6Messages[] = {
    {1, 0, "no route to destination"},
    {1, 1, "Communication Administratively Prohibited"},
    {1, 2, "beyond scope of source address"},
    {1, 3, "host unreachable;"},
    {1, 4, "protocol unreachable;"},
    {1, 5, "source address failed ingress/egress policy"},
    {1, 6, "reject route to destination"},
    {2, AnyCode, "Packet Too Big (MTU = %d)"},
    {3, 0, "hop limit exceeded in transit"},
    {3, 1, "fragment reassembly time exceeded."},
    {4, 0, "erroneous header field encountered (offset %d)"},
    {4, 1, "unrecognized Next Header type encountered (offset %d)"},
    {4, 2, "unrecognized IPv6 option encountered (offset %d)"},
    {128, AnyCode, "Echo"},
    {129, AnyCode, "Echo"},
};

// The first matching row wins, so an AnyCode row placed before rows with specific codes of the
// same type would hide them. Number is a long long so that a full 32-bit ICMPv6 word prints
// unsigned and uncut.
std::optional<std::string> LookUp(std::span<const TMessageEntry> Table, std::uint8_t Type,
                                  std::uint8_t Code, long long Number)
{
    for (const auto& entry : Table) {
        if (entry.Type == Type && (entry.Code == AnyCode || entry.Code == Code)) {
            std::string text = entry.Text;
            // Only the first %d is replaced, and texts without one ignore Number; callers can
            // therefore pass the pointer or word for every type.
            if (const auto at = text.find("%d"); at != std::string::npos) {
                text.replace(at, 2, std::to_string(Number));
            }
            return text;
        }
    }
    return std::nullopt;
}

}  // namespace

// Works on the type only: type 3 with code 16 is still rsErrorUnreachable, while IcmpMessageText
// finds no row for it. A type added here needs its rows in IcmpMessages too, or it will have a
// class but no text.
std::optional<TReplyStatusTypes> IcmpReplyStatusType(std::uint8_t Type)
{
    switch (Type) {
    case 0:
    // Request and reply share a class, so rsEcho alone does not show that a reply arrived.
    case 8: return rsEcho;
    case 3: return rsErrorUnreachable;
    case 4: return rsSourceQuench;
    case 5: return rsRedirect;
    case 11: return rsErrorTTLExceeded;
    case 12: return rsErrorParameter;
    case 13:
    case 14: return rsTimeStamp;
    case 15:
    case 16: return rsInfoRequest;
    case 17:
    case 18: return rsAddressMaskRequest;
    case 30: return rsTraceRoute;
    case 31: return rsErrorDatagramConversion;
    case 32: return rsMobileHostRedir;
    case 33: return rsIPv6WhereAreYou;
    case 34: return rsIPv6IAmHere;
    case 35:
    case 36: return rsMobileHostReg;
    case 39: return rsSKIP;
    case 40: return rsErrorSecurityFailure;
    default: return std::nullopt;
    }
}

// Type 12 with Pointer 20 gives "Parameter Problem (offset 20)", whatever the code.
std::optional<std::string> IcmpMessageText(std::uint8_t Type, std::uint8_t Code, std::uint8_t Pointer)
{
    return LookUp(IcmpMessages, Type, Code, Pointer);
}

// Unlike the IPv4 function this has no empty result, so a caller cannot tell an unknown type from
// the class alone.
TReplyStatusTypes Icmp6ReplyStatusType(std::uint8_t Type)
{
    switch (Type) {
    case 128:
    case 129: return rsEcho;
    case 1: return rsErrorUnreachable;
    case 2: return rsErrorPacketTooBig;
    case 3: return rsErrorTTLExceeded;
    case 4: return rsErrorParameter;
    default: return rsError;
    }
}

// Word has to be in host order because it is printed as a number: an MTU of 1280 would read 327680
// with its four bytes reversed.
std::optional<std::string> Icmp6MessageText(std::uint8_t Type, std::uint8_t Code, std::uint32_t Word)
{
    return LookUp(Icmp6Messages, Type, Code, Word);
}

}  // namespace harrowmark::icmp
