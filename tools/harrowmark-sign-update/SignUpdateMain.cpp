// harrowmark-sign-update: makes the maker's signing key and signs update
// descriptions with it.
//
//   harrowmark-sign-update new-key KEYFILE
//       writes a new private key (64 hexadecimal digits, mode 0600) and
//       prints its public half
//   harrowmark-sign-update public-key KEYFILE
//       prints the public key, for -DHARROWMARK_UPDATE_PUBLIC_KEY=...
//   harrowmark-sign-update sign KEYFILE VERSION BUILD [FILE]
//       prints the signed description of the build file BUILD, announced as
//       VERSION and published under the name FILE (default: BUILD's name)
//   harrowmark-sign-update check DESCRIPTION
//       reads a description with the key the programs of this build trust
//       and prints the version it announces; fails when they would refuse it
//
// Exit status 0 on success, 2 for wrong arguments, 1 for any other failure.

#include "app/update/UpdateDescription.h"
#include "app/update/UpdateKey.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

using namespace harrowmark::app;

std::string ReadWhole(const std::string& Path)
{
    std::ifstream File(Path, std::ios::binary);
    if (!File) throw EUpdateError("cannot read " + Path);
    std::ostringstream Bytes;
    Bytes << File.rdbuf();
    return Bytes.str();
}

TPrivateKey ReadKey(const std::string& Path)
{
    std::string Text = ReadWhole(Path);
    while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r')) Text.pop_back();
    const auto Key = FromHex<32>(Text);
    if (!Key) throw EUpdateError(Path + " holds no key of 64 hexadecimal digits");
    return *Key;
}

void NewKey(const std::string& Path)
{
    const TPrivateKey Key = NewPrivateKey();
    // Never over an existing key, and readable by its owner only.
    const int File = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const std::string Text = HexText(Key) + "\n";
    const bool Written = File >= 0 && ::write(File, Text.data(), Text.size()) == static_cast<ssize_t>(Text.size());
    if (File >= 0) ::close(File);
    if (!Written) throw EUpdateError("cannot write a new key to " + Path);
    std::cout << HexText(PublicKeyOf(Key)) << "\n";
}

int Run(int argc, char** argv)
{
    const std::string Command = argc > 1 ? argv[1] : "";
    if (Command == "new-key" && argc == 3) {
        NewKey(argv[2]);
    } else if (Command == "public-key" && argc == 3) {
        std::cout << HexText(PublicKeyOf(ReadKey(argv[2]))) << "\n";
    } else if (Command == "sign" && (argc == 5 || argc == 6)) {
        const TPrivateKey Key = ReadKey(argv[2]);
        ParseBuildVersion(argv[3]);
        const std::string Build = ReadWhole(argv[4]);
        const std::string File = argc == 6 ? argv[5] : std::filesystem::path(argv[4]).filename().string();
        std::cout << WriteUpdateDescription({argv[3], File, Sha256Of(Build)}, Key);
    } else if (Command == "check" && argc == 3) {
        const auto Key = BuiltInUpdateKey();
        if (!Key) throw EUpdateError(NoUpdateKeyText);
        std::cout << ReadUpdateDescription(ReadWhole(argv[2]), *Key).Version << "\n";
    } else {
        std::cerr << "usage: harrowmark-sign-update new-key KEYFILE\n"
                     "       harrowmark-sign-update public-key KEYFILE\n"
                     "       harrowmark-sign-update sign KEYFILE VERSION BUILD [FILE]\n"
                     "       harrowmark-sign-update check DESCRIPTION\n";
        return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const std::exception& Error) {
        std::cerr << "harrowmark-sign-update: " << Error.what() << "\n";
        return 1;
    }
}
