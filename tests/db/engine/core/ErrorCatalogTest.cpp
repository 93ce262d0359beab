/*
 * Checks how an error code becomes a constant name and a message text, and how the exception
 * carries an error record. SampleRecord supplies one set of placeholder values, and the texts in
 * ExpectedErrors have those values written in, so changing a value there means changing the rows
 * that quote it. The table test runs both lookups for each row and then compares the number of
 * rows with the catalog's size. The later tests cover what the table cannot: codes without an
 * entry, a range named by number, the choice between two system error numbers, percent signs in
 * names and the cutting of long texts.
 */
#include "db/engine/core/CairnEngineError.h"
#include "db/engine/core/ErrorCatalog.h"
#include "db/engine/core/ErrorCodes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace cairn {
namespace {

// One row of the table: the code goes into both lookups, and the other two members are what they
// must return.
struct TExpectedError {
    // Passed to the lookups as it is, written as a plain number rather than a CAIRN_ constant, so
    // a constant whose value changed would not silently change the expectation with it.
    std::uint16_t Code;
    // Must match exactly, including the CAIRN_ prefix.
    const char* Name;
    const char* Text;  // filled from SampleRecord()
};

// Every code a local session can raise, with its placeholders filled in the
// order the names are documented for it.
const TExpectedError ExpectedErrors[] = {
    {8705, "CAIRN_BOF",
     "Beginning of table 'harrowmark' unexpectedly encountered"},
    {8706, "CAIRN_EOF",
     "End of table 'harrowmark' unexpectedly encountered"},
    {8708, "CAIRN_KEYORRECDELETED",
     "Record has been changed or deleted by another user, session, or table cursor in the table 'harrowmark'"},
    {8709, "CAIRN_NOCURRREC",
     "No current record in the table 'harrowmark'"},
    {8710, "CAIRN_RECNOTFOUND",
     "Record not found in the table 'harrowmark'"},
    {8711, "CAIRN_ENDOFBLOB",
     "End of BLOB field in the table 'harrowmark' reached prematurely"},
    {8961, "CAIRN_HEADERCORRUPT",
     "Header information corrupt in the table 'harrowmark'"},
    {8962, "CAIRN_FILECORRUPT",
     "Data record buffers corrupt in the table 'harrowmark'"},
    {8963, "CAIRN_MEMOCORRUPT",
     "BLOB block buffers corrupt in the table 'harrowmark'"},
    {8965, "CAIRN_INDEXCORRUPT",
     "Index page buffers corrupt in the table 'harrowmark'"},
    {9217, "CAIRN_READERR",
     "Error reading from the table or backup file 'harrowmark'"},
    {9218, "CAIRN_WRITEERR",
     "Error writing to the table or backup file 'harrowmark'"},
    {9477, "CAIRN_RECTOOBIG",
     "Maximum record size exceeded in the table 'harrowmark'"},
    {9479, "CAIRN_TABLEFULL",
     "The table 'harrowmark' is full and cannot contain any more data"},
    {9480, "CAIRN_DATABASEFULL",
     "The database '/srv/db' is full and cannot contain any more tables"},
    {9482, "CAIRN_INTERNALLIMIT",
     "Too many filters defined for the table 'harrowmark'"},
    {9487, "CAIRN_INDEXLIMIT",
     "Maximum or minimum limits on the index page size, the number of indexes, or the number of fields in an index exceeded in the table 'harrowmark'"},
    {9492, "CAIRN_FLDLIMIT",
     "Maximum or minimum limits on number of fields exceeded in the table 'harrowmark'"},
    {9494, "CAIRN_OPENBLOBLIMIT",
     "Too many BLOBs opened in the table 'harrowmark'"},
    {9498, "CAIRN_BLOBLIMIT",
     "Too many BLOB fields or invalid BLOB block size specified for the table 'harrowmark'"},
    {9729, "CAIRN_KEYVIOL",
     "Duplicate key found in the index 'ByHost' of the table 'harrowmark'"},
    {9730, "CAIRN_MINVALERR",
     "The value for the field 'Host' in the table 'harrowmark' is below the minimum allowable value"},
    {9731, "CAIRN_MAXVALERR",
     "The value for the field 'Host' in the table 'harrowmark' is above the maximum allowable value"},
    {9732, "CAIRN_REQDERR",
     "A value must be provided for the field 'Host' in the table 'harrowmark'"},
    {9985, "CAIRN_OUTOFRANGE",
     "Invalid field number or name 'Host' specified for the table 'harrowmark'"},
    {9993, "CAIRN_PRIMARYKEYREDEFINE",
     "A primary index is already defined for the table 'harrowmark' and cannot be added again"},
    {9998, "CAIRN_INVALIDBLOBOFFSET",
     "Invalid BLOB offset into the table 'harrowmark' specified"},
    {10000, "CAIRN_INVALIDFLDTYPE",
     "Invalid field definition specified for the field 'Host' in the table 'harrowmark'"},
    {10006, "CAIRN_INVALIDVCHKSTRUCT",
     "Invalid default expression or min/max constraint specified for the field 'Host' in the table 'harrowmark'"},
    {10010, "CAIRN_INDEXNAMEREQUIRED",
     "The secondary index name is missing or not specified for the table 'harrowmark'"},
    {10015, "CAIRN_INVALIDPASSWORD",
     "Password provided for the table 'harrowmark' is invalid"},
    {10022, "CAIRN_INVALIDINDEXNAME",
     "Invalid secondary index name 'ByHost' specified for the table 'harrowmark'"},
    {10023, "CAIRN_INVALIDIDXDESC",
     "Invalid field number 'Host' specified in the index 'ByHost' for the table 'harrowmark'"},
    {10026, "CAIRN_INVALIDKEY",
     "Invalid key size specified in the index 'ByHost' for the table 'harrowmark'"},
    {10027, "CAIRN_INDEXEXISTS",
     "The secondary index 'ByHost' already exists for the table 'harrowmark'"},
    {10029, "CAIRN_INVALIDBLOBLEN",
     "Invalid BLOB length in the table 'harrowmark'"},
    {10030, "CAIRN_INVALIDBLOBHANDLE",
     "Invalid BLOB handle for the table 'harrowmark' specified"},
    {10031, "CAIRN_TABLEOPEN",
     "The table 'harrowmark' is already in use"},
    {10038, "CAIRN_INVALIDFIELDNAME",
     "Invalid or duplicate field name 'Host' specified for the table 'harrowmark'"},
    {10050, "CAIRN_NOSUCHFILTER",
     "Invalid filter handle specified for the table 'harrowmark'"},
    {10051, "CAIRN_INVALIDFILTER",
     "Filter error for the table 'harrowmark' - bad token at line 3, column 14"},
    {10221, "CAIRN_LOCKREADLOCK",
     "Cannot read lock the lock file for the database '/srv/db'"},
    {10222, "CAIRN_LOCKREADUNLOCK",
     "Cannot read unlock the lock file for the database '/srv/db'"},
    {10223, "CAIRN_LOCKWRITELOCK",
     "Cannot write lock the lock file for the database '/srv/db'"},
    {10224, "CAIRN_LOCKWRITEUNLOCK",
     "Cannot write unlock the lock file for the database '/srv/db'"},
    {10225, "CAIRN_READLOCK",
     "Cannot read lock the table 'harrowmark'"},
    {10226, "CAIRN_READUNLOCK",
     "Cannot read unlock the table 'harrowmark'"},
    {10227, "CAIRN_WRITELOCK",
     "Cannot write lock the table 'harrowmark'"},
    {10228, "CAIRN_WRITEUNLOCK",
     "Cannot write unlock the table 'harrowmark'"},
    {10229, "CAIRN_TRANSLOCK",
     "Transaction cannot lock the database '/srv/db'"},
    {10230, "CAIRN_TRANSUNLOCK",
     "Transaction cannot unlock the database '/srv/db'"},
    {10241, "CAIRN_LOCKED",
     "Cannot lock the table 'harrowmark'"},
    {10242, "CAIRN_UNLOCKFAILED",
     "Cannot unlock the table or record in the table 'harrowmark'"},
    {10253, "CAIRN_NEEDEXCLACCESS",
     "The table 'harrowmark' must be opened exclusively"},
    {10258, "CAIRN_RECLOCKFAILED",
     "Cannot lock record in the table 'harrowmark'"},
    {10498, "CAIRN_NOTSUFFTABLERIGHTS",
     "Insufficient rights to the table 'harrowmark', a password is required"},
    {10753, "CAIRN_NOTABLOB",
     "Invalid BLOB field 'Host' specified for the table 'harrowmark'"},
    {11010, "CAIRN_OSENOENT",
     "Table or backup file 'harrowmark' does not exist"},
    {11012, "CAIRN_OSEMFILE",
     "Too many operating system files open while attempting to open the table 'harrowmark'"},
    {11013, "CAIRN_OSEACCES",
     "Access denied to table or backup file 'harrowmark'"},
    {11014, "CAIRN_OSEBADF",
     "Invalid operating system file handle for the table 'harrowmark'"},
    {11016, "CAIRN_OSENOMEM",
     "There is insufficient operating system memory available for the current operation"},
    {11023, "CAIRN_OSENODEV",
     "Access denied to logical operating system device for the table 'harrowmark'"},
    {11025, "CAIRN_OSENOTSAM",
     "The table or backup file 'harrowmark' has been moved"},
    {11047, "CAIRN_OSUNKNOWN",
     "An unknown operating system error 11047 occurred with the table or backup file 'harrowmark'"},
    {11309, "CAIRN_IMPORTERROR",
     "An error occurred during the import into the table 'harrowmark' - bad token"},
    {11310, "CAIRN_EXPORTERROR",
     "An error occurred during the export from the table 'harrowmark' - bad token"},
    {11312, "CAIRN_LOADSTREAMERROR",
     "An error occurred during the loading of a stream into the table 'harrowmark' - bad token"},
    {11313, "CAIRN_SAVESTREAMERROR",
     "An error occurred during the saving of the table 'harrowmark' to a stream - bad token"},
    {11314, "CAIRN_TRIGGERERROR",
     "An error occurred during a trigger on the table 'harrowmark' - bad token"},
    {11949, "CAIRN_SQLPARSE",
     "SQL parsing error - bad token at line 3, column 14"},
    {11950, "CAIRN_SQLEXEC",
     "SQL execution error - bad token"},
    {12035, "CAIRN_OLDVERSION",
     "The table 'harrowmark' is not the correct version"},
    {12036, "CAIRN_BADSIGNATURE",
     "The table or backup file 'harrowmark' is not valid"},
    {12292, "CAIRN_SEARCHCOLREQD",
     "Invalid field 'Host' specified for the index 'ByHost' in the table 'harrowmark'"},
    {13060, "CAIRN_TABLEEXISTS",
     "The table 'harrowmark' already exists"},
    {15001, "CAIRN_COMPRESS",
     "Error compressing data"},
    {15002, "CAIRN_UNCOMPRESS",
     "Error uncompressing data"},
    {15878, "CAIRN_CANNOTLOADLDDRV",
     "The locale support for the table 'harrowmark' is not available or installed"},
};

// Builds the record that the expected texts are written against. Each name has a different value,
// so a placeholder filled from the wrong member shows up as a wrong text: the row for 9729 needs
// 'ByHost' first and 'harrowmark' second, and swapping them would fail. ErrorCode stays unset,
// because FormatErrorText takes the code as an argument; a test that builds an exception has to
// set it.
TErrorRecord SampleRecord()
{
    TErrorRecord record;
    // Ends up in the text for 11047, which quotes the number itself: "error 11047 occurred".
    // SystemErrorCode is left alone here, since a value in it would be printed instead.
    record.OSErrorCode = CAIRN_OSUNKNOWN;
    record.Names.TableName = "harrowmark";
    record.Names.DatabaseName = "/srv/db";
    record.Names.IndexName = "ByHost";
    record.Names.FieldName = "Host";
    record.Names.Message = "bad token";
    record.Names.Line = 3;
    record.Names.Column = 14;
    record.Names.RemoteName = "remote";  // used by no local text
    record.Names.UserName = "user";
    return record;
}

TEST(ErrorCatalog, EveryCodeHasItsNameAndFilledText)
{
    // One record serves all rows; each text picks out just the names it needs, and some, such as
    // the one for 15001, use none.
    const TErrorRecord record = SampleRecord();
    for (const TExpectedError& expected : ExpectedErrors) {
        // Adds the code to any failure reported inside the loop, which would otherwise not tell
        // which row was being checked.
        SCOPED_TRACE(expected.Code);
        EXPECT_EQ(TranslateErrorConstant(expected.Code), expected.Name);
        EXPECT_EQ(FormatErrorText(expected.Code, record), expected.Text);
    }
    // The loop only proves that the listed codes are in the catalog. Comparing the sizes catches
    // the opposite case, an entry added to the catalog without a row here.
    EXPECT_EQ(ErrorCatalog().size(), std::size(ExpectedErrors));
}

TEST(ErrorCatalog, ConstantNamesOutsideTheList)
{
    // The no-error code has a name although it has no row in the table, so it cannot come from a
    // plain search of those entries.
    EXPECT_EQ(TranslateErrorConstant(CAIRN_NONE), "CAIRN_NONE");
    // Codes 11276 to 11308 have no names of their own and get one built from the number. Both ends
    // are tested, together with the neighbour on each side: 11309 is an ordinary entry again, and
    // 11275 gives an empty string. An off-by-one in either limit would fail here.
    EXPECT_EQ(TranslateErrorConstant(11276), "CAIRN_REMOTE_11276");
    EXPECT_EQ(TranslateErrorConstant(11308), "CAIRN_REMOTE_11308");
    EXPECT_EQ(TranslateErrorConstant(11309), "CAIRN_IMPORTERROR");
    EXPECT_EQ(TranslateErrorConstant(11275), "");
    // An unknown code yields an empty name, not an error, so a caller has to expect an empty
    // result.
    EXPECT_EQ(TranslateErrorConstant(1), "");
}

TEST(ErrorCatalog, UnknownCodeAndRemoteCodesGiveTheUnknownText)
{
    const TErrorRecord record = SampleRecord();
    // Unlike the name, the text of an unknown code is never empty: a fixed sentence takes its
    // place.
    EXPECT_EQ(FormatErrorText(1, record), "An unknown error occurred");
    // 11290 lies inside the range that gets a generated name, yet it has no text, so the two
    // lookups treat the same code differently.
    EXPECT_EQ(FormatErrorText(11290, record), "An unknown error occurred");
    // The prefix carries the number, so an unknown code can still be identified from the message.
    EXPECT_EQ(FormatEngineErrorMessage(1, record), "Cairn Engine Error # 1 An unknown error occurred");
}

TEST(ErrorCatalog, OSErrorTextPrefersTheSystemNumber)
{
    TErrorRecord record = SampleRecord();
    // Once this is set, it replaces OSErrorCode in the text. The same record without it gives
    // 11047, as the table row expects; with it the text says 5.
    record.SystemErrorCode = 5;
    EXPECT_EQ(FormatErrorText(CAIRN_OSUNKNOWN, record),
              "An unknown operating system error 5 occurred with the table or backup file 'harrowmark'");
}

TEST(ErrorCatalog, PercentSignsInNamesAreCopiedLiterally)
{
    TErrorRecord record;
    // The name holds sequences that printf would treat as conversions. If the filled text were
    // used as a format string again, %s would read an argument that does not exist and %% would
    // shrink to one sign; the expected text keeps all of them.
    record.Names.TableName = "100%s%u%%";
    EXPECT_EQ(FormatErrorText(CAIRN_TABLEEXISTS, record), "The table '100%s%u%%' already exists");
}

TEST(ErrorCatalog, TextIsCutTo254CharactersBeforeThePrefix)
{
    TErrorRecord record;
    // Longer than the limit on its own, so the cut falls inside the message and not in the fixed
    // words.
    record.Names.Message = std::string(300, 'x');
    const std::string text = FormatErrorText(CAIRN_SQLEXEC, record);
    // An ASSERT, since the comparisons after it make little sense for a text of another length.
    ASSERT_EQ(text.size(), 254u);
    // The fixed part "SQL execution error - " is 22 characters long, which leaves 254 - 22 = 232
    // of the 300 x's.
    EXPECT_EQ(text, "SQL execution error - " + std::string(254 - 22, 'x'));
    // The limit applies to the text alone. The prefix "Cairn Engine Error # 11950 " adds 27
    // characters, so the full message is 281 long and is not cut a second time.
    EXPECT_EQ(FormatEngineErrorMessage(CAIRN_SQLEXEC, record), "Cairn Engine Error # 11950 " + text);

    // The boundary case: 22 + 232 is 254, so nothing may be dropped.
    record.Names.Message = std::string(254 - 22, 'y');  // exactly 254: kept whole
    EXPECT_EQ(FormatErrorText(CAIRN_SQLEXEC, record).size(), 254u);
    // Checks the last character as well as the size, because a text cut by one and then padded
    // would still have 254 characters.
    EXPECT_EQ(FormatErrorText(CAIRN_SQLEXEC, record).back(), 'y');
}

TEST(CairnEngineError, CarriesEveryFieldAndTheFullMessage)
{
    TErrorRecord record = SampleRecord();
    // The exception takes its code from the record, not from a separate argument, so this has to
    // be set before construction. It selects the text and supplies the 9729 in the prefix.
    record.ErrorCode = CAIRN_KEYVIOL;
    // The engine, OS, socket and system codes all have different values here, so an accessor that
    // returned the wrong one would fail.
    record.SocketErrorCode = 10054;
    record.SystemErrorCode = 2;
    record.Names.ProcedureName = "proc";
    record.Names.EventName = "event";
    const ECairnEngineError error(record);
    // what() holds the full message with its prefix, while ErrorMessage() below returns just the
    // "bad token" detail, which the text for this code does not use.
    EXPECT_STREQ(error.what(),
                 "Cairn Engine Error # 9729 Duplicate key found in the index 'ByHost' of the table 'harrowmark'");
    EXPECT_EQ(error.ErrorCode(), CAIRN_KEYVIOL);
    EXPECT_EQ(error.OSErrorCode(), CAIRN_OSUNKNOWN);
    EXPECT_EQ(error.SocketErrorCode(), 10054);
    EXPECT_EQ(error.SystemErrorCode(), 2);
    EXPECT_EQ(error.ErrorRemoteName(), "remote");
    EXPECT_EQ(error.ErrorUserName(), "user");
    EXPECT_EQ(error.ErrorDatabaseName(), "/srv/db");
    EXPECT_EQ(error.ErrorTableName(), "harrowmark");
    EXPECT_EQ(error.ErrorFieldName(), "Host");
    EXPECT_EQ(error.ErrorIndexName(), "ByHost");
    EXPECT_EQ(error.ErrorMessage(), "bad token");
    EXPECT_EQ(error.ErrorProcedureName(), "proc");
    EXPECT_EQ(error.ErrorEventName(), "event");
    EXPECT_EQ(error.ErrorLine(), 3u);
    EXPECT_EQ(error.ErrorColumn(), 14u);
}

}  // namespace
}  // namespace cairn
