// Enciphered tables through sessions: a session knows the passwords of the
// tables it creates enciphered and the ones it is given, asks for another
// while none fits, and the tools take a password for the tables they open.

#include "TableStatementSupport.h"

#include <fstream>

namespace cairn::test {
namespace {

constexpr const char* CreateEnciphered = "CREATE TABLE s (Host VARCHAR(30), n INTEGER ENCRYPTED WITH 'Secret one')";

TEST_F(TableStatementTest, ASessionUsesThePasswordOfATableItCreatedEnciphered)
{
    Run(CreateEnciphered);
    Insert({"alpha", "beta"}, "s");
    // A rebuild under a new password: the old table is read with the one,
    // the new one written with the other.
    Run("ALTER TABLE s ADD c INTEGER ENCRYPTED WITH 'Secret two'");
    EXPECT_EQ(Rows("Host", "s"), (std::vector<std::string>{"alpha#1", "beta#2"}));
    EXPECT_EQ(Columns("s"), (std::vector<std::string>{"Host", "n", "c"}));
    auto& stranger = FEngine.StartDataSession<TDataSession>(FEngine);
    stranger.FPasswords.Add("Secret one");
    TDataCursor cursor(stranger.OpenDataDirectory("other", FFolder.Path(), false));
    cursor.SetTableName("s");
    EXPECT_EQ(ErrorCodeOf([&] { cursor.OpenCursor(); }), 10498);
    const std::vector<std::uint8_t> data = testing::ReadWholeFile(FFolder.File("s.dat"));
    EXPECT_EQ(std::search(data.begin(), data.end(), std::begin("alpha"), std::end("alpha") - 1), data.end());
}

TEST_F(TableStatementTest, AnotherSessionOpensAnEncipheredTableOnlyWithItsPassword)
{
    Run(CreateEnciphered);
    Insert({"alpha"}, "s");
    auto open = [this](TDataSession& Session) {
        TDataDirectory& directory = Session.OpenDataDirectory("other", FFolder.Path(), false);
        TDataCursor cursor(directory);
        cursor.SetTableName("s");
        cursor.OpenCursor();
        return cursor.RecordCount();
    };
    auto& stranger = FEngine.StartDataSession<TDataSession>(FEngine);
    EXPECT_EQ(ErrorCodeOf([&] { open(stranger); }), 10498);

    auto& told = FEngine.StartDataSession<TDataSession>(FEngine);
    told.FPasswords.Add("wrong");
    told.FPasswords.Add("Secret one");
    EXPECT_EQ(open(told), 1);

    // The user is asked while the answers do not fit, and the one that
    // fits is known to the session from then on.
    auto& asking = FEngine.StartDataSession<TDataSession>(FEngine);
    std::vector<std::string> answers{"Secret one", "guess"};
    int asked = 0;
    asking.FPasswords.SetRequest([&](std::string& Password) {
        ++asked;
        if (answers.empty()) return false;
        Password = answers.back();
        answers.pop_back();
        return true;
    });
    EXPECT_EQ(open(asking), 1);
    EXPECT_EQ(asked, 2);
    EXPECT_NE(std::find(asking.FPasswords.Known().begin(), asking.FPasswords.Known().end(), "Secret one"),
              asking.FPasswords.Known().end());
    auto& givingUp = FEngine.StartDataSession<TDataSession>(FEngine);
    givingUp.FPasswords.SetRequest([](std::string&) { return false; });
    EXPECT_EQ(ErrorCodeOf([&] { open(givingUp); }), 10498);
}

TEST_F(TableStatementTest, TheToolsTakeThePasswordOfAnEncipheredTable)
{
    Run(CreateEnciphered);
    Insert({"alpha"}, "s");
    const std::string sql = std::string(CAIRN_SQL_PATH) + " '" + FFolder.Path() + "' '" + FFolder.File("x.sql") + "'";
    std::ofstream(FFolder.File("x.sql")) << "EXPORT TABLE s TO \"" << FFolder.File("s.csv") << "\";\n";
    const auto refused = RunTool(sql);
    EXPECT_EQ(refused.first, 1);
    EXPECT_NE(refused.second.find("10498"), std::string::npos) << refused.second;
    const auto exported = RunTool(std::string(CAIRN_SQL_PATH) + " --password 'Secret one' '" + FFolder.Path() + "' '" +
                                  FFolder.File("x.sql") + "'");
    EXPECT_EQ(exported.first, 0) << exported.second;
    std::ifstream csv(FFolder.File("s.csv"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(csv), {}), "\"alpha\",\r\n");

    const std::string check = std::string(CAIRN_CHECK_PATH) + " '" + FFolder.File("s") + "'";
    EXPECT_EQ(RunTool(check + " --repair").first, 2);
    const auto repaired = RunTool(check + " --password 'Secret one' --repair");
    EXPECT_EQ(repaired.first, 0) << repaired.second;
}

}  // namespace
}  // namespace cairn::test

namespace cairn::test {
namespace {

// ALTER of an enciphered table by a session that was given its password
// (as cairn-sql --password gives it): the rebuilt table keeps the rows and
// the password; a rename alone touches no record.
TEST_F(TableStatementTest, AlterOfAnEncipheredTableKeepsItsPassword)
{
    Run(CreateEnciphered);
    Insert({"alpha", "beta"}, "s");
    const auto before = AllRows("s");
    const std::string script = FFolder.File("x.sql");
    std::ofstream(script) << "ALTER TABLE s ADD c INTEGER;\nALTER TABLE s REDEFINE Host Target;\n";
    const std::string args = " '" + FFolder.Path() + "' '" + script + "'";
    EXPECT_EQ(RunTool(std::string(CAIRN_SQL_PATH) + args).first, 1);
    const auto altered = RunTool(std::string(CAIRN_SQL_PATH) + " --password 'Secret one'" + args);
    EXPECT_EQ(altered.first, 0) << altered.second;

    TDataEngine engine;
    engine.Initialize();
    const auto rows = [&](const std::vector<std::string>& Passwords) {
        auto& session = engine.StartDataSession<TDataSession>(engine);
        for (const std::string& password : Passwords) session.FPasswords.Add(password);
        TDataCursor cursor(session.OpenDataDirectory("other", FFolder.Path(), false));
        cursor.SetTableName("s");
        cursor.OpenCursor();
        std::vector<std::string> names;
        for (const TFieldDefinition& field : cursor.FieldDefinitions()) names.push_back(field.FieldName);
        return names;
    };
    EXPECT_EQ(ErrorCodeOf([&] { rows({}); }), 10498);
    EXPECT_EQ(rows({"Secret one"}), (std::vector<std::string>{"Target", "n", "c"}));
    auto after = AllRows("s");
    for (auto& row : after) row.pop_back();  // the new column c
    EXPECT_EQ(after, before);
    EXPECT_EQ(RunTool(std::string(CAIRN_CHECK_PATH) + " --password 'Secret one' '" + FFolder.File("s") + "'").first, 0);
}

}  // namespace
}  // namespace cairn::test
