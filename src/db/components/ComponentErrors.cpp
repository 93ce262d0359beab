/*
 * Fills an argument into a message text and throws the result as EDatabaseError.
 */
#include "db/components/ComponentErrors.h"

namespace cairn {

std::string FormatText(const char* Text, const std::string& Arg)
{
    std::string Result = Text;
    const auto At = Result.find("%s");
    // A text without a placeholder comes back unchanged; one with two needs two calls.
    if (At != std::string::npos) Result.replace(At, 2, Arg);
    return Result;
}

void DatabaseError(const char* Text)
{
    throw EDatabaseError(Text);
}

void DatabaseError(const char* Text, const std::string& Arg)
{
    throw EDatabaseError(FormatText(Text, Arg));
}

}  // namespace cairn
