// The four scripts the monitor runs on its log table, as it writes them
// (lines joined with CR LF), parsed field by field.

#include "SqlTestSupport.h"

#include "db/engine/data/DataTypes.h"

namespace cairn::test {
namespace {

// Each test builds a script with Lines, hands it to PrepareOne and compares the prepared statement
// and its TDataQuery with values written out by hand. ExpectField and ExpectDefaultOptions hold
// the checks that CREATE and ALTER share; whatever differs between those two, such as the add and
// default-value flags, is checked in the tests themselves. The expectations depend on the exact
// script text, down to quotes and line positions, so a script and its checks have to change
// together.
std::string Lines(std::initializer_list<const char*> Lines)
{
    std::string text;
    // The last line gets its CR LF too, so even a one-line script ends in a line break.
    for (const char* line : Lines) text.append(line).append("\r\n");
    return text;
}

// Name is the bare column name, while Literal is the name as the script spells it: "Id" keeps its
// quotes there, the unquoted Status has none. Length is 0 for types declared without one.
struct TFieldSeen {
    const char* Name;
    const char* Literal;
    std::uint8_t DataType, SubType;
    std::uint16_t Length;
};

void ExpectField(const TCreateField& Field, const TFieldSeen& Expected)
{
    // The same checks run for several fields, so the trace is what tells which one failed.
    SCOPED_TRACE(Expected.Name);
    EXPECT_EQ(Field.FFieldName, Expected.Name);
    EXPECT_EQ(Field.FExpressionLiteral, Expected.Literal);
    EXPECT_EQ(Field.FDataType, Expected.DataType);
    EXPECT_EQ(Field.FSubType, Expected.SubType);
    EXPECT_EQ(Field.FLength, Expected.Length);
    EXPECT_EQ(Field.FDecimals, 0);
    // FAddField, FDefaultValueSet and the two existence flags are left out on purpose: they differ
    // between the scripts, and the callers check them.
    EXPECT_FALSE(Field.FDescriptionSet || Field.FRequiredSet || Field.FCharCaseSet || Field.FCompressionSet ||
                 Field.FMinimumValueSet || Field.FMaximumValueSet || Field.FRedefineField || Field.FDropField);
    EXPECT_EQ(Field.FAtPos, 0);
}

// The table options nobody wrote keep their defaults.
void ExpectDefaultOptions(const TDataQuery& Query)
{
    const TTableDefinitionClauses& d = Query.FDefinition;
    EXPECT_FALSE(d.TextIndex);
    EXPECT_FALSE(d.StopWordsSet || d.SpaceCharsSet || d.IncludeCharsSet || d.DescriptionSet);
    // A Set flag tells whether the script wrote the option; the value beside it holds the default
    // either way, hence 4096 and 512 below with both flags false. The locale and the major version
    // are not checked here because CREATE writes them and ALTER does not.
    EXPECT_FALSE(d.IndexPageSizeSet || d.BlobBlockSizeSet || d.EncryptedSet || d.Encrypted);
    EXPECT_EQ(d.IndexPageSize, 4096);
    EXPECT_EQ(d.BlobBlockSize, 512);
    EXPECT_FALSE(d.UserMinorVersionSet);
    EXPECT_EQ(d.LastAutoInc, -1);
    EXPECT_FALSE(d.NoBackups || d.StructureAltered);
}

using ApplicationStatements = SqlTest;

TEST_F(ApplicationStatements, EmptyTheLogTable)
{
    const auto statement = PrepareOne(FEngine, Lines({R"(EMPTY TABLE IF EXISTS "harrowmark")"}));
    const TDataQuery& query = statement->DataQuery();
    EXPECT_EQ(statement->FStatementType, scEmptyTable);
    EXPECT_EQ(query.FQueryType, 7);
    EXPECT_EQ(query.FResultTableName, "harrowmark");
    EXPECT_TRUE(query.FOnlyIfExists);
    EXPECT_FALSE(query.FOnlyIfNotExists);
    // The statement text comes back without the CR LF that Lines put after it.
    EXPECT_EQ(query.FStatementText, R"(EMPTY TABLE IF EXISTS "harrowmark")");
    EXPECT_EQ(statement->FTableName, "harrowmark");
    EXPECT_EQ(statement->FParametersCount, 0u);
    EXPECT_TRUE(statement->FWantLiveResult);
}

TEST_F(ApplicationStatements, CreateTheLogTable)
{
    const auto statement = PrepareOne(FEngine, Lines({
                                                   R"(CREATE TABLE IF NOT EXISTS "harrowmark")",
                                                   "(",
                                                   R"(   "Id" AUTOINC,)",
                                                   R"(   "Timestamp" TIMESTAMP DEFAULT CURRENT_TIMESTAMP,)",
                                                   R"(   "Host" VARCHAR(30),)",
                                                   R"(   "FromIpAddress" VARCHAR(15),)",
                                                   R"(   "MsRoundTripTime" INTEGER,)",
                                                   R"(   "BytesReceived" INTEGER,)",
                                                   R"(PRIMARY KEY ("RecordID") COMPRESS NONE)",
                                                   "LOCALE CODE 0",
                                                   "USER MAJOR VERSION 1",
                                                   ")",
                                               }));
    const TDataQuery& query = statement->DataQuery();
    EXPECT_EQ(statement->FStatementType, scCreateTable);
    EXPECT_EQ(query.FResultTableName, "harrowmark");
    EXPECT_TRUE(query.FOnlyIfNotExists);
    EXPECT_FALSE(query.FOnlyIfExists);

    // AUTOINC is an integer told apart by its subtype, and VARCHAR(30) is TypeChar with length 30.
    const TFieldSeen fields[] = {
        {"Id", R"("Id")", TypeInteger, SubTypeAutoInc, 0},
        {"Timestamp", R"("Timestamp")", TypeTimestamp, 0, 0},
        {"Host", R"("Host")", TypeChar, 0, 30},
        {"FromIpAddress", R"("FromIpAddress")", TypeChar, 0, 15},
        {"MsRoundTripTime", R"("MsRoundTripTime")", TypeInteger, 0, 0},
        {"BytesReceived", R"("BytesReceived")", TypeInteger, 0, 0},
    };
    // This must stop the test on a mismatch, since the loop indexes the parsed fields by the size
    // of the expected list.
    ASSERT_EQ(query.FDefinition.Fields.size(), std::size(fields));
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        const TCreateField& field = *query.FDefinition.Fields[i];
        // Timestamp, at index 1, is the one column with a DEFAULT; reordering the columns means
        // changing this index.
        const bool isTimestamp = i == 1;
        EXPECT_EQ(field.FDefaultValueSet, isTimestamp) << i;
        // The default is kept as the expression's text, not as a computed time.
        EXPECT_EQ(field.FDefaultValue, isTimestamp ? "CURRENT_TIMESTAMP" : "") << i;
        EXPECT_FALSE(field.FAddField || field.FOnlyIfExists || field.FOnlyIfNotExists) << i;
        ExpectField(field, fields[i]);
    }

