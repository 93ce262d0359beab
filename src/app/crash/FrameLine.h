#pragma once
// One frame of a stack trace as a line of text, built without allocation or
// the C library's formatting so that a signal handler may build it too.

#define UNW_LOCAL_ONLY
#include <libunwind.h>

#include <cstddef>

namespace harrowmark::app {

// A writer into a fixed buffer that cuts what does not fit and keeps the
// buffer zero-terminated. Async-signal-safe.
class TFixedText {
public:
    TFixedText(char* Buffer, std::size_t Size) noexcept;

    TFixedText& Put(const char* Text) noexcept;
    TFixedText& PutDecimal(unsigned long Value) noexcept;
    // Hexadecimal with "0x", padded with zeros to Digits.
    TFixedText& PutHex(unsigned long Value, int Digits = 1) noexcept;

    const char* Text() const noexcept { return FBuffer; }
    std::size_t Length() const noexcept { return FLength; }

private:
    void PutChar(char C) noexcept;

    char* FBuffer;
    std::size_t FSize;
    std::size_t FLength = 0;
};

inline constexpr std::size_t FrameLineSize = 640;

// "#3   0x000055d0c1a2b3c4 _ZN...+0x1c\n", or "... ??\n" when Name is null.
// Names stay as the symbol table has them; DemangleNamesIn makes them
// readable where allocation is allowed.
void FormatFrameLine(TFixedText& Line, int Number, unsigned long Ip, const char* Name, unsigned long Offset) noexcept;

// The line of the frame Cursor stands on, named from the symbol tables.
// Async-signal-safe for a cursor of the local address space.
void FormatFrameLine(TFixedText& Line, int Number, unw_cursor_t& Cursor) noexcept;

}  // namespace harrowmark::app
