#include "app/core/DnsQuery.h"

namespace harrowmark::app {
namespace {

constexpr std::size_t HeaderSize = 12;
constexpr unsigned ResponseBit = 0x80;  // in the first flags byte
constexpr unsigned OpcodeMask = 0x78;   // likewise; 0 is a standard query

void PutWord(std::string& Bytes, std::uint16_t Value)
{
    Bytes += static_cast<char>(Value >> 8);
    Bytes += static_cast<char>(Value & 0xFF);
}

std::uint16_t Word(const std::string& Bytes, std::size_t At)
{
    return static_cast<std::uint16_t>((static_cast<unsigned char>(Bytes[At]) << 8) |
                                      static_cast<unsigned char>(Bytes[At + 1]));
}

}  // namespace

std::string DnsQuery(std::uint16_t Id)
{
    std::string Bytes;
    PutWord(Bytes, Id);
    PutWord(Bytes, 0x0000);  // a standard query, no recursion wanted
    PutWord(Bytes, 1);       // one question
    PutWord(Bytes, 0);       // no answers,
    PutWord(Bytes, 0);       // no authority records,
    PutWord(Bytes, 0);       // no additional records
    Bytes += '\0';           // the root's name: the empty label
    PutWord(Bytes, 2);       // type NS
    PutWord(Bytes, 1);       // class IN
    return Bytes;
}

platform::TUdpDatagram JudgeDnsAnswer(const std::string& Datagram, std::uint16_t Id)
{
    if (Datagram.size() < HeaderSize) return platform::TUdpDatagram::Garbage;
    const auto Flags = static_cast<unsigned char>(Datagram[2]);
    if (!(Flags & ResponseBit) || (Flags & OpcodeMask) != 0) return platform::TUdpDatagram::Garbage;
    return Word(Datagram, 0) == Id ? platform::TUdpDatagram::Answer : platform::TUdpDatagram::Stale;
}

}  // namespace harrowmark::app
