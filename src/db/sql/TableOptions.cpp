// The options of a whole table, in their fixed order, each at most once.
#include "db/sql/DataQuery.h"

#include <utility>

namespace cairn {

// Each option is tested at its place in the sequence, so one written out of order is not consumed
// and remains the current token for the caller. The Set flags record which clauses were written,
// apart from the value given.
void TDataQuery::ParseTableOptions(bool AllowNoBackup)
{
    // TEXT is only checked, not skipped, because the helper records that token's position as the
    // start of the clause.
    if (FParser.CheckTokenSymbol("TEXT")) ParseTextIndexOption();
    if (FParser.SkipTokenSymbol("DESCRIPTION")) {
        FDescription = ParseTokenValue();
        FDescriptionSet = true;
    }
    if (FParser.SkipTokenSymbol("INDEX")) {
        FParser.ErrorIfNotSkipSymbol("PAGE");
        FParser.ErrorIfNotSkipSymbol("SIZE");
        FIndexPageSize = ParseInteger();
        FIndexPageSizeSet = true;
    }
    if (FParser.SkipTokenSymbol("BLOB")) {
        FParser.ErrorIfNotSkipSymbol("BLOCK");
        FParser.ErrorIfNotSkipSymbol("SIZE");
        FBlobBlockSize = ParseInteger();
        FBlobBlockSizeSet = true;
    }
    if (FParser.CheckTokenSymbol("LOCALE")) ParseLocaleOption();
    if (FParser.SkipTokenSymbol("ENCRYPTED")) {
        FParser.ErrorIfNotSkipSymbol("WITH");
        FEncryptionPassword = ParseStringLiteral("String");
        // An empty password still counts as a written clause: FEncryptedSet becomes true while
        // FEncrypted stays false.
        FEncrypted = !FEncryptionPassword.empty();
        FEncryptedSet = true;
    }
    // Two calls let MAJOR and MINOR appear in either order, or just one of them; a call that finds
    // no USER does nothing.
    ParseUserVersion();
    ParseUserVersion();
    if (FParser.SkipTokenSymbol("LAST")) {
        FParser.ErrorIfNotSkipSymbol("AUTOINC");
        FLastAutoInc = ParseInteger();
        FStructureAltered = true;
    }
    // When AllowNoBackup is false the keyword is not even tested, so NOBACKUP stays unread for the
    // caller to deal with.
    if (AllowNoBackup && FParser.SkipTokenSymbol("NOBACKUP")) FNoBackups = true;
}

// TEXT INDEX ([columns]) [STOP WORDS 'words'] [SPACE CHARS 'chars']
// [INCLUDE CHARS 'chars']
void TDataQuery::ParseTextIndexOption()
{
    auto index = std::make_unique<TCreateIndex>();
    index->FDataQuery = this;
    index->FTextIndex = true;
    index->FLine = FParser.TokenLine();
    index->FColumn = FParser.TokenColumn();
    FParser.NextToken();
    FParser.ErrorIfNotSkipSymbol("INDEX");
    ParseIndexColumns(*index, true);
    // Ownership moves only after the columns have parsed, so an exception there leaves the
    // previous FCreateTextIndex in place.
    FCreateTextIndex = std::move(index);
    if (FParser.SkipTokenSymbol("STOP")) {
        FParser.ErrorIfNotSkipSymbol("WORDS");
        FStopWords.clear();
        std::string word;
        // The added blank flushes the last word: 'the and' stores "the" at the inner blank and
        // "and" at the added one. Every byte up to 32 separates words, and the unsigned cast keeps
        // bytes from 128 up inside them.
        for (const char c : ParseStringLiteral("String") + ' ') {
            if (static_cast<unsigned char>(c) > ' ') word.push_back(c);
            else if (!word.empty()) FStopWords.push_back(std::exchange(word, {}));
        }
        FStopWordsSet = true;
    }
    // Shared by SPACE and INCLUDE, whose clauses differ only in the first keyword. The cast
    // matters because a signed char from 128 up would otherwise be a negative position.
    const auto charSet = [this] {
        FParser.ErrorIfNotSkipSymbol("CHARS");
        TCharSet set;
        for (const char c : ParseStringLiteral("String")) set.set(static_cast<unsigned char>(c));
        return set;
    };
    if (FParser.SkipTokenSymbol("SPACE")) {
        FSpaceChars = charSet();
        FSpaceCharsSet = true;
    }
    if (FParser.SkipTokenSymbol("INCLUDE")) {
        FIncludeChars = charSet();
        FIncludeCharsSet = true;
    }
}

// LOCALE CODE number (0 or a locale the engine knows) or LOCALE name.
void TDataQuery::ParseLocaleOption()
{
    FParser.NextToken();
    if (FParser.SkipTokenSymbol("CODE")) {
        if (!FParser.CheckToken(TokenInteger)) FParser.ErrorExpected("locale code");
        // The position and text of the number are saved before ParseInteger moves past it, so a
        // rejected code is reported where it was written.
        FParser.MarkSaveToken();
        const std::string written = FParser.TokenLiteralString();
        FLocaleID = ParseInteger();
        if (FLocaleID != AnsiLocaleID && !FEngine.IsValidLocale(FLocaleID))
            FParser.Error("Expected locale code but instead found " + written, FParser.SaveTokenLine(),
                          FParser.SaveTokenColumn());
    } else {
        if (!FParser.TokenIsSymbol()) FParser.ErrorExpected("locale constant");
        const auto id = FEngine.FindLocale(FParser.TokenAsString());
        // The lookup is checked before NextToken, so the unknown name is still the current token
        // when the error is raised.
        if (!id) FParser.ErrorExpected("locale constant");
        FLocaleID = *id;
        FParser.NextToken();
    }
    FLocaleIDSet = true;
}

// USER MAJOR VERSION n or USER MINOR VERSION n.
void TDataQuery::ParseUserVersion()
{
    if (!FParser.SkipTokenSymbol("USER")) return;
    // The choice is remembered before the token is consumed, since it later selects both the value
    // and its Set flag.
    const bool major = FParser.CheckTokenSymbol("MAJOR");
    if (!major && !FParser.CheckTokenSymbol("MINOR")) FParser.ErrorExpected("MAJOR or MINOR");
    FParser.NextToken();
    FParser.ErrorIfNotSkipSymbol("VERSION");
    // The bound is the largest 16-bit value, so the narrowing cast loses nothing.
    const auto version = static_cast<std::uint16_t>(ParseBoundedInteger(65535));
    (major ? FUserMajorVersion : FUserMinorVersion) = version;
    (major ? FUserMajorVersionSet : FUserMinorVersionSet) = true;
}

}  // namespace cairn
