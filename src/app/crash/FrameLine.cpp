/*
 * Builds a trace line piece by piece in the caller's buffer: the cursor overload gets address and
 * name from libunwind, the plain overload lays them out, and all text ends up in PutChar, the one
 * place that checks the remaining room.
 */
#include "app/crash/FrameLine.h"

namespace harrowmark::app {

TFixedText::TFixedText(char* Buffer, std::size_t Size) noexcept : FBuffer(Buffer), FSize(Size)
{
    if (FSize > 0) FBuffer[0] = '\0';
}

void TFixedText::PutChar(char C) noexcept
{
    // The last byte is kept for the zero: with FSize 4, three characters fit and the rest are
    // dropped silently.
    if (FLength + 1 >= FSize) return;
    FBuffer[FLength++] = C;
    FBuffer[FLength] = '\0';
}

TFixedText& TFixedText::Put(const char* Text) noexcept
{
    while (*Text) PutChar(*Text++);
    return *this;
}

TFixedText& TFixedText::PutDecimal(unsigned long Value) noexcept
{
    char Digits[24];
    int Count = 0;
    // Testing after the body gives 0 its one digit. Digits come lowest first, so 305 is stored as
    // 5, 0, 3 and read backwards.
    do {
        Digits[Count++] = static_cast<char>('0' + Value % 10);
        Value /= 10;
    } while (Value != 0);
    while (Count > 0) PutChar(Digits[--Count]);
    return *this;
}

TFixedText& TFixedText::PutHex(unsigned long Value, int Digits) noexcept
{
    char Nibbles[16];
    int Count = 0;
    do {
        Nibbles[Count++] = "0123456789abcdef"[Value & 15];
        Value >>= 4;
    } while (Value != 0);
    Put("0x");
    for (int Pad = Count; Pad < Digits; ++Pad) PutChar('0');
    while (Count > 0) PutChar(Nibbles[--Count]);
    return *this;
}

void FormatFrameLine(TFixedText& Line, int Number, unsigned long Ip, const char* Name, unsigned long Offset) noexcept
{
    Line.Put("#").PutDecimal(static_cast<unsigned long>(Number)).Put(Number < 10 ? "   " : "  ");
    Line.PutHex(Ip, 16).Put(" ");
    if (Name) {
        Line.Put(Name).Put("+").PutHex(Offset);
    } else {
        Line.Put("??");
    }
    Line.Put("\n");
}

}  // namespace harrowmark::app

namespace harrowmark::app {

void FormatFrameLine(TFixedText& Line, int Number, unw_cursor_t& Cursor) noexcept
{
    unw_word_t Ip = 0, Offset = 0;
    unw_get_reg(&Cursor, UNW_REG_IP, &Ip);
    char Name[512];
    const bool Named = unw_get_proc_name(&Cursor, Name, sizeof Name, &Offset) == 0;
    FormatFrameLine(Line, Number, Ip, Named ? Name : nullptr, Offset);
}

}  // namespace harrowmark::app
