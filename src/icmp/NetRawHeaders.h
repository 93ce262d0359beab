#pragma once
// The header records of IPv4, ICMP and ICMPv6 datagrams (see NetStruct.h for
// the reading and writing rules). Offsets are within each record.
//
// TNetICMPHdr, 20 bytes: 0 type, 1 code, 2 checksum (16), 4 TNeticmp_hun
// (32), 8 TNeticmp_dun (96). Longer than the 8-byte ICMP header proper: in a
// request its last 12 bytes are zero unless set, and the echo client's
// send-time stamp follows at 20.
//
// TNetIPHdr, 24 bytes (the system only reads it): 0 version/IHL, 1 TOS,
// 2 total length, 4 identification, 6 flags/fragment offset, 8 TTL,
// 9 protocol, 10 checksum, 12 source, 16 destination, 20 options word.
// Reading leaves the index at IHL x 4 from the header's start, skipping
// options; the addresses stay in network order.
//
// TNetIPv4_ICMP, 44 bytes: TNetIPHdr, then TNetICMPHdr from IHL x 4.
// TNetICMPTs, 12 bytes: otime, rtime, ttime.
// TNeticmp6_hdr, 8 bytes: 0 type, 1 code, 2 checksum, 4 TNeticmp6_un.

#include "icmp/NetStruct.h"

namespace harrowmark::icmp {

// The second 32-bit word of an ICMP header.
class TNeticmp_hun : public TNetUnion {
public:
    TNeticmp_hun() : TNetUnion(4) {}

    std::uint16_t echo_id() const { return GetWord(0); }
    std::uint16_t echo_seq() const { return GetWord(2); }
    std::uint8_t gateway_s_b1() const { return GetByte(0); }
    std::uint8_t gateway_s_b2() const { return GetByte(1); }
    std::uint8_t gateway_s_b3() const { return GetByte(2); }
    std::uint8_t gateway_s_b4() const { return GetByte(3); }
    std::uint16_t gateway_s_w1() const { return GetWord(0); }
    std::uint16_t gateway_s_w2() const { return GetWord(2); }
    std::uint32_t gateway_s_l() const { return GetLong(0); }
    std::uint16_t frag_pad() const { return GetWord(0); }
    std::uint16_t frag_mtu() const { return GetWord(2); }

    void set_echo_id(std::uint16_t V) { SetWord(0, V); }
    void set_echo_seq(std::uint16_t V) { SetWord(2, V); }
    void set_gateway_s_l(std::uint32_t V) { SetLong(0, V); }
    void set_frag_mtu(std::uint16_t V) { SetWord(2, V); }
};

// The 12 bytes after the second word.
class TNeticmp_dun : public TNetUnion {
public:
    TNeticmp_dun() : TNetUnion(12) {}

    std::uint32_t ts_otime() const { return GetLong(0); }
    std::uint32_t ts_rtime() const { return GetLong(4); }
    std::uint32_t ts_ttime() const { return GetLong(8); }
    std::uint32_t mask() const { return GetLong(0); }
    std::uint8_t data() const { return GetByte(0); }

    void set_ts_otime(std::uint32_t V) { SetLong(0, V); }
    void set_ts_rtime(std::uint32_t V) { SetLong(4, V); }
    void set_ts_ttime(std::uint32_t V) { SetLong(8, V); }
};

class TNetICMPHdr : public TNetStruct {
public:
    std::uint8_t icmp_type = 0;
    std::uint8_t icmp_code = 0;
    std::uint16_t icmp_sum = 0;
    TNeticmp_hun icmp_hun;
    TNeticmp_dun icmp_dun;

    std::size_t BytesLen() const override { return 20; }
    void ReadStruct(const TNetBytes& ABytes, std::size_t& VIndex) override;
    void WriteStruct(TNetBytes& VBytes, std::size_t& VIndex) const override;
};

class TNetIPHdr : public TNetStruct {
public:
    std::uint8_t ip_verlen = 0;
    std::uint8_t ip_tos = 0;
    std::uint16_t ip_len = 0;
    std::uint16_t ip_id = 0;
    std::uint16_t ip_off = 0;
    std::uint8_t ip_ttl = 0;
    std::uint8_t ip_p = 0;
    std::uint16_t ip_sum = 0;
    TNetInAddr ip_src;
    TNetInAddr ip_dst;
    std::uint32_t ip_options = 0;

    // Header length in bytes, IHL x 4.
    std::size_t HeaderLength() const noexcept { return static_cast<std::size_t>(ip_verlen & 0x0F) * 4; }

    std::size_t BytesLen() const override { return 24; }
    void ReadStruct(const TNetBytes& ABytes, std::size_t& VIndex) override;
    void WriteStruct(TNetBytes& VBytes, std::size_t& VIndex) const override;
};

class TNetIPv4_ICMP : public TNetStruct {
public:
    TNetIPHdr ip_hdr;
    TNetICMPHdr icmp_hdr;

    std::size_t BytesLen() const override { return 44; }
    void ReadStruct(const TNetBytes& ABytes, std::size_t& VIndex) override;
    void WriteStruct(TNetBytes& VBytes, std::size_t& VIndex) const override;
};

class TNetICMPTs : public TNetStruct {
public:
    std::uint32_t otime = 0;
    std::uint32_t rtime = 0;
    std::uint32_t ttime = 0;

    std::size_t BytesLen() const override { return 12; }
    void ReadStruct(const TNetBytes& ABytes, std::size_t& VIndex) override;
    void WriteStruct(TNetBytes& VBytes, std::size_t& VIndex) const override;
};

class TNeticmp6_un : public TNetUnion {
public:
    TNeticmp6_un() : TNetUnion(4) {}

    std::uint32_t icmp6_un_data32() const { return GetLong(0); }
    std::uint16_t icmp6_data16(std::size_t I) const { return GetWord(I * 2); }
    std::uint8_t icmp6_data8(std::size_t I) const { return GetByte(I); }
    std::uint16_t icmp6_id() const { return GetWord(0); }
    std::uint16_t icmp6_seq() const { return GetWord(2); }

    void set_icmp6_un_data32(std::uint32_t V) { SetLong(0, V); }
    void set_icmp6_id(std::uint16_t V) { SetWord(0, V); }
    void set_icmp6_seq(std::uint16_t V) { SetWord(2, V); }
};

class TNeticmp6_hdr : public TNetStruct {
public:
    std::uint8_t icmp6_type = 0;
    std::uint8_t icmp6_code = 0;
    std::uint16_t icmp6_cksum = 0;
    TNeticmp6_un data;

    std::size_t BytesLen() const override { return 8; }
    void ReadStruct(const TNetBytes& ABytes, std::size_t& VIndex) override;
    void WriteStruct(TNetBytes& VBytes, std::size_t& VIndex) const override;
};

// ICMP message types the echo client composes and expects.
inline constexpr std::uint8_t Icmp_EchoReply = 0;
inline constexpr std::uint8_t Icmp_EchoRequest = 8;
inline constexpr std::uint8_t Icmp6_EchoRequest = 128;
inline constexpr std::uint8_t Icmp6_EchoReply = 129;

}  // namespace harrowmark::icmp
