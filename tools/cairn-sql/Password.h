#pragma once
// The password cairn-sql tries on encrypted tables: from --password, from a
// question on the terminal (-W), or from the environment variable
// CAIRN_PASSWORD, which other users cannot read as they can a command line.

#include <optional>
#include <string>

namespace cairnsql {

// Asks on the controlling terminal (/dev/tty) with its echo off, so the
// password neither shows nor lands in a script or a pipe. None when there is
// no terminal to ask on or the input ended; the line end is not kept.
std::optional<std::string> AskPassword(const char* Question);

// The password from the environment, when set.
std::optional<std::string> EnvironmentPassword();

}  // namespace cairnsql