    ASSERT_EQ(query.FDefinition.Indexes.size(), 1u);
    const TCreateIndex& primary = *query.FDefinition.Indexes[0];
    EXPECT_TRUE(primary.FPrimary);
    EXPECT_EQ(primary.FIndexName, "");
    EXPECT_EQ(primary.FCompressionLevel, icNone);
    EXPECT_FALSE(primary.FUnique || primary.FCaseInsensitive || primary.FNoKeyStats || primary.FAddIndex ||
                 primary.FRedefineIndex || primary.FDropIndex || primary.FTextIndex);
    EXPECT_EQ(primary.FLine, 9u);
    EXPECT_EQ(primary.FColumn, 1u);
    ASSERT_EQ(primary.FFieldsList.size(), 1u);
    // The key names a column that the script's own list does not declare; parsing accepts it and
    // keeps the name as written.
    EXPECT_EQ(primary.FFieldsList[0]->FFieldName, "RecordID");
    EXPECT_FALSE(primary.FFieldsList[0]->FDescending);

    EXPECT_TRUE(query.FDefinition.LocaleIDSet);
    EXPECT_EQ(query.FDefinition.LocaleID, 0);
    EXPECT_TRUE(query.FDefinition.UserMajorVersionSet);
    EXPECT_EQ(query.FDefinition.UserMajorVersion, 1);
    ExpectDefaultOptions(query);
}

TEST_F(ApplicationStatements, AddTheLaterColumns)
{
    const auto statement = PrepareOne(FEngine, Lines({
                                                   R"(ALTER TABLE IF EXISTS "harrowmark")",
                                                   "ADD IF NOT EXISTS Status VARCHAR(10),",
                                                   "ADD IF NOT EXISTS ToIPAddress VARCHAR(15);",
                                               }));
    const TDataQuery& query = statement->DataQuery();
    EXPECT_EQ(statement->FStatementType, scAlterTable);
    EXPECT_EQ(query.FResultTableName, "harrowmark");
    EXPECT_TRUE(query.FOnlyIfExists);
    ASSERT_EQ(query.FDefinition.Fields.size(), 2u);
    // These names are written without quotes, so name and literal are the same.
    ExpectField(*query.FDefinition.Fields[0], {"Status", "Status", TypeChar, 0, 10});
    ExpectField(*query.FDefinition.Fields[1], {"ToIPAddress", "ToIPAddress", TypeChar, 0, 15});
    for (const auto& field : query.FDefinition.Fields) {
        EXPECT_TRUE(field->FAddField);
        EXPECT_TRUE(field->FOnlyIfNotExists);
        EXPECT_FALSE(field->FOnlyIfExists || field->FDefaultValueSet);
    }
    EXPECT_TRUE(query.FDefinition.Indexes.empty());
    EXPECT_FALSE(query.FDefinition.LocaleIDSet || query.FDefinition.UserMajorVersionSet);
    ExpectDefaultOptions(query);
}

TEST_F(ApplicationStatements, ExportTheLogTable)
{
    const auto statement = PrepareOne(FEngine, Lines({R"(EXPORT TABLE harrowmark TO "harrowmark.csv" WITH HEADERS)"}));
    const TDataQuery& query = statement->DataQuery();
    ASSERT_EQ(statement->FStatementType, scExportTable);
    // An assertion, because the checks below dereference FExport.
    ASSERT_TRUE(query.FExport);
    EXPECT_EQ(query.FResultTableName, "harrowmark");
    EXPECT_EQ(query.FExport->FileName, "harrowmark.csv");
    EXPECT_TRUE(query.FExport->Headers);
    EXPECT_FALSE(query.FOnlyIfExists || query.FResultExclusive);
    // The script asks only for headers, so the delimiter, formats and decimal separator from here
    // on are defaults.
    EXPECT_EQ(query.FExport->Delimiter, ',');
    // With no column list written the optional stays empty, which is distinct from holding an
    // empty list.
    EXPECT_FALSE(query.FExport->Columns.has_value());
    EXPECT_EQ(query.FExport->DateFormat, "yyyy-mm-dd");
    EXPECT_EQ(query.FExport->TimeFormat, "hh:mm:ss.zzz ampm");
    EXPECT_EQ(query.FExport->DecSeparator, '.');
}

}  // namespace
}  // namespace cairn::test
