// Changing and deleting rows through the table component: the edit state,
// what Cancel and a failed Post leave, and a row another component changed
// since it was read.
#include "RowEventsFixture.h"

#include "db/engine/core/CairnEngineError.h"
#include "db/engine/core/ErrorCodes.h"

namespace cairn::testing {
namespace {

using TRows = std::vector<std::vector<std::string>>;

// Every test starts from the rows a, b and c, each with MsRoundTripTime 1. The base constructor
// has already created and opened Table when this one appends to it, and the unique key on Host
// puts the rows in alphabetical order.
class RowChange : public KeyedTableTest {
protected:
    RowChange()
    {
        for (const char* Host : {"a", "b", "c"}) AppendRow(Table, Host, 1);
    }

    // Stands on the row of Host.
    void Find(const std::string& Host)
    {
        // The early return leaves the cursor on the match, which the tests then edit or delete.
        for (Table.First(); !Table.Eof(); Table.Next())
            if (Table.FieldByName("Host").AsString() == Host) return;
        // FAIL returns from Find only, so the calling test runs on with the cursor at the end.
        FAIL() << Host << " not found";
    }

    // Returns 0 when Action raises nothing. An exception of another type passes through and fails
    // the test.
    static std::uint16_t ErrorCode(const std::function<void()>& Action)
    {
        try {
            Action();
        } catch (const ECairnEngineError& Error) {
            return Error.ErrorCode();
        }
        return 0;
    }
};

TEST_F(RowChange, PostStoresTheEditAndCancelDropsIt)
{
    Find("b");
    Table.Edit();
    EXPECT_EQ(Table.State(), TDataSetState::dsEdit);
    Table.FieldByName("MsRoundTripTime").SetAsInteger(7);
    Table.FieldByName("Host").SetAsString("z");  // moves the row in the key's order
    Table.Post();
    EXPECT_EQ(Table.State(), TDataSetState::dsBrowse);
    // The component follows its row, although the new key moved it from between a and c to the
    // end.
    EXPECT_EQ(Table.FieldByName("Host").AsString(), "z");

    Find("a");
    Table.Edit();
    Table.FieldByName("MsRoundTripTime").SetAsInteger(99);
    Table.Cancel();
    EXPECT_EQ(Table.FieldByName("MsRoundTripTime").AsInteger(), 1);
    EXPECT_EQ(Rows(), (TRows{{"a", "1"}, {"c", "1"}, {"z", "7"}}));

    // The lock of the cancelled edit is gone: another component changes the row.
    TCairnTable Other;
    // A freshly opened table stands on the first row in key order, here a, the row whose edit was
    // cancelled.
    Other.SetDatabaseName(FFolder.Path());
    Other.SetTableName("t");
    Other.Open();
    Other.Edit();
    Other.FieldByName("MsRoundTripTime").SetAsInteger(2);
    Other.Post();
    Other.Close();
    EXPECT_EQ(Rows(), (TRows{{"a", "2"}, {"c", "1"}, {"z", "7"}}));
}

TEST_F(RowChange, AFailedPostKeepsTheEditUntilCancelled)
{
    Find("b");
    Table.Edit();
    Table.FieldByName("Host").SetAsString("c");
    EXPECT_EQ(ErrorCode([&] { Table.Post(); }), CAIRN_KEYVIOL);
    EXPECT_EQ(Table.State(), TDataSetState::dsEdit);
    EXPECT_EQ(Table.FieldByName("Host").AsString(), "c");
    // The table is still in dsEdit, so the key can be mended and posted without a second Edit.
    Table.FieldByName("Host").SetAsString("d");
    Table.Post();
    EXPECT_EQ(Rows(), (TRows{{"a", "1"}, {"c", "1"}, {"d", "1"}}));
}

TEST_F(RowChange, ARowChangedOrDeletedSinceItWasReadIsNotOverwritten)
{
    // Table reads b before Other changes it to 5, so its copy is out of date when it tries to
    // edit.
    Find("b");
    TCairnTable Other;
    Other.SetDatabaseName(FFolder.Path());
    Other.SetTableName("t");
    Other.Open();
    Other.Next();  // b
    Other.Edit();
    Other.FieldByName("MsRoundTripTime").SetAsInteger(5);
    Other.Post();

    EXPECT_EQ(ErrorCode([&] { Table.Edit(); }), CAIRN_KEYORRECDELETED);
    EXPECT_EQ(Table.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(ErrorCode([&] { Table.Delete(); }), CAIRN_KEYORRECDELETED);

    // Other posted the last change itself, so its copy of b is current and its Delete goes
    // through.
    Other.Delete();
    Other.Close();
    Find("a");
    Table.Next();
    EXPECT_EQ(Table.FieldByName("Host").AsString(), "c");
    EXPECT_EQ(Rows(), (TRows{{"a", "1"}, {"c", "1"}}));
}

TEST_F(RowChange, DeleteShowsTheNextRowAndAnEmptyTableRefuses)
{
    Find("a");
    Table.Delete();
    EXPECT_EQ(Table.FieldByName("Host").AsString(), "b");
    Table.Delete();
    Table.Delete();
    // Each Delete moves on to the following row. Once c is gone there is none, which leaves the
    // table at Eof.
    EXPECT_TRUE(Table.Eof());
    EXPECT_EQ(ErrorText([&] { Table.Delete(); }), "Cannot perform this operation on an empty dataset");
    EXPECT_EQ(ErrorText([&] { Table.Edit(); }), "Cannot perform this operation on an empty dataset");
    // An empty table refuses Delete and Edit but still takes a new row.
    AppendRow(Table, "e", 3);
    EXPECT_EQ(Rows(), (TRows{{"e", "3"}}));
}

}  // namespace
}  // namespace cairn::testing
