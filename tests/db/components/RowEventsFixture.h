#pragma once
// A table "t" made by a script in the test's folder, with a unique key on
// Host, and a table component open on it: for changing rows and for the
// engine's record events.
#include "ComponentFixture.h"

namespace cairn::testing {

class KeyedTableTest : public ComponentTest {
protected:
    KeyedTableTest()
    {
        RunScript({"CREATE TABLE t (Id AUTOINC, Host VARCHAR(20), MsRoundTripTime INTEGER, PRIMARY KEY (Host))"});
        Table.SetDatabaseName(FFolder.Path());
        Table.SetTableName("t");
        Table.Open();
    }

    void RunScript(std::vector<std::string> Lines)
    {
        TCairnQuery Query;
        Query.SetDatabaseName(FFolder.Path());
        Query.SetSQL(std::move(Lines));
        Query.ExecSQL();
    }

    // Host and MsRoundTripTime of every row, in key order.
    std::vector<std::vector<std::string>> Rows() { return ComponentTest::Rows(Table, {"Host", "MsRoundTripTime"}); }

    TCairnTable Table;
};

}  // namespace cairn::testing
