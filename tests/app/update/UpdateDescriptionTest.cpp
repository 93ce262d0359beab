// Reading update descriptions: only a correctly signed, complete description
// is believed; versions compare part by part.

#include "app/update/UpdateDescription.h"
#include "app/update/UpdateInstaller.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace harrowmark::app::test {
namespace {

// Checks how an update is read and put in place: version ordering, the parsing of signed key=value
// text, and the replacement of a program file. The description tests sign their own text with the
// fixed key below and hand the reader the matching public key, so a case reaches the check it is
// meant for. The installer tests work on real files in temporary folders, and compare both the
// file left behind and the returned report of dropped privileges.
constexpr TPrivateKey Key = {7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                             16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

// The signature covers the exact bytes of Body, so Body must end in a newline; otherwise the
// signature key would run into the last line instead of starting its own.
std::string Signed(const std::string& Body)
{
    return Body + "signature=" + HexText(Sign(Key, Body)) + "\n";
}

TEST(BuildVersion, ComparesPartByPartWithMissingPartsAsZero)
{
    // Parts compare as numbers, not text: 1.10.0 beats 1.9.9 because 10 > 9. An earlier part
    // outweighs any later one, so 2 beats 1.999999999.
    const struct {
        const char *Candidate, *Running;
        bool Newer;
    } Cases[] = {
        {"1.10.0", "1.9.9", true},
        {"1.0.0", "1.0", false},
        {"1.0.0.1", "1.0", true},
        {"0.9", "1.0.0", false},
        {"2", "1.999999999", true},
        {"999999999", "999999998.9", true},
    };
    for (const auto& Case : Cases) {
        EXPECT_EQ(IsNewer(ParseBuildVersion(Case.Candidate), ParseBuildVersion(Case.Running)), Case.Newer)
            << Case.Candidate << " vs " << Case.Running;
    }
    // Empty parts, a fifth part, anything but digits and dots, and a number too long are all
    // refused; nine digits still pass above.
    for (const char* Bad : {"", ".", "1.", ".1", "1..2", "1.2.3.4.5", "1.a", "v1", "1.0 ", "99999999999"}) {
        EXPECT_THROW(ParseBuildVersion(Bad), EUpdateError) << "'" << Bad << "'";
    }
}

TEST(UpdateDescription, ASignedDescriptionIsReadAndEveryFlawIsNamed)
{
    const std::string Sha = std::string(64, 'a');
    // Comment lines, CRLF line ends and the unknown key extra must not stop the reading, nor leave
    // a carriage return in a value.
    const TUpdateDescription Read =
        ReadUpdateDescription(Signed("# note\r\nversion=1.2.0\r\nfile=b/h-1.2\r\nsha256=" + Sha + "\r\nextra=x\r\n"),
                              PublicKeyOf(Key));
    EXPECT_EQ(Read.Version, "1.2.0");
    EXPECT_EQ(Read.File, "b/h-1.2");
    EXPECT_EQ(HexText(Read.Sha256), Sha);

    // Texts wrapped in Signed carry a valid signature, so their own flaw is what gets reported. In
    // the third case the line added after the signature makes the signature itself unreadable.
    const struct {
        std::string Text;
        const char* Error;
    } Cases[] = {
        {"", "carries no signature"},
        {"version=1\nfile=f\nsha256=" + Sha + "\nsignature=12\n", "no 128 hexadecimal digits"},
        {Signed("version=1\nfile=f\nsha256=" + Sha + "\n") + "version=9\n", "no 128 hexadecimal digits"},
        {Signed("version=1\nfile=f\n"), "'sha256' is missing"},
        {Signed("version=1\nfile=\nsha256=" + Sha + "\n"), "'file' is missing"},
        {Signed("version=1\nversion=2\nfile=f\nsha256=" + Sha + "\n"), "'version' appears twice"},
        {Signed("version=1\nfile=f\nsha256=" + Sha.substr(2) + "\n"), "'sha256' is no 64 hexadecimal digits"},
        {Signed("version=one\nfile=f\nsha256=" + Sha + "\n"), "'one' is no version"},
        {Signed("version 1\n"), "no key=value pair"},
    };
    for (const auto& Case : Cases) {
        try {
            ReadUpdateDescription(Case.Text, PublicKeyOf(Key));
            // Without this a call that returns normally would let the case pass unnoticed.
            ADD_FAILURE() << "accepted: " << Case.Text;
        } catch (const EUpdateError& Error) {
            EXPECT_NE(std::string(Error.what()).find(Case.Error), std::string::npos) << Error.what();
        }
    }
}

TEST(UpdateInstaller, AMissingProgramOrAFolderThatTakesNoFileChangesNothing)
{
    const std::filesystem::path Folder = std::filesystem::temp_directory_path() / "update-installer-test";
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    const std::string Build = "new build";
    EXPECT_THROW(InstallBuild(Build, Sha256Of(Build), (Folder / "missing").string()), EUpdateError);
    // The failed install must not leave a temporary file behind either.
    EXPECT_TRUE(std::filesystem::is_empty(Folder));
    // A program whose folder is a file's name cannot be replaced either.
    EXPECT_THROW(InstallBuild(Build, Sha256Of(Build), "/dev/null/harrowmark"), EUpdateError);
    std::filesystem::remove_all(Folder);
}

// What getcap says of a file: its capabilities, or nothing.
std::string Capabilities(const std::string& Path)
{
    // Standard error is joined in, so a complaint from getcap also makes the text non-empty and
    // fails a comparison with "".
    std::unique_ptr<FILE, int (*)(FILE*)> Pipe(popen(("getcap '" + Path + "' 2>&1").c_str(), "r"), pclose);
    std::string Said;
    char Line[256];
    while (Pipe && std::fgets(Line, sizeof Line, Pipe.get())) Said += Line;
    return Said;
}

TEST(UpdateInstaller, ANewBuildGetsNoSetIdBitOrCapabilityOfTheOldProgram)
{
    if (::geteuid() != 0) GTEST_SKIP() << "setting capabilities needs root";
    if (std::system("command -v setcap >/dev/null && command -v getcap >/dev/null") != 0) {
        GTEST_SKIP() << "setcap and getcap (libcap2-bin) are not installed";
    }
    const std::filesystem::path Folder = std::filesystem::temp_directory_path() / "update-privileges-test";
    const std::string Program = (Folder / "harrowmark").string();
    const std::string Build = "#!/bin/sh\necho new build\n";
    // Installed is Mode with the set-ID bits cleared and the permission bits kept, as 02750
    // becomes 0750.
    const struct {
        mode_t Mode;
        bool Capability;
        mode_t Installed;
    } Cases[] = {
        {04755, true, 0755},
        {04755, false, 0755},
        {02750, false, 0750},
        {0755, true, 0755},
        {0700, false, 0700},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(testing::Message() << std::oct << Case.Mode << (Case.Capability ? " with cap_net_raw" : ""));
        // A fresh file per case keeps the mode and capability of the case before out of this one.
        // It also clears what an earlier aborted run left, since a failed ASSERT returns before
        // the final removal.
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder);
        std::ofstream(Program) << "#!/bin/sh\necho old build\n";
        if (Case.Capability) {
            ASSERT_EQ(std::system(("setcap cap_net_raw+ep '" + Program + "'").c_str()), 0);
            ASSERT_NE(Capabilities(Program).find("cap_net_raw"), std::string::npos) << "the old program holds it";
        }
        // After setcap, which clears set-ID bits as any change of the file does.
        ASSERT_EQ(::chmod(Program.c_str(), Case.Mode), 0);

        const TDroppedPrivileges Dropped = InstallBuild(Build, Sha256Of(Build), Program);
        struct stat Installed {};
        ASSERT_EQ(::stat(Program.c_str(), &Installed), 0);
        // The mask drops the file type but keeps the set-ID and sticky bits, so a surviving 04000
        // would show.
        EXPECT_EQ(Installed.st_mode & 07777, Case.Installed);
        EXPECT_EQ(Capabilities(Program), "");
        // Size 0 only asks for the attribute's length; a negative result means it cannot be read,
        // which confirms getcap's silence by a second route.
        EXPECT_LT(::getxattr(Program.c_str(), "security.capability", nullptr, 0), 0);
        // 06000 joins set-user-ID and set-group-ID: 02750 gives 02000, so true, while 0755 gives
        // 0.
        EXPECT_EQ(Dropped.SetId, (Case.Mode & 06000) != 0);
        EXPECT_EQ(Dropped.Capabilities, Case.Capability);
        const std::string Text = DroppedPrivilegesText(Dropped, Program);
        // A lost set-ID bit alone also calls for the setcap advice; only the 0700 case drops
        // nothing and expects no text.
        if (Dropped.SetId || Dropped.Capabilities) {
            EXPECT_NE(Text.find("run as root: setcap cap_net_raw+ep '" + Program + "'"), std::string::npos) << Text;
        } else {
            EXPECT_EQ(Text, "");
        }
    }
    std::filesystem::remove_all(Folder);
}

}  // namespace
}  // namespace harrowmark::app::test
