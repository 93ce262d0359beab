#pragma once
// The base of the header records: a record knows its length in bytes and
// reads itself from, or writes itself into, a growable byte buffer at a
// moving index. Multi-byte fields are copied exactly as they lie in memory
// on a little-endian host (a 16-bit v is stored as v & 0xFF, then v >> 8);
// nothing is converted to network byte order here.
//
// Reading checks the buffer's length (not how many bytes a receive filled)
// and raises EAssertionFailed "not enough bytes ..." when the record does not
// fit; nothing is read then. Every single field access checks its range and
// raises ERangeError. Writing grows the buffer with zero bytes as needed.

#include "icmp/NetBytes.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace harrowmark::icmp {

class EAssertionFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ERangeError : public std::out_of_range {
public:
    ERangeError() : std::out_of_range("Range check error") {}
};

// Checked field access at an index; the reading forms advance VIndex.
std::uint8_t ReadUInt8(const TNetBytes& ABytes, std::size_t& VIndex);
std::uint16_t ReadUInt16(const TNetBytes& ABytes, std::size_t& VIndex);
std::uint32_t ReadUInt32(const TNetBytes& ABytes, std::size_t& VIndex);
void WriteUInt8(TNetBytes& VBytes, std::size_t& VIndex, std::uint8_t Value);
void WriteUInt16(TNetBytes& VBytes, std::size_t& VIndex, std::uint16_t Value);
void WriteUInt32(TNetBytes& VBytes, std::size_t& VIndex, std::uint32_t Value);

// Values at a fixed index, without moving one.
std::uint16_t PeekUInt16(const TNetBytes& ABytes, std::size_t Index);
std::uint32_t PeekUInt32(const TNetBytes& ABytes, std::size_t Index);

class TNetStruct {
public:
    virtual ~TNetStruct() = default;

    virtual std::size_t BytesLen() const { return 0; }
    // Reads the fields at VIndex and advances it by BytesLen().
    virtual void ReadStruct(const TNetBytes& ABytes, std::size_t& VIndex);
    // Grows VBytes to VIndex + BytesLen() if shorter, writes the fields and
    // advances VIndex by BytesLen().
    virtual void WriteStruct(TNetBytes& VBytes, std::size_t& VIndex) const;

protected:
    // Raises EAssertionFailed unless ABytes holds VIndex + BytesLen() bytes.
    void CheckEnoughBytes(const TNetBytes& ABytes, std::size_t VIndex) const;
    void GrowFor(TNetBytes& VBytes, std::size_t VIndex) const;
};

// A record whose content is a fixed number of bytes, copied unchanged; its
// named views (in the records that derive from it) are offsets into them.
class TNetUnion : public TNetStruct {
public:
    explicit TNetUnion(std::size_t Length) : FBuffer(Length, 0) {}

    std::size_t BytesLen() const override { return FBuffer.size(); }
    void ReadStruct(const TNetBytes& ABytes, std::size_t& VIndex) override;
    void WriteStruct(TNetBytes& VBytes, std::size_t& VIndex) const override;

    const TNetBytes& Bytes() const noexcept { return FBuffer; }

protected:
    std::uint8_t GetByte(std::size_t Offset) const;
    std::uint16_t GetWord(std::size_t Offset) const;
    std::uint32_t GetLong(std::size_t Offset) const;
    void SetByte(std::size_t Offset, std::uint8_t Value);
    void SetWord(std::size_t Offset, std::uint16_t Value);
    void SetLong(std::size_t Offset, std::uint32_t Value);

private:
    TNetBytes FBuffer;
};

// 4 bytes seen as bytes 1-4, two 16-bit halves or one 32-bit word.
class TNetLongWord : public TNetUnion {
public:
    TNetLongWord() : TNetUnion(4) {}

    std::uint8_t s_b1() const { return GetByte(0); }
    std::uint8_t s_b2() const { return GetByte(1); }
    std::uint8_t s_b3() const { return GetByte(2); }
    std::uint8_t s_b4() const { return GetByte(3); }
    std::uint16_t s_w1() const { return GetWord(0); }
    std::uint16_t s_w2() const { return GetWord(2); }
    std::uint32_t s_l() const { return GetLong(0); }
    void set_s_b1(std::uint8_t V) { SetByte(0, V); }
    void set_s_b2(std::uint8_t V) { SetByte(1, V); }
    void set_s_b3(std::uint8_t V) { SetByte(2, V); }
    void set_s_b4(std::uint8_t V) { SetByte(3, V); }
    void set_s_w1(std::uint16_t V) { SetWord(0, V); }
    void set_s_w2(std::uint16_t V) { SetWord(2, V); }
    void set_s_l(std::uint32_t V) { SetLong(0, V); }
};

// An IPv4 address: the 4 bytes in network order as received.
class TNetInAddr : public TNetLongWord {};

}  // namespace harrowmark::icmp
