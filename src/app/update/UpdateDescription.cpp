/*
 * Reads and writes the signed text that announces a build, and compares version numbers.
 * ReadUpdateDescription splits the text at its signature line, verifies the part before it and
 * only then parses the fields, so no field is interpreted from a text that fails the check.
 * WriteUpdateDescription produces the same layout, and the two must agree on the signed bytes
 * exactly.
 */
#include "app/update/UpdateDescription.h"

#include <algorithm>
#include <map>

namespace harrowmark::app {

namespace {

constexpr std::string_view SignatureKey = "signature=";

[[noreturn]] void Malformed(const std::string& What)
{
    throw EUpdateError("The update description is malformed: " + What + ".");
}

// The signed part's "key=value" lines; comments and blank lines are skipped.
std::map<std::string, std::string> ReadFields(std::string_view Signed)
{
    std::map<std::string, std::string> Fields;
    while (!Signed.empty()) {
        const std::size_t End = Signed.find('\n');
        // Without a newline End is npos, so the last line is the whole rest and the loop then
        // ends.
        std::string_view Line = Signed.substr(0, End);
        Signed = End == std::string_view::npos ? std::string_view() : Signed.substr(End + 1);
        if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
        if (Line.empty() || Line.front() == '#') continue;
        // Only the first '=' separates, so a value may contain more of them; an empty key is
        // refused.
        const std::size_t Equals = Line.find('=');
        if (Equals == std::string_view::npos || Equals == 0) Malformed("a line is no key=value pair");
        const std::string Key(Line.substr(0, Equals));
        // emplace keeps the first entry and reports a duplicate, which is refused instead of
        // letting one of the two win silently.
        if (!Fields.emplace(Key, std::string(Line.substr(Equals + 1))).second) Malformed("'" + Key + "' appears twice");
    }
    return Fields;
}

// A key with an empty value is treated as missing.
std::string Field(const std::map<std::string, std::string>& Fields, const std::string& Key)
{
    const auto Found = Fields.find(Key);
    if (Found == Fields.end() || Found->second.empty()) Malformed("'" + Key + "' is missing");
    return Found->second;
}

}  // namespace

// Reads one run of digits per round, then expects the end or a dot. "1.10" gives {1, 10}; "", "1."
// and "1..2" fail because a part has no digits.
TBuildVersion ParseBuildVersion(std::string_view Text)
{
    const std::string NoVersion = "'" + std::string(Text) + "' is no version";
    TBuildVersion Version;
    std::size_t Position = 0;
    for (;;) {
        const std::size_t Start = Position;
        std::uint32_t Part = 0;
        for (; Position < Text.size() && Text[Position] >= '0' && Text[Position] <= '9'; ++Position) {
            // Reached at a tenth digit; the largest part is thus 999999999, below the 32-bit limit
            // of 4294967295.
            if (Position - Start == 9) Malformed(NoVersion);  // keeps every part within 32 bits
            Part = Part * 10 + static_cast<std::uint32_t>(Text[Position] - '0');
        }
        // A fifth part is refused here, when four are already stored.
        if (Position == Start || Version.size() == 4) Malformed(NoVersion);
        Version.push_back(Part);
        if (Position == Text.size()) return Version;
        if (Text[Position++] != '.') Malformed(NoVersion);
    }
}

bool IsNewer(const TBuildVersion& Candidate, const TBuildVersion& Running)
{
    // The first differing part decides: 1.10 is newer than 1.9 since 10 > 9, while 1.2 and 1.2.0
    // are equal and neither is newer.
    for (std::size_t I = 0; I < std::max(Candidate.size(), Running.size()); ++I) {
        const std::uint32_t A = I < Candidate.size() ? Candidate[I] : 0;
        const std::uint32_t B = I < Running.size() ? Running[I] : 0;
        if (A != B) return A > B;
    }
    return false;
}

TUpdateDescription ReadUpdateDescription(std::string_view Text, const TPublicKey& Key)
{
    // The last occurrence is used, and it must start a line, so the same word inside a comment or
    // value is not taken for the signature.
    const std::size_t At = Text.rfind(SignatureKey);
    if (At == std::string_view::npos || (At != 0 && Text[At - 1] != '\n')) Malformed("it carries no signature");
    std::string_view Hex = Text.substr(At + SignatureKey.size());
    while (!Hex.empty() && (Hex.back() == '\n' || Hex.back() == '\r')) Hex.remove_suffix(1);
    const auto Signature = FromHex<64>(Hex);
    if (!Signature) Malformed("the signature is no 128 hexadecimal digits");
    // Includes the newline before the signature line, as the writer signs it.
    const std::string_view Signed = Text.substr(0, At);
    if (!SignatureMatches(Key, Signed, *Signature)) {
        throw EUpdateError("The update description's signature does not match the maker's key.");
    }
    const auto Fields = ReadFields(Signed);
    TUpdateDescription Description{Field(Fields, "version"), Field(Fields, "file"), {}};
    // Called only to refuse a malformed version here; the parsed result is dropped and the text
    // kept.
    ParseBuildVersion(Description.Version);
    const auto Sha256 = FromHex<32>(Field(Fields, "sha256"));
    if (!Sha256) Malformed("'sha256' is no 64 hexadecimal digits");
    Description.Sha256 = *Sha256;
    return Description;
}

std::string WriteUpdateDescription(const TUpdateDescription& Description, const TPrivateKey& Key)
{
    // The final newline belongs to the signed bytes and puts "signature=" at the start of a line,
    // where the reader demands it.
    const std::string Signed = "# Harrowmark update description\nversion=" + Description.Version +
                               "\nfile=" + Description.File + "\nsha256=" + HexText(Description.Sha256) + "\n";
    return Signed + std::string(SignatureKey) + HexText(Sign(Key, Signed)) + "\n";
}

}  // namespace harrowmark::app
