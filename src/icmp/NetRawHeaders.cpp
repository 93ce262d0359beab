/*
 * Moves header records between a byte buffer and their fields, one field at a time in the order
 * they lie in the datagram, with the caller's index as the cursor. Each method first checks or
 * grows the buffer for its whole record, and the field functions and nested records then advance
 * that same index. Values are taken low byte first, so a length sent as 00 54 reads as 0x5400 and
 * callers must swap it themselves.
 */
#include "icmp/NetRawHeaders.h"

namespace harrowmark::icmp {

void TNetICMPHdr::ReadStruct(const TNetBytes& ABytes, std::size_t& VIndex)
{
    CheckEnoughBytes(ABytes, VIndex);
    icmp_type = ReadUInt8(ABytes, VIndex);
    icmp_code = ReadUInt8(ABytes, VIndex);
    // The sum is carried as it lies in the buffer; neither reading nor writing computes or
    // verifies it.
    icmp_sum = ReadUInt16(ABytes, VIndex);
    icmp_hun.ReadStruct(ABytes, VIndex);
    icmp_dun.ReadStruct(ABytes, VIndex);
}

void TNetICMPHdr::WriteStruct(TNetBytes& VBytes, std::size_t& VIndex) const
{
    GrowFor(VBytes, VIndex);
    WriteUInt8(VBytes, VIndex, icmp_type);
    WriteUInt8(VBytes, VIndex, icmp_code);
    WriteUInt16(VBytes, VIndex, icmp_sum);
    icmp_hun.WriteStruct(VBytes, VIndex);
    icmp_dun.WriteStruct(VBytes, VIndex);
}

void TNetIPHdr::ReadStruct(const TNetBytes& ABytes, std::size_t& VIndex)
{
    // Asks for all 24 bytes even when the header has no options, so a buffer that ends after a
    // bare 20-byte header is refused.
    CheckEnoughBytes(ABytes, VIndex);
    const std::size_t start = VIndex;
    ip_verlen = ReadUInt8(ABytes, VIndex);
    ip_tos = ReadUInt8(ABytes, VIndex);
    ip_len = ReadUInt16(ABytes, VIndex);
    ip_id = ReadUInt16(ABytes, VIndex);
    ip_off = ReadUInt16(ABytes, VIndex);
    ip_ttl = ReadUInt8(ABytes, VIndex);
    ip_p = ReadUInt8(ABytes, VIndex);
    ip_sum = ReadUInt16(ABytes, VIndex);
    ip_src.ReadStruct(ABytes, VIndex);
    ip_dst.ReadStruct(ABytes, VIndex);
    // 0x45 gives 5 x 4 = 20, so the index stays just after ip_dst; 0x46 gives 24. ip_options is
    // not assigned here, and a result past the buffer's end is left to the next reader's check.
    VIndex = start + HeaderLength();  // skips the options, whatever their length
}

void TNetIPHdr::WriteStruct(TNetBytes& VBytes, std::size_t& VIndex) const
{
    GrowFor(VBytes, VIndex);
    WriteUInt8(VBytes, VIndex, ip_verlen);
    WriteUInt8(VBytes, VIndex, ip_tos);
    WriteUInt16(VBytes, VIndex, ip_len);
    WriteUInt16(VBytes, VIndex, ip_id);
    WriteUInt16(VBytes, VIndex, ip_off);
    WriteUInt8(VBytes, VIndex, ip_ttl);
    WriteUInt8(VBytes, VIndex, ip_p);
    WriteUInt16(VBytes, VIndex, ip_sum);
    ip_src.WriteStruct(VBytes, VIndex);
    ip_dst.WriteStruct(VBytes, VIndex);
    WriteUInt32(VBytes, VIndex, ip_options);
}

void TNetIPv4_ICMP::ReadStruct(const TNetBytes& ABytes, std::size_t& VIndex)
{
    CheckEnoughBytes(ABytes, VIndex);
    ip_hdr.ReadStruct(ABytes, VIndex);
    // Starts where the IP header's own length left the index and checks again from there. With
    // long options this second check can raise after ip_hdr has already been filled.
    icmp_hdr.ReadStruct(ABytes, VIndex);
}

void TNetIPv4_ICMP::WriteStruct(TNetBytes& VBytes, std::size_t& VIndex) const
{
    // Grows once for all 44 bytes, so the nested records find their room already there.
    GrowFor(VBytes, VIndex);
    ip_hdr.WriteStruct(VBytes, VIndex);
    icmp_hdr.WriteStruct(VBytes, VIndex);
}

void TNetICMPTs::ReadStruct(const TNetBytes& ABytes, std::size_t& VIndex)
{
    CheckEnoughBytes(ABytes, VIndex);
    otime = ReadUInt32(ABytes, VIndex);
    rtime = ReadUInt32(ABytes, VIndex);
    ttime = ReadUInt32(ABytes, VIndex);
}

void TNetICMPTs::WriteStruct(TNetBytes& VBytes, std::size_t& VIndex) const
{
    GrowFor(VBytes, VIndex);
    WriteUInt32(VBytes, VIndex, otime);
    WriteUInt32(VBytes, VIndex, rtime);
    WriteUInt32(VBytes, VIndex, ttime);
}

void TNeticmp6_hdr::ReadStruct(const TNetBytes& ABytes, std::size_t& VIndex)
{
    CheckEnoughBytes(ABytes, VIndex);
    icmp6_type = ReadUInt8(ABytes, VIndex);
    icmp6_code = ReadUInt8(ABytes, VIndex);
    icmp6_cksum = ReadUInt16(ABytes, VIndex);
    data.ReadStruct(ABytes, VIndex);
}

void TNeticmp6_hdr::WriteStruct(TNetBytes& VBytes, std::size_t& VIndex) const
{
    GrowFor(VBytes, VIndex);
    WriteUInt8(VBytes, VIndex, icmp6_type);
    WriteUInt8(VBytes, VIndex, icmp6_code);
    WriteUInt16(VBytes, VIndex, icmp6_cksum);
    data.WriteStruct(VBytes, VIndex);
}

}  // namespace harrowmark::icmp
