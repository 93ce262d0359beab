#pragma once
// Checks that a manual page in packaging/man agrees with the program it
// describes: every option of the program's usage text is documented, and
// texts the program has outgrown are gone.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace harrowmark::app::test {

inline std::string ManPage(const std::string& Name)
{
    std::ifstream In(std::string(HARROWMARK_MAN_PAGES) + "/" + Name);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// Every option the usage text names ("--dir", "-c") appears in the page,
// written as roff writes a dash ("\-\-dir", "\-c").
inline void ExpectEveryOptionDocumented(const std::string& Page, const std::string& Usage)
{
    ASSERT_FALSE(Page.empty());
    const std::regex Option(R"((^|[\s\[|,])(--?[A-Za-z0-9][A-Za-z0-9-]*))");
    for (std::sregex_iterator It(Usage.begin(), Usage.end(), Option), End; It != End; ++It) {
        // A whole word: "\-c" inside "\-\-count" is not -c.
        std::string Roff = R"((^|[^-]))";
        for (const char C : (*It)[2].str()) Roff += C == '-' ? std::string(R"(\\-)") : std::string(1, C);
        Roff += R"(([^A-Za-z0-9-]|$))";
        EXPECT_TRUE(std::regex_search(Page, std::regex(Roff))) << (*It)[2].str() << " is not in the manual page";
    }
}

// What both pages must say now: the data folder an installed program uses,
// and the datagram sockets that work without the capability.
inline void ExpectCurrentFolderAndPermissions(const std::string& Page)
{
    EXPECT_NE(Page.find("~/.local/share/harrowmark"), std::string::npos);
    EXPECT_EQ(Page.find("(default: the program's folder)"), std::string::npos);
    EXPECT_NE(Page.find("datagram sockets"), std::string::npos);
    EXPECT_NE(Page.find("ping_group_range"), std::string::npos);
}

}  // namespace harrowmark::app::test
