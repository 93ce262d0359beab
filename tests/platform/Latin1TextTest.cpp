#include "platform/Latin1Text.h"

#include <gtest/gtest.h>

#include <string>

namespace harrowmark::platform {
namespace {

TEST(Latin1Text, ConvertsToAndFromUtf8)
{
    std::string all;
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    EXPECT_EQ(Utf8ToLatin1(Latin1ToUtf8(all)), all);
    EXPECT_EQ(Latin1ToUtf8("caf\xE9"), "caf\xC3\xA9");

    const struct {
        std::string Utf8, Latin1;
    } cases[] = {
        {"\xE2\x82\xAC", "?"},  // euro sign: not in the set
        {"\xF0\x9F\x98\x80"
         "a",
         "?a"},         // four-byte sequence
        {"\xC3", "?"},  // truncated
        {"\xC3"
         "A",
         "?A"},              // missing continuation
        {"\xC0\x80", "??"},  // overlong lead bytes are never valid
        {"\x80", "?"},       // stray continuation
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToLatin1(c.Utf8), c.Latin1);
}

}  // namespace
}  // namespace harrowmark::platform
