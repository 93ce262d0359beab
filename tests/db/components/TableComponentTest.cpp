// The table component on real files: opening, the fields it offers, logging
// rows with Insert, AsString/AsInteger and Post, and what it refuses.
#include "ComponentFixture.h"

#include "db/engine/core/CairnEngineError.h"
#include "db/engine/data/DataTypes.h"

#include <chrono>
#include <thread>

namespace cairn::testing {
namespace {

using TableComponent = ComponentTest;

// The open fails after the folder's database has been reached, so the checks cover both sides of
// the clean-up: the table ends inactive, with no cursor handle and no hold on the database, while
// the session keeps that database connected. FAIL leaves the test at once, so these checks run
// only after the expected exception.
TEST_F(TableComponent, OpenWithoutTheTableRaises11010AndLeavesTheTableClosed)
{
    auto Table = LogTable();
    try {
        Table->Open();
        FAIL() << "opened a table that does not exist";
    } catch (const ECairnEngineError& Error) {
        EXPECT_EQ(Error.ErrorCode(), 11010);
        EXPECT_STREQ(Error.what(), "Cairn Engine Error # 11010 Table or backup file 'harrowmark' does not exist");
    }
    EXPECT_FALSE(Table->Active());
    EXPECT_EQ(Table->Handle(), nullptr);
    EXPECT_FALSE(Table->HoldsDatabase());
    // The folder's temporary database stays for the next open.
    ASSERT_NE(DefaultSession().FindDatabase(FFolder.Path()), nullptr);
    EXPECT_TRUE(DefaultSession().FindDatabase(FFolder.Path())->Connected());
}

// No table is created here either, yet the error is the missing name and not 11010: the name is
// checked before a table is looked up, and the refused open leaves no hold on the database.
TEST_F(TableComponent, OpenWithoutTableNameIsRefused)
{
    TCairnTable Table;
    Table.SetDatabaseName(FFolder.Path());
    EXPECT_EQ(ErrorText([&] { Table.Open(); }), "Missing table name");
    EXPECT_FALSE(Table.HoldsDatabase());
}

TEST_F(TableComponent, OffersTheVisibleColumnsWithTheirTypesAndSizes)
{
    CreateTable(LogDefinition());
    auto Table = LogTable();
    Table->Open();
    using enum TFieldType;
    const std::vector<std::tuple<std::string, TFieldType, int>> Expected = {
        {"Id", ftAutoInc, 0}, {"Timestamp", ftDateTime, 0}, {"Host", ftString, 30}, {"FromIpAddress", ftString, 15}, {"MsRoundTripTime", ftInteger, 0}, {"BytesReceived", ftInteger, 0}, {"Status", ftString, 10}, {"ToIPAddress", ftString, 15}};
    // ASSERT rather than EXPECT, because the loop indexes Fields() up to the expected count and
    // would read past the end of a shorter list.
    ASSERT_EQ(Table->Fields().size(), Expected.size());
    for (std::size_t I = 0; I < Expected.size(); ++I) {
        const TField& Field = *Table->Fields()[I];
        EXPECT_EQ(Field.FieldName(), std::get<0>(Expected[I]));
        EXPECT_EQ(Field.DataType(), std::get<1>(Expected[I])) << Field.FieldName();
        EXPECT_EQ(Field.Size(), std::get<2>(Expected[I])) << Field.FieldName();
    }
    // The size check above already keeps these two out of the list; this shows that asking for
    // them by name does not reach them either.
    EXPECT_EQ(Table->FindField("RecordID"), nullptr);
    EXPECT_EQ(Table->FindField("RecordHash"), nullptr);
}

TEST_F(TableComponent, MapsEveryEngineTypeToItsFieldType)
{
    using enum TFieldType;
    // The subtype refines the type: TypeChar with 0 gives ftString, but with SubTypeGuid it gives
    // ftGuid. The last two rows hold type codes without a field type, which must yield nullopt and
    // not some default.
    const std::vector<std::tuple<std::uint8_t, std::uint8_t, std::optional<TFieldType>>> Cases = {
        {TypeChar, 0, ftString}, {TypeChar, SubTypeFixedChar, ftFixedChar}, {TypeChar, SubTypeWideChar, ftWideString}, {TypeChar, SubTypeGuid, ftGuid}, {TypeDate, 0, ftDate}, {TypeBlob, 0, ftBlob}, {TypeBlob, SubTypeMemo, ftMemo}, {TypeBlob, SubTypeGraphic, ftGraphic}, {TypeBoolean, 0, ftBoolean}, {TypeSmallInt, 0, ftSmallint}, {TypeInteger, 0, ftInteger}, {TypeInteger, SubTypeAutoInc, ftAutoInc}, {TypeFloat, 0, ftFloat}, {TypeFloat, SubTypeMoney, ftCurrency}, {TypeDecimal, 0, ftBCD}, {TypeBytes, 0, ftBytes}, {TypeTime, 0, ftTime}, {TypeTimestamp, 0, ftDateTime}, {TypeWord, 0, ftWord}, {TypeVarBytes, 0, ftVarBytes}, {TypeLargeInt, 0, ftLargeint}, {13, 0, std::nullopt}, {0, 0, std::nullopt}};
    for (const auto& [Type, SubType, Expected] : Cases)
        EXPECT_EQ(MapFieldType(Type, SubType), Expected) << int(Type) << "/" << int(SubType);
}

TEST_F(TableComponent, LogsRowsWithConsecutiveIdsAndTheAssignedValues)
{
    CreateTable(LogDefinition());
    auto Table = LogTable();
    Table->Open();
    // Id is never assigned in the loop, so the 1 and 2 expected below come from the engine's own
    // numbering.
    for (const char* Host : {"192.0.2.7", "127.0.0.1"}) {
        Table->Insert();
        Table->FieldByName("Host").SetAsString(Host);
        Table->FieldByName("Status").SetAsString("Unreachable");  // 11 characters, 10 kept
        Table->FieldByName("FromIpAddress").SetAsString("192.0.2.7");
        Table->FieldByName("ToIpAddress").SetAsString("198.51.100.4");  // found as ToIPAddress
        Table->FieldByName("MsRoundTripTime").SetAsInteger(23);
        Table->FieldByName("BytesReceived").SetAsInteger(32);
        Table->Post();
        EXPECT_EQ(Table->State(), TDataSetState::dsBrowse);
    }
    // Reopening makes the comparison read the rows through a new open, not from what the component
    // still held after the last Post.
    Table->Close();
    Table->Open();
    const std::vector<std::vector<std::string>> Expected = {
        {"1", "192.0.2.7", "Unreachabl", "192.0.2.7", "198.51.100.4", "23", "32"},
        {"2", "127.0.0.1", "Unreachabl", "192.0.2.7", "198.51.100.4", "23", "32"}};
    // The names are spelled in other cases than the columns on purpose, so the lookup has to
    // ignore case.
    EXPECT_EQ(Rows(*Table, {"ID", "host", "STATUS", "fromipaddress", "ToIpAddress", "MsRoundTripTime",
                            "BytesReceived"}),
              Expected);
}

TEST_F(TableComponent, StringAssignmentKeepsTheColumnWidthAndStoresEmptyAsNull)
{
    CreateTable(LogDefinition());
    auto Table = LogTable();
    Table->Open();
    const std::string Forty = "abcdefghij0123456789ABCDEFGHIJklmnopqrst";
    // Each pair is the text assigned and the text expected back: 40 characters are cut to the
    // column's 30, trailing blanks go, and empty text reads back empty. In the last pair 29 x's
    // and the accented letter make 30 characters but 31 bytes, so a cut at 30 bytes would split
    // the letter; only "yz" may be lost.
    const std::vector<std::pair<std::string, std::string>> Cases = {
        {Forty, Forty.substr(0, 30)},
        {"host.example   ", "host.example"},
        {"", ""},
        // Two bytes of UTF-8, one character in the table.
        {std::string(29, 'x') + "\xC3\xA9" + "yz", std::string(29, 'x') + "\xC3\xA9"},
    };
    // All rows go in first and are read back in a second pass over the same list, so the checks
    // rely on the rows coming back in the order they were appended.
    for (const auto& [Assigned, Stored] : Cases) AppendRow(*Table, Assigned);
    Table->First();
    for (const auto& [Assigned, Stored] : Cases) {
        ASSERT_FALSE(Table->Eof());
        EXPECT_EQ(Table->FieldByName("Host").AsString(), Stored) << Assigned;
        // Only the pair with the empty string expects null; the other three must hold a value.
        EXPECT_EQ(Table->FieldByName("Host").IsNull(), Stored.empty()) << Assigned;
        Table->Next();
    }
}

TEST_F(TableComponent, TimestampIsTheTimeOfTheInsert)
{
    CreateTable(LogDefinition());
    auto Table = LogTable();
    Table->Open();
    Table->Insert();
    // Read before Post, which shows that Insert already fills the column.
    const auto Inserted = Table->FieldByName("Timestamp").AsString();
    // Posted once the clock shows another second than at the insert.
    using std::chrono::floor;
    using std::chrono::seconds;
    // Taken after the insert, so it is never earlier than the row's own second. Inserted at 5.3 s,
    // the loop ends just past 6.0 s; if the clock ticks over between the two reads, it ends one
    // second later still. Either way, a Post that stamped the row anew would show a different
    // time.
    const auto InsertedBy = floor<seconds>(std::chrono::system_clock::now());
    while (floor<seconds>(std::chrono::system_clock::now()) == InsertedBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Table->Post();
    EXPECT_FALSE(Inserted.empty());
    EXPECT_EQ(Table->FieldByName("Timestamp").AsString(), Inserted);
}

TEST_F(TableComponent, RefusesWhatTheStateDoesNotAllow)
{
    CreateTable(LogDefinition());
    auto Table = LogTable();
    EXPECT_EQ(ErrorText([&] { Table->Insert(); }), "Cannot perform this operation on a closed dataset");
    Table->Open();
    EXPECT_EQ(ErrorText([&] { Table->FieldByName("Nope"); }), "Field 'Nope' not found");
    EXPECT_EQ(ErrorText([&] { Table->FieldByName("Host").SetAsString("x"); }), "Table is not in edit or insert mode");
    EXPECT_EQ(ErrorText([&] { Table->SetDatabaseName("/elsewhere/"); }),
              "Cannot perform this operation on an open dataset");
    EXPECT_EQ(ErrorText([&] { Table->Post(); }), "");  // nothing to post
    Table->Insert();
    // The bad text is refused on assignment, not at Post, and the row stays in insert mode: the
    // next assignment to Host still works.
    EXPECT_EQ(ErrorText([&] { Table->FieldByName("MsRoundTripTime").SetAsString("12ms"); }),
              "'12ms' is not a valid integer value");
    Table->FieldByName("Host").SetAsString("cancelled");
    Table->Cancel();
    EXPECT_EQ(Table->State(), TDataSetState::dsBrowse);
    // Being at the end right after First means the table is empty, so the cancelled row was not
    // stored.
    Table->First();
    EXPECT_TRUE(Table->Eof());
}

TEST_F(TableComponent, FailedPostKeepsTheRowUntilCancelledAndTheNextRowIsLogged)
{
    TTableDefinition Definition = LogDefinition();
    // Fields is indexed from 0, while KeyFields below holds field numbers counted from 1, so 2
    // here and 3 there both mean Host.
    Definition.Fields[2].Required = true;  // Host
    TIndexDefinition ByHost;
    ByHost.IndexName = "ByHost";
    ByHost.KeyUnique = true;
    ByHost.KeyFieldCount = 1;
    ByHost.KeyFields[0] = 3;
    Definition.SecondaryIndexes.push_back(ByHost);
    CreateTable(Definition);
    auto Table = LogTable();
    Table->Open();
    AppendRow(*Table, "a");

    Table->Insert();
    EXPECT_EQ(ErrorText([&] { Table->Post(); }), "Field 'Host' must have a value");
    Table->FieldByName("Host").SetAsString("a");
    try {
        Table->Post();
        FAIL() << "a duplicate key was posted";
    } catch (const ECairnEngineError& Error) {
        EXPECT_EQ(Error.ErrorCode(), 9729);
    }
    // A refused Post keeps the insert state and the values typed so far, which is what lets the
    // caller correct Host and post the same row again.
    EXPECT_EQ(Table->State(), TDataSetState::dsInsert);
    EXPECT_EQ(Table->FieldByName("Host").AsString(), "a");
    Table->FieldByName("Host").SetAsString("b");
    Table->Post();  // the same row, mended, goes in
    Table->Insert();
    Table->FieldByName("Host").SetAsString("b");
    EXPECT_THROW(Table->Post(), ECairnEngineError);
    // Without Cancel the refused "b" row would still be pending when the next row is appended.
    Table->Cancel();
    AppendRow(*Table, "c");
    // The Ids have no gap although three posts were refused: "a" took 1, the missing and the
    // duplicate Host used up none before "b" took 2, and the second "b" used none before "c" took
    // 3.
    EXPECT_EQ(Rows(*Table, {"Id", "Host"}),
              (std::vector<std::vector<std::string>>{{"1", "a"}, {"2", "b"}, {"3", "c"}}));
}

TEST_F(TableComponent, AReadOnlyTableRefusesInserts)
{
    CreateTable(LogDefinition());
    auto Table = LogTable();
    Table->SetReadOnly(true);
    Table->Open();
    // The refusal comes at Insert, before a row is started, so no values can be typed that Post
    // would then reject.
    EXPECT_FALSE(Table->CanModify());
    EXPECT_EQ(ErrorText([&] { Table->Insert(); }), "Cannot modify a read-only dataset");
}

}  // namespace
}  // namespace cairn::testing
