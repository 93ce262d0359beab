// The engine component's record events on real writes: what a trigger sees
// and may change, a trigger's exception as the engine error, and the write
// error event's three answers.
#include "RowEventsFixture.h"

#include "db/components/CairnRecord.h"
#include "db/engine/core/CairnEngineError.h"
#include "db/engine/core/ErrorCodes.h"

#include <stdexcept>

namespace cairn::testing {
namespace {

using TRows = std::vector<std::vector<std::string>>;

// The engine component is shared by the whole process, and the handlers set here capture locals of
// a test body by reference. The destructor clears them before the base class destroys its members,
// so that neither this fixture's teardown nor a later test calls a handler whose variables are
// gone.
class EngineEvents : public KeyedTableTest {
protected:
    ~EngineEvents() override
    {
        TCairnEngine& Engine = CairnEngine();
        Engine.BeforeInsertTrigger = Engine.AfterInsertTrigger = Engine.BeforeUpdateTrigger = nullptr;
        Engine.AfterUpdateTrigger = Engine.BeforeDeleteTrigger = Engine.AfterDeleteTrigger = nullptr;
        Engine.OnInsertError = Engine.OnUpdateError = Engine.OnDeleteError = nullptr;
    }
};

TEST_F(EngineEvents, TriggersSeeTheComponentsAndTheRecordAndMayChangeIt)
{
    std::vector<std::string> Seen;
    TCairnEngine& Engine = CairnEngine();
    Engine.BeforeInsertTrigger = [&](TCairnEngine& Sender, TCairnSession* Session, TCairnDatabase* Database,
                                     const std::string& TableName, TCairnRecord& Record) {
        EXPECT_EQ(&Sender, &Engine);
        EXPECT_EQ(Session, &DefaultSession());
        EXPECT_EQ(Database, DefaultSession().FindDatabase(FFolder.Path()));
        // The field is found as "host" although the column is called "Host": names are looked up
        // without regard to case.
        Seen.push_back("before insert " + TableName + " " + Record.FieldByName("host").AsString());
        // Overrides the 1 that AppendRow sets. The last check of this test reads 42 from the
        // table, so the trigger's change is what gets stored.
        Record.FieldByName("MsRoundTripTime").SetAsInteger(42);
    };
    Engine.AfterInsertTrigger = [&](TCairnEngine&, TCairnSession*, TCairnDatabase*, const std::string&,
                                    TCairnRecord& Record) {
        // After the insert the record already carries the Id the engine assigned.
        Seen.push_back("after insert Id " + Record.FieldByName("Id").AsString());
    };
    Engine.BeforeDeleteTrigger = [&](TCairnEngine&, TCairnSession*, TCairnDatabase*, const std::string&,
                                     TCairnRecord& Record) {
        Seen.push_back("before delete " + Record.FieldByName("Host").AsString());
    };
    AppendRow(Table, "a", 1);
    // Post leaves the component on the new row, so this deletes "a".
    Table.Delete();
    EXPECT_EQ(Seen, (std::vector<std::string>{"before insert t a", "after insert Id 1", "before delete a"}));
    AppendRow(Table, "b", 1);
    EXPECT_EQ(Rows(), (TRows{{"b", "42"}}));
}

TEST_F(EngineEvents, AnExceptionInABeforeTriggerStopsTheWriteAsEngineError11314)
{
    CairnEngine().BeforeInsertTrigger = [](TCairnEngine&, TCairnSession*, TCairnDatabase*, const std::string&,
                                           TCairnRecord&) { throw std::runtime_error("no rows today"); };
    Table.Insert();
    Table.FieldByName("Host").SetAsString("a");
    try {
        Table.Post();
        FAIL() << "the trigger's exception was lost";
    } catch (const ECairnEngineError& Error) {
        EXPECT_EQ(Error.ErrorCode(), CAIRN_TRIGGERERROR);
        EXPECT_NE(std::string(Error.what()).find("An error occurred during a trigger on the table 't' - no rows today"),
                  std::string::npos)
            << Error.what();
    }
    // The failed Post keeps the insert open with its values. It has to be cancelled before the
    // rows can be read back to show that nothing was stored.
    EXPECT_EQ(Table.State(), TDataSetState::dsInsert);
    Table.Cancel();
    CairnEngine().BeforeInsertTrigger = nullptr;
    EXPECT_EQ(Rows(), TRows{});
}

TEST_F(EngineEvents, TheErrorEventFailsAbortsOrRetriesTheWrite)
{
    AppendRow(Table, "a", 1);
    int Calls = 0;
    // The handler holds this by reference, so changing it between the posts below changes the
    // answer without setting a new handler.
    TDataAction Answer = TDataAction::daFail;
    CairnEngine().OnInsertError = [&](TCairnEngine&, TCairnSession*, TCairnDatabase*, const std::string& TableName,
                                      TCairnRecord& Record, const std::exception& E, TDataAction& Action) {
        ++Calls;
        EXPECT_EQ(TableName, "t");
        // The cast to a reference throws if the event passes on anything but an engine error.
        EXPECT_EQ(dynamic_cast<const ECairnEngineError&>(E).ErrorCode(), CAIRN_KEYVIOL);
        // The event arrives with daFail preset, so a handler that leaves Action alone lets the
        // write fail.
        EXPECT_EQ(Action, TDataAction::daFail);
        // A retry with the same key would fail again: it gets a new one.
        if (Answer == TDataAction::daRetry) Record.FieldByName("Host").SetAsString("b");
        Action = Answer;
    };
    const auto PostDuplicate = [&] {
        Table.Insert();
        Table.FieldByName("Host").SetAsString("a");
        Table.FieldByName("MsRoundTripTime").SetAsInteger(2);
        Table.Post();
    };
    EXPECT_THROW(PostDuplicate(), ECairnEngineError);
    // After daFail the error reaches the caller and the insert is still open; cancelling it gives
    // the next attempt a clean start.
    Table.Cancel();
    Answer = TDataAction::daAbort;
    PostDuplicate();
    EXPECT_EQ(Rows(), (TRows{{"a", "1"}})) << "an aborted write stores nothing and raises nothing";
    Answer = TDataAction::daRetry;
    PostDuplicate();
    // One call for each of the three posts: the retry succeeds with the new key "b", so it raises
    // no second event.
    EXPECT_EQ(Calls, 3);
    EXPECT_EQ(Rows(), (TRows{{"a", "1"}, {"b", "2"}}));
}

}  // namespace
}  // namespace cairn::testing
