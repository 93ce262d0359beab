// The engine and session components: settings only while inactive, named
// sessions, and databases on demand with and without kept connections.
#include "ComponentFixture.h"

namespace cairn::testing {
namespace {

using SessionComponent = ComponentTest;

// The setters are tried in both states: refused while the engine is active, and accepted after
// SetActive(false), which takes the default session down with it.
TEST_F(SessionComponent, EngineSettingsChangeOnlyWhileTheEngineIsInactive)
{
    TCairnEngine& Engine = CairnEngine();
    Engine.SetActive(true);
    const std::string Active = "Cannot perform this operation when the engine is active";
    EXPECT_EQ(ErrorText([&] { Engine.SetLockFileName("other.lck"); }), Active);
    EXPECT_EQ(ErrorText([&] { Engine.SetLargeFileSupport(true); }), Active);
    EXPECT_EQ(ErrorText([&] { Engine.SetTableLockWait(5, 10); }), Active);
    // The refused call must not have changed the name halfway.
    EXPECT_EQ(Engine.LockFileName(), "cairn.lck");

    Engine.SetActive(false);
    EXPECT_FALSE(DefaultSession().Active());
    Engine.SetLockFileName("other.lck");
    CreateTable(LogDefinition());  // activates the engine and the default session again
    EXPECT_TRUE(Engine.Active());
    // The new name is really used: the lock file appears under it in the table's folder.
    EXPECT_TRUE(std::filesystem::exists(FFolder.File("other.lck")));
    // The name can only be put back while the engine is inactive, so it is stopped again first.
    Engine.SetActive(false);
    Engine.SetLockFileName("cairn.lck");
}

TEST_F(SessionComponent, SessionSettingsChangeOnlyWhileInactiveAndNamesAreUnique)
{
    TCairnSession Session("Second");
    Session.SetLockRetryCount(3);
    // Names are compared without regard to case, so SECOND collides with Second. The error comes
    // out of the constructor and quotes the name as it was given.
    EXPECT_EQ(ErrorText([] { TCairnSession Again("SECOND"); }), "Session name 'SECOND' already exists");
    EXPECT_EQ(&CairnEngine().FindSession("second"), &Session);
    EXPECT_EQ(&CairnEngine().FindSession(""), &DefaultSession());
    EXPECT_EQ(ErrorText([] { CairnEngine().FindSession("Nope"); }), "Session name 'Nope' is not valid");

    Session.SetActive(true);
    EXPECT_TRUE(DefaultSession().Active());  // activated first
    // The count set before activation is handed on to the data session that activation provides.
    EXPECT_EQ(Session.DataSession().FLockRetries, 3);
    EXPECT_EQ(ErrorText([&] { Session.SetKeepConnections(false); }),
              "Cannot perform this operation on an active session");
    Session.SetActive(false);
    EXPECT_EQ(ErrorText([&] { Session.DataSession(); }), "Cannot perform this operation on an inactive session");

    // A session may be built without a name; the missing name is refused only on activation, and
    // the session stays inactive.
    TCairnSession Unnamed;
    EXPECT_EQ(ErrorText([&] { Unnamed.SetActive(true); }), "Session name is missing");
    EXPECT_FALSE(Unnamed.Active());
}

// Asked counts the calls of the password event, which shows when the session had to ask and when a
// password it already held was enough.
TEST_F(SessionComponent, AnEncipheredTableAsksThePasswordEventWhileNoPasswordFits)
{
    TTableDefinition Definition = LogDefinition();
    Definition.Password = "Secret one";
    CreateTable(Definition);
    TCairnSession Session("Reader");
    int Asked = 0;
    std::string Answer;
    // The handler holds Answer by reference, so later assignments change what it replies. It
    // returns false while Answer is empty, which means that no password is offered.
    Session.OnPassword = [&](TCairnSession& Asking, std::string& Password) {
        EXPECT_EQ(&Asking, &Session);
        ++Asked;
        Password = Answer;
        return !Answer.empty();
    };
    auto Table = LogTable();
    Table->SetSessionName("Reader");
    EXPECT_NE(ErrorText([&] { Table->Open(); }).find("a password is required"), std::string::npos);
    EXPECT_EQ(Asked, 1);
    // The refused Open left the table closed, so the same component can try again, and the event
    // is asked a second time.
    Answer = "Secret one";
    Table->Open();
    AppendRow(*Table, "alpha");
    EXPECT_EQ(Asked, 2);
    Table->Close();
    Table->Open();  // the session knows it now
    EXPECT_EQ(Asked, 2);
    EXPECT_EQ(Rows(*Table, {"Host"}), (std::vector<std::vector<std::string>>{{"alpha"}}));
    Table->Close();

    // With the passwords forgotten and the handler declining again, only the password given to
    // AddPassword can open the table. Asked staying at 2 shows that the event was not needed.
    Session.RemoveAllPasswords();
    Answer.clear();
    Session.AddPassword("Secret one");
    Table->Open();
    EXPECT_EQ(Asked, 2);
}

// Runs the same steps with and without kept connections. Opening a table by folder path makes the
// session provide a database for it, and Keep decides whether that database outlives its last
// table.
TEST_F(SessionComponent, TemporaryDatabasesStayWithKeptConnectionsOnly)
{
    CreateTable(LogDefinition());
    for (const bool Keep : {true, false}) {
        TCairnSession Session(Keep ? "Keeping" : "Closing");
        Session.SetKeepConnections(Keep);
        {
            TCairnTable Table;
            Table.SetSessionName(Session.SessionName());
            Table.SetDatabaseName(FFolder.Path());
            Table.SetTableName("harrowmark");
            Table.Open();
            TCairnDatabase* Database = Session.FindDatabase(FFolder.Path());
            ASSERT_NE(Database, nullptr);
            // Directory() comes without the trailing slash that the folder's path has.
            EXPECT_EQ(Database->Directory() + "/", FFolder.Path());
            // The open table is the only holder.
            EXPECT_EQ(Database->RefCount(), 1u);
            Table.Close();
            Table.Open();  // finds the same database again when kept
            EXPECT_EQ(Session.FindDatabase(FFolder.Path()) == Database, Keep);
        }
        // Table has been destroyed at the end of the inner block while Session is still alive, so
        // only a kept database can be found here.
        EXPECT_EQ(Session.FindDatabase(FFolder.Path()) != nullptr, Keep) << Keep;
    }
}

TEST_F(SessionComponent, DatabaseComponentsRefusePathsDuplicatesAndChangesWhileOpen)
{
    TCairnDatabase Database;
    EXPECT_EQ(ErrorText([&] { Database.Open(); }), "Database name is missing");
    // A path is refused as the name of a component, though a table accepts one as its database
    // name.
    EXPECT_EQ(ErrorText([&] { Database.SetDatabaseName("/var/lib/logs"); }),
              "Database name '/var/lib/logs' is not valid");
    Database.SetDatabaseName("Logs");
    Database.SetDirectory(FFolder.Path());
    TCairnDatabase Other;
    EXPECT_EQ(ErrorText([&] { Other.SetDatabaseName("LOGS"); }), "Database name 'LOGS' already exists");
    Database.Open();
    EXPECT_EQ(ErrorText([&] { Database.SetDirectory("/tmp"); }), "Cannot perform this operation on an open database");

    CreateTable(LogDefinition());
    TCairnTable Table;
    // The table reaches the folder set with SetDirectory through this name, which matches Logs
    // despite the case.
    Table.SetDatabaseName("logs");  // the component, by its name
    Table.SetTableName("harrowmark");
    Table.Open();
    EXPECT_EQ(&Table.Database(), &Database);
    Table.Close();
    // Database was opened on its own and is not closed here, yet the table refuses to give it out
    // once the table itself is closed.
    EXPECT_EQ(ErrorText([&] { Table.Database(); }), "Cannot perform this operation on a closed database");
}

}  // namespace
}  // namespace cairn::testing
