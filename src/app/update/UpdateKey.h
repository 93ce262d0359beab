#pragma once
// The maker's public key this build trusts update descriptions from. It is
// given at build time (-DHARROWMARK_UPDATE_PUBLIC_KEY); a build made without
// one trusts none, and its update check says so instead of checking.

#include "app/update/UpdateSigning.h"

#include <optional>

namespace harrowmark::app {

// The key the build was given, or nothing.
std::optional<TPublicKey> BuiltInUpdateKey();

// What the operator is told when the update check has no key to check with.
inline constexpr const char* NoUpdateKeyText =
    "This build of Harrowmark cannot check for updates: it was built without the maker's update key, "
    "so it would have no way to tell a genuine update from a forged one.";

}  // namespace harrowmark::app
