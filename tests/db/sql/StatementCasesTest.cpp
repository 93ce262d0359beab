// Statements that parse, with the fields each one sets.

#include "SqlTestSupport.h"

#include "db/engine/data/DataTypes.h"

#include <functional>

namespace cairn::test {
namespace {

// A script that must parse, and the checks to run on the query it produced. The checks are
// functions because each statement sets different fields.
struct TParseCase {
    const char* Script;
    std::function<void(const TDataQuery&)> Check;
};

// Gives an empty field when the index is out of range, so a missing column shows up as failed
// expectations rather than a read past the end. The empty field is static because a reference to
// it is returned.
const TCreateField& Field(const TDataQuery& Query, std::size_t Index)
{
    static const TCreateField none;
    return Index < Query.FDefinition.Fields.size() ? *Query.FDefinition.Fields[Index] : none;
}

using StatementCases = SqlTest;

TEST_F(StatementCases, ParseIntoTheirFields)
{
    const TParseCase cases[] = {
        {"create Table t (a int)", [](const TDataQuery& q) {
             EXPECT_EQ(q.FQueryType, scCreateTable);
             EXPECT_EQ(Field(q, 0).FFieldName, "a");
             EXPECT_EQ(Field(q, 0).FDataType, TypeInteger);
         }},
        // Function and constant names must be quoted; other words need not be.
        {R"(CREATE TABLE [my table] ("Count" INT, [Left] INT, "TRUE" BOOL, Status INT, Timestamp INT, " pad " INT))", [](const TDataQuery& q) {
             EXPECT_EQ(q.FResultTableName, "my table");
             ASSERT_EQ(q.FDefinition.Fields.size(), 6u);
             const char* names[] = {"Count", "Left", "TRUE", "Status", "Timestamp", "pad"};
             // The name written as " pad " is expected without its spaces: quoted names are
             // trimmed at both ends.
             for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(Field(q, i).FFieldName, names[i]);
         }},
        // A comma after the last column.
        {"CREATE TABLE t (a INT,)", [](const TDataQuery& q) { EXPECT_EQ(q.FDefinition.Fields.size(), 1u); }},
        // Every column option, in order; the PRIMARY KEY column goes first.
        {"CREATE TABLE t (a VARCHAR(10) DESCRIPTION 'the a' NOT NULL UNIQUE DEFAULT 'x''y' MINIMUM - 5 "
         "MAX +9.5 CHARCASE UPPER COMPRESS 255, b INT NULLABLE PRIMARY KEY DEFAULT TRUE MIN CURRENT_DATE "
         "CHARCASE lower, c INT CHARCASE NOCHANGE)",
         [](const TDataQuery& q) {
             const TCreateField& a = Field(q, 0);
             EXPECT_EQ(a.FDescription, "the a");
             // The Set flags record that an option was written at all, apart from its value. That
             // is how NULLABLE on column b, with FRequiredSet true and FRequired false, differs
             // from saying nothing.
             EXPECT_TRUE(a.FDescriptionSet && a.FRequired && a.FRequiredSet);
             // A doubled apostrophe inside a literal stands for one.
             EXPECT_EQ(a.FDefaultValue, "x'y");
             // Limits and defaults are kept as text. The space between the sign and the number is
             // dropped, while a written plus sign stays.
             EXPECT_EQ(a.FMinimumValue, "-5");
             EXPECT_EQ(a.FMaximumValue, "+9.5");
             EXPECT_TRUE(a.FDefaultValueSet && a.FMinimumValueSet && a.FMaximumValueSet);
             EXPECT_EQ(a.FCharCase, ccUpper);
             EXPECT_EQ(a.FCompression, 255);
             EXPECT_TRUE(a.FCompressionSet);
             const TCreateField& b = Field(q, 1);
             EXPECT_TRUE(b.FRequiredSet && !b.FRequired);
             // Constants such as TRUE and CURRENT_DATE are kept as their words and aren't
             // evaluated by the parser.
             EXPECT_EQ(b.FDefaultValue, "TRUE");
             EXPECT_EQ(b.FMinimumValue, "CURRENT_DATE");
             EXPECT_EQ(b.FCharCase, ccLower);
             // NOCHANGE may look like leaving the option out, so the flag is what shows that it
             // was given.
             EXPECT_TRUE(Field(q, 2).FCharCaseSet);
             EXPECT_EQ(Field(q, 2).FCharCase, ccNoChange);
             // Column options create indexes of their own: UNIQUE on a and PRIMARY KEY on b. The
             // primary key takes the first place although its column comes second.
             ASSERT_EQ(q.FDefinition.Indexes.size(), 2u);
             EXPECT_TRUE(q.FDefinition.Indexes[0]->FPrimary);
             EXPECT_EQ(q.FDefinition.Indexes[0]->FFieldsList[0]->FFieldName, "b");
             // The column, counted from 1, of the word PRIMARY in the script.
             EXPECT_EQ(q.FDefinition.Indexes[0]->FColumn, 147u);
             EXPECT_FALSE(q.FDefinition.Indexes[1]->FPrimary);
             EXPECT_TRUE(q.FDefinition.Indexes[1]->FUnique);
             // An index made by UNIQUE on a column takes the name of that column.
             EXPECT_EQ(q.FDefinition.Indexes[1]->FIndexName, "a");
         }},
        // A primary key clause with all its parts goes before a UNIQUE column.
        {"CREATE TABLE t (a INT UNIQUE, b INT, CONSTRAINT pk UNIQUE NOCASE PRIMARY KEY (a DESC, b ASCENDING, "
         "\"RecordHash\" DESCENDING) COMPRESS TRAILBYTE NOKEYSTATS)",
         [](const TDataQuery& q) {
             ASSERT_EQ(q.FDefinition.Indexes.size(), 2u);
             const TCreateIndex& pk = *q.FDefinition.Indexes[0];
             EXPECT_TRUE(pk.FPrimary && pk.FUnique && pk.FCaseInsensitive && pk.FNoKeyStats);
             // The name given after CONSTRAINT isn't kept for a primary key.
             EXPECT_EQ(pk.FIndexName, "");
             EXPECT_EQ(pk.FCompressionLevel, icTrailByte);
             // For a separate clause the position is that of its first word, CONSTRAINT, not of
             // PRIMARY as with a column option.
             EXPECT_EQ(pk.FColumn, 38u);
             ASSERT_EQ(pk.FFieldsList.size(), 3u);
             EXPECT_TRUE(pk.FFieldsList[0]->FDescending);
             EXPECT_FALSE(pk.FFieldsList[1]->FDescending);
             // RecordHash isn't among the columns declared in this statement, yet the parser
             // accepts it in a key.
             EXPECT_EQ(pk.FFieldsList[2]->FFieldName, "RecordHash");
             EXPECT_EQ(q.FDefinition.Indexes[1]->FIndexName, "a");
         }},
        // Every table option in order; those that end the column list may follow a comma.
        {"CREATE TABLE t (a INT, TEXT INDEX (a) STOP WORDS ' the  a\tof ' SPACE CHARS ' -' INCLUDE CHARS '_' "
         "DESCRIPTION 'log' INDEX PAGE SIZE 8192 BLOB BLOCK SIZE 1024 LOCALE ansi ENCRYPTED WITH 'pw' "
         "USER MINOR VERSION 2 USER MAJOR VERSION 3 LAST AUTOINC 41)",
         [](const TDataQuery& q) {
             ASSERT_TRUE(q.FDefinition.TextIndex);
             EXPECT_TRUE(q.FDefinition.TextIndex->FTextIndex);
             EXPECT_EQ(q.FDefinition.TextIndex->FFieldsList.size(), 1u);
             // Stop words are split at runs of blanks and tabs, and blanks at either end give no
             // empty words.
             EXPECT_EQ(q.FDefinition.StopWords, (std::vector<std::string>{"the", "a", "of"}));
             const TCharSet& space = q.FDefinition.SpaceChars;
             // Checking the count as well as the members shows that the set holds just the
             // characters written and nothing added from a default.
             EXPECT_TRUE(space[' '] && space['-'] && space.count() == 2);
             EXPECT_TRUE(q.FDefinition.IncludeChars['_'] && q.FDefinition.IncludeChars.count() == 1);
             EXPECT_TRUE(q.FDefinition.StopWordsSet && q.FDefinition.SpaceCharsSet && q.FDefinition.IncludeCharsSet);
             EXPECT_EQ(q.FDefinition.Description, "log");
             EXPECT_EQ(q.FDefinition.IndexPageSize, 8192);
             EXPECT_EQ(q.FDefinition.BlobBlockSize, 1024);
             EXPECT_TRUE(q.FDefinition.IndexPageSizeSet && q.FDefinition.BlobBlockSizeSet && q.FDefinition.LocaleIDSet);
             EXPECT_EQ(q.FDefinition.LocaleID, 0);
             EXPECT_TRUE(q.FDefinition.Encrypted && q.FDefinition.EncryptedSet);
             EXPECT_EQ(q.FDefinition.EncryptionPassword, "pw");
             // The script gives the minor version before the major one, so mixing the two up would
             // show here.
             EXPECT_EQ(q.FDefinition.UserMajorVersion, 3);
             EXPECT_EQ(q.FDefinition.UserMinorVersion, 2);
             EXPECT_EQ(q.FDefinition.LastAutoInc, 41);
             EXPECT_TRUE(q.FDefinition.StructureAltered);
         }},
        {"CREATE TABLE t (a INT, TEXT INDEX () ENCRYPTED WITH '')", [](const TDataQuery& q) {
             // Empty parentheses still create the text index, only without fields.
             EXPECT_TRUE(q.FDefinition.TextIndex->FFieldsList.empty());
             EXPECT_TRUE(q.FDefinition.EncryptedSet);
             EXPECT_FALSE(q.FDefinition.Encrypted);
         }},
        {"ALTER TABLE t ADD COLUMN c INT AT 2 NOT NULL, REDEFINE COLUMN IF EXISTS b VARCHAR(4) \"new b\" "
         "VARCHAR(5) AT 1, REDEFINE d e, REDEFINE f DATE DEFAULT '2013-05-07', DROP COLUMN IF EXISTS g, DROP h, "
         "REDEFINE PRIMARY KEY (c) LAST AUTOINC 100 NOBACKUP",
         [](const TDataQuery& q) {
             // Added, redefined and dropped columns all go into one list in the order they were
             // written, told apart by flags. The primary key goes into Indexes.
             ASSERT_EQ(q.FDefinition.Fields.size(), 6u);
             const TCreateField& c = Field(q, 0);
             EXPECT_TRUE(c.FAddField && c.FRequired && !c.FOnlyIfNotExists);
             EXPECT_EQ(c.FAtPos, 2);
             const TCreateField& b = Field(q, 1);
             EXPECT_TRUE(b.FRedefineField && b.FOnlyIfExists);
             EXPECT_EQ(b.FFieldName, "b");
             EXPECT_EQ(b.FNewFieldName, "new b");
             // The new name is stored twice: without its quotes as a name, and here exactly as it
             // was written.
             EXPECT_EQ(b.FNewExpressionLiteral, "\"new b\"");
             EXPECT_EQ(b.FLength, 5);
             EXPECT_EQ(b.FAtPos, 1);
             // With a second word that isn't a type, REDEFINE only renames: the new name is set
             // and the data type stays 0. In the next item DATE is a type, so the new name stays
             // empty and the type is set instead.
             EXPECT_EQ(Field(q, 2).FNewFieldName, "e");
             EXPECT_EQ(Field(q, 2).FDataType, 0);
             EXPECT_EQ(Field(q, 3).FNewFieldName, "");
             EXPECT_EQ(Field(q, 3).FDataType, TypeDate);
             EXPECT_EQ(Field(q, 3).FDefaultValue, "2013-05-07");
             EXPECT_TRUE(Field(q, 4).FDropField && Field(q, 4).FOnlyIfExists);
             EXPECT_TRUE(Field(q, 5).FDropField && !Field(q, 5).FOnlyIfExists);
             ASSERT_EQ(q.FDefinition.Indexes.size(), 1u);
             EXPECT_TRUE(q.FDefinition.Indexes[0]->FRedefineIndex && q.FDefinition.Indexes[0]->FPrimary);
             EXPECT_EQ(q.FDefinition.LastAutoInc, 100);
             EXPECT_TRUE(q.FDefinition.StructureAltered && q.FDefinition.NoBackups);
         }},
        // No items at all, only options; and items followed by options after a comma.
        {"ALTER TABLE t DESCRIPTION 'x'", [](const TDataQuery& q) {
             EXPECT_TRUE(q.FDefinition.Fields.empty());
             EXPECT_EQ(q.FDefinition.Description, "x");
         }},
        {"ALTER TABLE t DROP CONSTRAINT pk PRIMARY KEY, ADD x INT, USER MAJOR VERSION 2", [](const TDataQuery& q) {
             // Dropping a primary key also adds an index entry, marked as a drop. The table option
             // after the comma must end the list of items and not be read as another one.
             ASSERT_EQ(q.FDefinition.Indexes.size(), 1u);
             EXPECT_TRUE(q.FDefinition.Indexes[0]->FDropIndex);
             EXPECT_EQ(q.FDefinition.UserMajorVersion, 2);
         }},
        {"EMPTY TABLE memory\\\"log table\";", [](const TDataQuery& q) {
             // The part before the backslash and the quoted name are joined into one table name,
             // without the quotes.
             EXPECT_EQ(q.FResultTableName, "memory\\log table");
         }},
        {"EXPORT TABLE IF EXISTS t EXCLUSIVE TO [/tmp/out file.txt] DELIMITER #9 WITH HEADERS COLUMNS (a, \"b c\", "
         "[d]) DATE 'dd.mm.yyyy' TIME 'hh:mm' DECIMAL ','",
         [](const TDataQuery& q) {
             ASSERT_TRUE(q.FExport);
             EXPECT_TRUE(q.FOnlyIfExists && q.FResultExclusive && q.FExport->Headers);
             EXPECT_EQ(q.FExport->FileName, "/tmp/out file.txt");
             // A character can be given by its code: #9 is the tab. The next script gives one as a
             // quoted text in parentheses.
             EXPECT_EQ(q.FExport->Delimiter, '\t');
             // Plain, quoted and bracketed names may be mixed in one list, and all arrive without
             // their marks.
             EXPECT_EQ(q.FExport->Columns, (std::vector<std::string>{"a", "b c", "d"}));
             EXPECT_EQ(q.FExport->DateFormat, "dd.mm.yyyy");
             EXPECT_EQ(q.FExport->TimeFormat, "hh:mm");
             EXPECT_EQ(q.FExport->DecSeparator, ',');
         }},
        {"EXPORT TABLE t TO out DELIMITER (';')", [](const TDataQuery& q) {
             ASSERT_TRUE(q.FExport);
             EXPECT_EQ(q.FExport->FileName, "out");
             EXPECT_EQ(q.FExport->Delimiter, ';');
         }},
    };
    for (const TParseCase& c : cases) {
        // The checks are functions shared by one loop, so a failure inside them names only its own
        // line. The trace adds the script it belongs to.
        SCOPED_TRACE(c.Script);
        // A script that fails to parse is recorded and the loop goes on. A failed ASSERT inside a
        // check likewise leaves only that check, so one bad case doesn't hide the others.
        try {
            const auto statement = PrepareOne(FEngine, c.Script);
            // The pointer is null when the script held no statement, which PrepareOne has already
            // reported as a failure.
            if (statement) c.Check(statement->DataQuery());
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST_F(StatementCases, DataTypesAndTheirDimensions)
{
    // Several names map to one type, with the subtype telling variants such as CHAR and VARCHAR
    // apart. Length is kept for character and byte types, GUID always being 38. DECIMAL(10,4)
    // keeps only its 4 decimals, and FLOAT(15, 2) keeps neither number. The last row has extra
    // blanks and parentheses around the length.
    struct Case {
        const char* Type;
        std::uint8_t DataType, SubType;
        std::uint16_t Length;
        std::uint8_t Decimals;
    } cases[] = {
        {"VARCHAR(1)", TypeChar, 0, 1, 0},
        {"VARCHAR(512)", TypeChar, 0, 512, 0},
        {"CHAR(3)", TypeChar, SubTypeFixedChar, 3, 0},
        {"CHARACTER(512)", TypeChar, SubTypeFixedChar, 512, 0},
        {"WIDECHAR(256)", TypeChar, SubTypeWideChar, 256, 0},
        {"GUID", TypeChar, SubTypeGuid, 38, 0},
        {"DATE", TypeDate, 0, 0, 0},
        {"TIME", TypeTime, 0, 0, 0},
        {"TIMESTAMP", TypeTimestamp, 0, 0, 0},
        {"BOOLEAN", TypeBoolean, 0, 0, 0},
        {"BOOL", TypeBoolean, 0, 0, 0},
        {"BIT", TypeBoolean, 0, 0, 0},
        {"SMALLINT", TypeSmallInt, 0, 0, 0},
        {"WORD", TypeWord, 0, 0, 0},
        {"INTEGER", TypeInteger, 0, 0, 0},
        {"INT IDENTITY", TypeInteger, SubTypeAutoInc, 0, 0},
        {"AUTOINC", TypeInteger, SubTypeAutoInc, 0, 0},
        {"LARGEINT", TypeLargeInt, 0, 0, 0},
        {"FLOAT", TypeFloat, 0, 0, 0},
        {"FLOAT(15, 2)", TypeFloat, 0, 0, 0},
        {"MONEY", TypeFloat, SubTypeMoney, 0, 0},
        {"DECIMAL", TypeDecimal, 0, 0, 0},
        {"DECIMAL(10,4)", TypeDecimal, 0, 0, 4},
        {"NUMERIC(20, 0)", TypeDecimal, 0, 0, 0},
        {"BYTES(16)", TypeBytes, 0, 16, 0},
        {"BINARY(512)", TypeBytes, 0, 512, 0},
        {"VARBYTES(2)", TypeVarBytes, 0, 2, 0},
        {"VARBINARY(8)", TypeVarBytes, 0, 8, 0},
        {"BLOB", TypeBlob, 0, 0, 0},
        {"LONGVARBINARY", TypeBlob, 0, 0, 0},
        {"MEMO", TypeBlob, SubTypeMemo, 0, 0},
        {"LONGVARCHAR", TypeBlob, SubTypeMemo, 0, 0},
        {"GRAPHIC", TypeBlob, SubTypeGraphic, 0, 0},
        {"varchar ( (7) )", TypeChar, 0, 7, 0},
    };
    for (const auto& c : cases) {
        // Each type is tried in a table of one column, so its field is always at index 0.
        const auto statement = PrepareOne(FEngine, "CREATE TABLE t (a " + std::string(c.Type) + ")");
        // This ends the whole test, as the lines below read through the pointer.
        ASSERT_TRUE(statement);
        const TCreateField& field = Field(statement->DataQuery(), 0);
        EXPECT_EQ(field.FDataType, c.DataType) << c.Type;
        EXPECT_EQ(field.FSubType, c.SubType) << c.Type;
        EXPECT_EQ(field.FLength, c.Length) << c.Type;
        EXPECT_EQ(field.FDecimals, c.Decimals) << c.Type;
    }
}

}  // namespace
}  // namespace cairn::test
