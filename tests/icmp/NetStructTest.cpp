/*
 * Checks the byte layout of the packet structures and the ICMP checksum against buffers written
 * out by hand. Structures are read and written at an index that moves on by their size, so the
 * tests look at where the index ends as well as at the bytes. Checksums are verified by a separate
 * sum in network byte order, so the code under test is not measured against itself.
 */
#include "icmp/Checksum.h"
#include "icmp/EchoClassifier.h"
#include "icmp/NetRawHeaders.h"

#include <gtest/gtest.h>

namespace harrowmark::icmp {
namespace {

TEST(NetICMPHdr, WritesTheEchoRequestHeaderLeastSignificantByteFirst)
{
    TNetICMPHdr header;
    header.icmp_type = 8;
    header.icmp_hun.set_echo_id(0x1234);
    header.icmp_hun.set_echo_seq(3489);
    TNetBytes bytes;
    std::size_t index = 0;
    header.WriteStruct(bytes, index);

    TNetBytes expected{0x08, 0x00, 0x00, 0x00, 0x34, 0x12, 0xA1, 0x0D};
    // The structure is 20 bytes long, so 12 zero bytes follow the eight of the echo header.
    expected.resize(20, 0);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(index, 20u);
}

TEST(NetICMPHdr, WritingGrowsOnlyWhatIsMissingAndKeepsTheRest)
{
    // Writing 20 bytes at index 10 ends at 30, so a buffer of 24 grows by six.
    TNetBytes bytes(24, 0xEE);
    std::size_t index = 10;
    TNetICMPHdr header;
    header.icmp_type = 3;
    header.WriteStruct(bytes, index);
    ASSERT_EQ(bytes.size(), 30u);
    EXPECT_EQ(index, 30u);
    EXPECT_EQ(bytes[9], 0xEE);
    EXPECT_EQ(bytes[10], 3);
    EXPECT_EQ(bytes[29], 0);
}

TEST(NetIPHdr, ReadSkipsOptionsByTheHeaderLength)
{
    // 24 bytes of IPv4 header with its options and 20 of ICMP structure make 44.
    TNetBytes bytes(44, 0);
    bytes[0] = 0x46;  // IHL 6: one options word
    bytes[8] = 57;
    bytes[12] = 0xC0;
    bytes[13] = 0x00;
    bytes[14] = 0x02;
    bytes[15] = 0x07;
    bytes[24] = 11;  // first byte after the options: the ICMP type
    TNetIPv4_ICMP datagram;
    std::size_t index = 0;
    datagram.ReadStruct(bytes, index);

    EXPECT_EQ(index, 44u);
    EXPECT_EQ(datagram.ip_hdr.ip_ttl, 57);
    EXPECT_EQ(datagram.icmp_hdr.icmp_type, 11);
    EXPECT_EQ(DottedAddress(datagram.ip_hdr.ip_src.s_l()), "192.0.2.7");
}

TEST(NetStruct, ReadingAShortBufferRaisesNotEnoughBytesAndReadsNothing)
{
    TNetBytes bytes(43, 0);
    bytes[0] = 0x45;
    TNetIPv4_ICMP datagram;
    std::size_t index = 0;
    try {
        datagram.ReadStruct(bytes, index);
        FAIL() << "read 44 bytes from 43";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(std::string(e.what()).rfind("not enough bytes", 0), 0u) << e.what();
    }
    // The length is checked before the first field is stored: ip_verlen stays 0 although the
    // buffer begins with 0x45.
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(datagram.ip_hdr.ip_verlen, 0);

    TNeticmp6_hdr header;
    // From index 1 only seven of the eight bytes are left.
    index = 1;
    EXPECT_THROW(header.ReadStruct(TNetBytes(8, 0), index), EAssertionFailed);
}

TEST(NetStruct, FieldAccessOutsideTheBufferRaisesRangeError)
{
    const TNetBytes bytes(4, 0);
    std::size_t index = 4;
    EXPECT_THROW(ReadUInt8(bytes, index), ERangeError);
    index = 3;
    EXPECT_THROW(ReadUInt16(bytes, index), ERangeError);
    EXPECT_THROW(PeekUInt32(bytes, 1), ERangeError);
    // A bounds check that added the field's four bytes to this index would wrap round to 3 and let
    // it pass.
    EXPECT_THROW(PeekUInt32(bytes, SIZE_MAX), ERangeError);
}

TEST(NetUnion, ViewsShareTheSameBytes)
{
    TNeticmp_hun hun;
    // As echo fields the first two bytes read 0x00C0, least significant first; the fragment MTU is
    // the last two, 0x0702.
    TNetBytes wire{0xC0, 0x00, 0x02, 0x07};
    std::size_t index = 0;
    hun.ReadStruct(wire, index);
    EXPECT_EQ(hun.gateway_s_b1(), 0xC0);
    EXPECT_EQ(hun.echo_id(), 0x00C0);
    EXPECT_EQ(hun.frag_mtu(), 0x0702);
    EXPECT_EQ(DottedAddress(hun.gateway_s_l()), "192.0.2.7");

    TNeticmp_dun dun;
    dun.set_ts_rtime(0x01020304);
    TNetBytes out;
    index = 0;
    dun.WriteStruct(out, index);
    EXPECT_EQ(out, (TNetBytes{0, 0, 0, 0, 4, 3, 2, 1, 0, 0, 0, 0}));
}

// The sum in network byte order over a message that carries its checksum.
std::uint16_t NetworkOrderSum(const TNetBytes& Message)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < Message.size(); i += 2) {
        sum += static_cast<std::uint32_t>((Message[i] << 8) | Message[i + 1]);
    }
    // An odd last byte counts as the high half of a word padded with zero.
    if (Message.size() % 2 != 0) {
        sum += static_cast<std::uint32_t>(Message.back() << 8);
    }
    while (sum >> 16) {
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return static_cast<std::uint16_t>(sum);
}

TEST(Checksum, MatchesTheWorkedExampleAndVerifiesInNetworkOrder)
{
    // The words are 0x6261 and 0x0063, least significant byte first; their sum 0x62C4 inverted is
    // 0x9D3B.
    EXPECT_EQ(CalcCheckSum(TNetBytes{0x61, 0x62, 0x63}), 0x9D3B);

    // Values that carry in the sum, of odd and even length.
    for (const std::size_t length : {44u, 45u, 1500u}) {
        TNetBytes message(length);
        for (std::size_t i = 0; i < length; ++i) {
            message[i] = static_cast<std::uint8_t>(0xFF - i * 7);
        }
        message[2] = 0x55;  // a stale value in the field must not count
        WriteChecksum(message, Net_IPv4);
        EXPECT_EQ(NetworkOrderSum(message), 0xFFFF) << length;
    }
}

TEST(Checksum, IsLeftToTheKernelForIPv6)
{
    TNetBytes message{128, 0, 0x12, 0x34, 1, 2, 3, 4};
    WriteChecksum(message, Net_IPv6);
    EXPECT_EQ(message[2], 0);
    EXPECT_EQ(message[3], 0);
}

}  // namespace
}  // namespace harrowmark::icmp
