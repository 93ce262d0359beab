// The options of a whole table, in their fixed order, each at most once.
#include "db/sql/DataQuery.h"

#include <utility>

namespace cairn {

void TDataQuery::ParseTableOptions(bool AllowNoBackup)
{
    if (FParser.CheckTokenSymbol("TEXT")) ParseTextIndexOption();
    if (FParser.SkipTokenSymbol("DESCRIPTION")) {
        FDefinition.Description = ParseTokenValue();
        FDefinition.DescriptionSet = true;
    }
    if (FParser.SkipTokenSymbol("INDEX")) {
        FParser.ErrorIfNotSkipSymbol("PAGE");
        FParser.ErrorIfNotSkipSymbol("SIZE");
        FDefinition.IndexPageSize = ParseInteger();
        FDefinition.IndexPageSizeSet = true;
    }
    if (FParser.SkipTokenSymbol("BLOB")) {
        FParser.ErrorIfNotSkipSymbol("BLOCK");
        FParser.ErrorIfNotSkipSymbol("SIZE");
        FDefinition.BlobBlockSize = ParseInteger();
        FDefinition.BlobBlockSizeSet = true;
    }
    if (FParser.CheckTokenSymbol("LOCALE")) ParseLocaleOption();
    if (FParser.SkipTokenSymbol("ENCRYPTED")) {
        FParser.ErrorIfNotSkipSymbol("WITH");
        FDefinition.EncryptionPassword = ParseStringLiteral("String");
        FDefinition.Encrypted = !FDefinition.EncryptionPassword.empty();
        FDefinition.EncryptedSet = true;
    }
    ParseUserVersion();
    ParseUserVersion();
    if (FParser.SkipTokenSymbol("LAST")) {
        FParser.ErrorIfNotSkipSymbol("AUTOINC");
        FDefinition.LastAutoInc = ParseInteger();
        FDefinition.StructureAltered = true;
    }
    if (AllowNoBackup && FParser.SkipTokenSymbol("NOBACKUP")) FDefinition.NoBackups = true;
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
    FDefinition.TextIndex = std::move(index);
    if (FParser.SkipTokenSymbol("STOP")) {
        FParser.ErrorIfNotSkipSymbol("WORDS");
        FDefinition.StopWords.clear();
        std::string word;
        for (const char c : ParseStringLiteral("String") + ' ') {
            if (static_cast<unsigned char>(c) > ' ') word.push_back(c);
            else if (!word.empty()) FDefinition.StopWords.push_back(std::exchange(word, {}));
        }
        FDefinition.StopWordsSet = true;
    }
    const auto charSet = [this] {
        FParser.ErrorIfNotSkipSymbol("CHARS");
        TCharSet set;
        for (const char c : ParseStringLiteral("String")) set.set(static_cast<unsigned char>(c));
        return set;
    };
    if (FParser.SkipTokenSymbol("SPACE")) {
        FDefinition.SpaceChars = charSet();
        FDefinition.SpaceCharsSet = true;
    }
    if (FParser.SkipTokenSymbol("INCLUDE")) {
        FDefinition.IncludeChars = charSet();
        FDefinition.IncludeCharsSet = true;
    }
}

// LOCALE CODE number (0 or a locale the engine knows) or LOCALE name.
void TDataQuery::ParseLocaleOption()
{
    FParser.NextToken();
    if (FParser.SkipTokenSymbol("CODE")) {
        if (!FParser.CheckToken(TokenInteger)) FParser.ErrorExpected("locale code");
        FParser.MarkSaveToken();
        const std::string written = FParser.TokenLiteralString();
        FDefinition.LocaleID = ParseInteger();
        if (FDefinition.LocaleID != AnsiLocaleID && !FEngine.IsValidLocale(FDefinition.LocaleID))
            FParser.Error("Expected locale code but instead found " + written, FParser.SaveTokenLine(),
                          FParser.SaveTokenColumn());
    } else {
        if (!FParser.TokenIsSymbol()) FParser.ErrorExpected("locale constant");
        const auto id = FEngine.FindLocale(FParser.TokenAsString());
        if (!id) FParser.ErrorExpected("locale constant");
        FDefinition.LocaleID = *id;
        FParser.NextToken();
    }
    FDefinition.LocaleIDSet = true;
}

// USER MAJOR VERSION n or USER MINOR VERSION n.
void TDataQuery::ParseUserVersion()
{
    if (!FParser.SkipTokenSymbol("USER")) return;
    const bool major = FParser.CheckTokenSymbol("MAJOR");
    if (!major && !FParser.CheckTokenSymbol("MINOR")) FParser.ErrorExpected("MAJOR or MINOR");
    FParser.NextToken();
    FParser.ErrorIfNotSkipSymbol("VERSION");
    const auto version = static_cast<std::uint16_t>(ParseBoundedInteger(65535));
    (major ? FDefinition.UserMajorVersion : FDefinition.UserMinorVersion) = version;
    (major ? FDefinition.UserMajorVersionSet : FDefinition.UserMinorVersionSet) = true;
}

}  // namespace cairn
