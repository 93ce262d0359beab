// Moving through a table component both ways and back to a bookmarked row,
// also when another component deleted that row meanwhile.
#include "RowEventsFixture.h"

#include "db/engine/core/CairnEngineError.h"
#include "db/engine/core/ErrorCodes.h"

namespace cairn::testing {
namespace {

class Browse : public KeyedTableTest {
protected:
    std::string Host() const { return Table.FieldByName("Host").AsString(); }
};

TEST_F(Browse, BothWaysStopAtTheEndsOnTheLastRowRead)
{
    // Appended out of order on purpose: reading "cba" backwards shows that the rows follow the
    // key, not the order of insertion.
    for (const char* Name : {"b", "c", "a"}) AppendRow(Table, Name);
    std::string Backwards;
    for (Table.Last(); !Table.Bof(); Table.Prior()) Backwards += Host();
    EXPECT_EQ(Backwards, "cba");
    EXPECT_EQ(Host(), "a");
    // Running into Bof left the component on "a", so one step forward shows "b" and not "a" again.
    Table.Next();
    EXPECT_EQ(Host(), "b");
    Table.Last();
    Table.Next();
    EXPECT_TRUE(Table.Eof());
    EXPECT_EQ(Host(), "c");
    Table.Edit();  // the row shown, though past the end
    Table.FieldByName("MsRoundTripTime").SetAsInteger(9);
    Table.Post();
    EXPECT_EQ(Rows().back(), (std::vector<std::string>{"c", "9"}));
}

TEST_F(Browse, ABookmarkLeadsBackToItsRowOrToTheNextWhenItIsGone)
{
    // The table has no rows yet, so there is no row to mark.
    EXPECT_TRUE(Table.Bookmark().empty());
    for (const char* Name : {"a", "b", "c"}) AppendRow(Table, Name);
    Table.First();
    Table.Next();
    const TDataSet::TBookmark AtB = Table.Bookmark();
    Table.Last();
    Table.GotoBookmark(AtB);
    EXPECT_EQ(Host(), "b");

    // A second component on the same table takes the first one's bookmark, so a bookmark is not
    // tied to the component that made it.
    TCairnTable Other;
    Other.SetDatabaseName(FFolder.Path());
    Other.SetTableName("t");
    Other.Open();
    Other.GotoBookmark(AtB);
    Other.Delete();
    Other.Close();
    // Moves away first, so that arriving at "c" is the work of GotoBookmark alone.
    Table.First();
    Table.GotoBookmark(AtB);
    EXPECT_EQ(Host(), "c");

    try {
        Table.GotoBookmark({1, 2});
        FAIL() << "a bookmark of the wrong size was taken";
    } catch (const ECairnEngineError& Error) {
        EXPECT_EQ(Error.ErrorCode(), CAIRN_INVALIDKEY);
    }
}

}  // namespace
}  // namespace cairn::testing
