/*
 * Converts the page header between its struct and 13 fixed bytes, with the same offsets in both
 * directions; neither function checks lengths or values, so TPage::Read tests the size and page
 * type itself.
 */
#include "db/engine/index/PageHeader.h"

#include "db/engine/data/ByteCoding.h"

namespace cairn {

void EncodePageHeader(const TPageHeader& Header, std::uint8_t* Out)
{
    Out[0] = Header.PageType;
    PutU16(Out + 1, Header.NumberOfKeys);
    PutU32(Out + 3, Header.LeftNumber);
    PutU32(Out + 7, Header.RightNumber);
    PutU16(Out + 11, Header.CompressedSize);
}

TPageHeader DecodePageHeader(const std::uint8_t* In)
{
    TPageHeader Header;
    Header.PageType = In[0];
    Header.NumberOfKeys = GetU16(In + 1);
    Header.LeftNumber = GetU32(In + 3);
    Header.RightNumber = GetU32(In + 7);
    Header.CompressedSize = GetU16(In + 11);
    return Header;
}

}  // namespace cairn
