#pragma once
// The update description the maker publishes beside each build: lines of
// "key=value", signed with the maker's private key.
//
//   # any comment
//   version=1.2.0
//   file=harrowmark-1.2.0
//   sha256=<64 hexadecimal digits: the build's SHA-256>
//   signature=<128 hexadecimal digits>
//
// The signature is Ed25519 over every byte before the "signature=" line,
// which comes last. "file" is the build's address, relative to the
// description's own. Every key but the signature's appears once; unknown
// keys are signed too and ignored, so later versions can add some.

#include "app/update/UpdateSigning.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace harrowmark::app {

// A failed update check or update; the message says why, for the operator.
class EUpdateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A dotted build number such as 1.2.0: up to four parts of up to nine
// digits, compared part by part, a missing part counting as 0.
using TBuildVersion = std::vector<std::uint32_t>;

// The version in Text, or EUpdateError when it is none.
TBuildVersion ParseBuildVersion(std::string_view Text);
bool IsNewer(const TBuildVersion& Candidate, const TBuildVersion& Running);

struct TUpdateDescription {
    std::string Version;
    std::string File;
    TSha256 Sha256{};
};

// Reads Text and checks its signature against Key; EUpdateError names what
// is wrong. Nothing of an unsigned or wrongly signed text is believed.
TUpdateDescription ReadUpdateDescription(std::string_view Text, const TPublicKey& Key);

// The signed description of a build, as the maker's signing tool writes it.
std::string WriteUpdateDescription(const TUpdateDescription& Description, const TPrivateKey& Key);

}  // namespace harrowmark::app
