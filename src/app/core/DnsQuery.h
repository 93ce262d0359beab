#pragma once
// The fixed question a UDP probe asks: a DNS query for the root's name
// servers (name ".", type NS, class IN) without recursion, which every name
// server answers at once from what it holds. Any response to it with the
// query's identifier is the answer, whatever its result code: the server
// answered. Coded field by field; pure.

#include "platform/net/Net.h"

#include <cstdint>
#include <string>

namespace harrowmark::app {

// The 17 bytes of the query with identifier Id.
std::string DnsQuery(std::uint16_t Id);

// Answer: a DNS response (at least a header, the response bit set, a
// standard query's opcode) with identifier Id; Stale: such a response to
// another identifier (a late answer); Garbage: anything else.
platform::TUdpDatagram JudgeDnsAnswer(const std::string& Datagram, std::uint16_t Id);

}  // namespace harrowmark::app
