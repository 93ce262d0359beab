/*
 * Builds a table and its index file on disk through the engine, then offers ways to break them and
 * the text the check has to print for each break. A test takes an entry of the damage list,
 * applies it to the fixture and runs the check on the same base path. Some damages go through the
 * engine's own trees, others patch raw bytes at fixed offsets. The tools are separate programs
 * that see only what is on disk, so each change has to be written out before a tool runs. The
 * offsets and expected texts depend on the layout and row count set up here, and must change
 * together with them.
 */
#pragma once
// A log table written the way inserts write it, the command-line tools run
// on it as the programs they are, and the damage cairn-check must find.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <sys/wait.h>
#include <vector>

#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/LogTable.h"
#include "db/engine/data/LogTableFile.h"
#include "db/engine/data/RecordLayout.h"
#include "db/engine/file/FileTestSupport.h"
#include "db/engine/index/IndexFile.h"

#if defined(CAIRN_CHECK_PATH) && defined(CAIRN_INSPECT_PATH)

namespace cairn::testing {

// One expected line depends on this number: with slot 7 deleted, 499 records are active, and one
// extra key makes 500 keys.
constexpr int Rows = 500;

// The members are public because the damage functions outside the class work on the fixture
// through a reference.
class ToolsTest : public ::testing::Test {
public:
    TTempFolder Folder;
    TDataEngine Engine;
    TTestTable Table;
    // A path without extension, to which ".dat" or ".idx" is added. It must stay below Folder,
    // since members are initialized in the order of their declaration.
    std::string Base = Folder.File("harrowmark");

    // The log table with 500 rows (slot 7 deleted again), its primary tree
    // on RecordID and a compressed non-unique secondary index on Host.
    void SetUp() override
    {
        test::CreateTableFile(Engine, Table, Base + ".dat", test::LogTableFields());
        TDataFile Data(Engine, &Table);
        Data.SetFileName(Base + ".dat");
        Data.OpenFile();
        TIndexFile Index(Engine, &Table);
        Index.SetTable(Data);
        Index.SetFileName(Base + ".idx");
        Index.CreateFile();
        Index.AddPrimaryIndex(TIndexDefinition{});
        TIndexDefinition ByHost;
        ByHost.IndexName = "ByHost";
        // Field 3 is Host, the field the rows below fill and HostDefinition points at.
        ByHost.KeyFields[0] = 3;
        ByHost.KeyFieldCount = 1;
        ByHost.KeyCompressionType = kcFull;
        Index.AddSecondaryIndex(ByHost);
        Index.SetFullTextIndex({});
        TRecordFormat Format(Engine, "harrowmark", Data.FieldDefinitions(), Data.RecordLength(), 0);
        // A fixed time source keeps the rows from depending on when the test runs.
        Format.SetNowSource([] { return 41297.5; });
        for (int i = 1; i <= Rows; ++i) {
            test::InsertRow(Data, Format, [&](std::vector<std::uint8_t>& Row) {
                // Seventeen host names for 500 rows mean that each is shared by 29 or 30 records,
                // so the secondary tree holds many equal values.
                const std::string Host = "host" + std::to_string(i % 17);
                Format.PutField(3, Row, test::Bytes(Host));
            });
        }
        // The keys are built in a second pass from the slots as read back, so they match the
        // stored records. The slot number serves as the record number in both trees.
        for (std::int32_t Number = 1; Number <= Rows; ++Number) {
            TBufferRef Slot;
            ASSERT_TRUE(Data.ReadRecordSlot(nullptr, Number, TBufferedFile::DirectionNone, Slot));
            // Trees are numbered in the order the indexes were added: 0 is the primary index, 1 is
            // ByHost.
            for (std::size_t Index_ : {std::size_t{0}, std::size_t{1}})
                Index.Tree(Index_).InsertKey(Index.KeyBuilder(Index_).GetKeyValues(Slot->Data()).data(),
                                             static_cast<std::uint32_t>(Number));
        }
        TBufferRef Seventh;
        ASSERT_TRUE(Data.ReadRecordSlot(nullptr, 7, TBufferedFile::DirectionNone, Seventh));
        // The keys are computed from the record's bytes, so they are removed from both trees
        // before the slot is freed.
        for (std::size_t Slot : {std::size_t{0}, std::size_t{1}})
            Index.Tree(Slot).DeleteKey(Index.KeyBuilder(Slot).GetKeyValues(Seventh->Data()).data());
        Data.FreeRecordSlot(Seventh.As<TRecord>());
        // The record count is lowered by a call of its own. The check compares the number of keys
        // with the number of active records, so both have to drop to 499.
        Data.DecRecordCount();
        Seventh.Release();
        // Pages, headers and index definitions are all written before the files are closed, so
        // that the tools find a consistent table.
        Data.FlushBuffers();
        Data.WriteHeader(false);
        Index.FlushBuffers();
        Index.WriteHeader(true);
        Index.WriteIndexDefinitions(true);
        Index.CloseFile();
        Data.CloseFile();
    }

    // Options is joined directly to the path, so a non-empty value has to bring its own trailing
    // space, as in "--repair ".
    TRun Check(const std::string& Options = {}) { return RunTool(CAIRN_CHECK_PATH, Options + Base); }

    // Runs Body on the table's data and index files, opened as they are.
    template <class F>
    void WithFiles(F&& Body)
    {
        TDataFile Data(Engine, &Table);
        Data.SetFileName(Base + ".dat");
        Data.OpenFile();
        TIndexFile Index(Engine, &Table);
        Index.SetTable(Data);
        Index.SetFileName(Base + ".idx");
        Index.OpenFile();
        // Both objects are locals, so Body must not keep references to them. A Body that changes
        // pages also writes them out itself, as ChangePrimaryKey does.
        Body(Data, Index);
        Index.CloseFile();
        Data.CloseFile();
    }
};

// The slots follow 512 bytes and six field definitions of 768 bytes, at 5120. Slots are 104 bytes
// apart, so slot n starts at 5120 + 104 * (n - 1).
inline constexpr std::int64_t SlotOffset = 512 + 6 * 768;  // slot 1 of the data file

// One kind of damage: how to make it, and a line the check reports for it.
struct TDamage {
    const char* Name;
    // Expects the table as SetUp left it, with its files closed, and leaves the damaged files on
    // disk.
    std::function<void(ToolsTest&)> Apply;
    // May be just a part of a line, as "Index file " and "index ByHost" are.
    const char* Expected;
};

// Changes the primary tree at the key of record identifier Id, and writes
// the index file back.
inline void ChangePrimaryKey(ToolsTest& T, std::int32_t Id,
                             const std::function<void(TIndexTree&, const std::uint8_t*)>& Change)
{
    T.WithFiles([&](TDataFile&, TIndexFile& Index) {
        // The key is the not-null indicator 1 and the order-preserving integer: identifier 42
        // gives 01 80 00 00 2A.
        std::uint8_t Key[5] = {1};
        EncodeKeyInteger(Id, Key + 1);
        TIndexTree Tree = Index.Tree(0);
        Change(Tree, Key);
        // Without these two writes the change might stay in memory. The data file is left alone,
        // which is what makes index and records disagree.
        Index.FlushBuffers();
        Index.WriteHeader(false);
    });
}

// Changes the bytes of one of the table's files (".dat" or ".idx").
inline void ChangeFile(ToolsTest& T, const char* Extension, const std::function<void(std::vector<std::uint8_t>&)>& Change)
{
    // Works on the raw bytes of a closed file, so nothing else in it is adjusted to the change.
    // Offsets are not checked against the size; the caller must stay inside the file.
    auto Bytes = ReadWholeFile(T.Base + Extension);
    Change(Bytes);
    WriteWholeFile(T.Base + Extension, Bytes);
}

// Definitions are 768 bytes each from 512 on, so the third starts at 2048. The entries below add
// offsets within it, such as 169 for the field size and 172 for the field offset.
inline constexpr std::size_t HostDefinition = 512 + 2 * 768;  // field 3, the key of ByHost

inline std::vector<TDamage> TableDamages()
{
    // Each entry stands alone and counts on an otherwise undamaged table, so that the expected
    // line can be traced to that one change.
    return {
        {"record length", [](ToolsTest& T) { ChangeFile(T, ".dat", [](auto& B) { PutU16(&B[45], 0xFFFF); }); },
         "Invalid physical record length in table header"},
        {"field offset", [](ToolsTest& T) { ChangeFile(T, ".dat", [](auto& B) { PutU16(&B[HostDefinition + 172], 200); }); },
         "Invalid field offset for field Host in table header"},
        {"field size", [](ToolsTest& T) { ChangeFile(T, ".dat", [](auto& B) { PutU16(&B[HostDefinition + 169], 0xFFFF); }); },
         "Invalid field size for field Host in table header"},
        {"field number", [](ToolsTest& T) { ChangeFile(T, ".dat", [](auto& B) { PutU16(&B[HostDefinition], 0); }); },
         "Invalid field number for field Host in table header"},
        {"primary key field", [](ToolsTest& T) { ChangeFile(T, ".idx", [](auto& B) { PutU16(&B[512 + 259], 77); }); },
         "Invalid field number 77 in index Primary"},
        {"required flag", [](ToolsTest& T) { ChangeFile(T, ".dat", [](auto& B) { B[HostDefinition + 174] = 32; }); },
         "Invalid required flag for field Host in table header"},
        {"computed field reference", [](ToolsTest& T) { ChangeFile(T, ".dat", [](auto& B) { B[HostDefinition + 481] = 1; }); },
         "Invalid computed field settings for field Host in table header"},
        {"field subtype", [](ToolsTest& T) { ChangeFile(T, ".dat", [](auto& B) { B[HostDefinition + 165] = 33; }); },
         "Invalid field subtype for field Host in table header"},
        {"digest of a plain table", [](ToolsTest& T) { ChangeFile(T, ".dat", [](auto& B) { B[180] = 0x40; }); },
         "Invalid password digest in table header"},
        {"empty leaf", [](ToolsTest& T) {
             // The last leaf of ByHost, reached only through its left neighbour's link.
             std::int64_t At = 0;
             // The page is located while the files are open, and its bytes are changed only after
             // WithFiles has closed them again.
             T.WithFiles([&At](TDataFile&, TIndexFile& Index) {
                 const TKeyFormat& Format = Index.KeyFormat(1);
                 std::uint32_t Number = Index.GetRootPageNumber(1);
                 // Walks down from the root, each time taking the entry at position
                 // NumberOfKeys(), the rightmost child, until it reaches a leaf.
                 for (TPageRef Page = Index.FetchPage(Number, Format); !Page->IsLeaf();
                      Page = Index.FetchPage(Number, Format))
                     Number = Page->GetRecordNumber(Page->NumberOfKeys());
                 // Pages are numbered from 1, so page 1 starts right at HeaderSize() and page 3
                 // two blocks further. The product is computed in 64 bits.
                 At = Index.HeaderSize() + std::int64_t{Number - 1} * Index.IOBlockSize();
             });
             // The key count is the two bytes after the page's first byte. Setting it to 0 empties
             // the leaf while its neighbour still links to it.
             ChangeFile(T, ".idx", [At](auto& B) { PutU16(&B[static_cast<std::size_t>(At) + 1], 0); });
         },
         "index ByHost"},
        {"record value", [](ToolsTest& T) {
             auto Bytes = ReadWholeFile(T.Base + ".dat");
             // Byte 40 of slot 3 is at 5120 + 208 + 40 = 5368. The exclusive or changes the byte
             // whatever its value, so the stored hash no longer fits.
             Bytes[SlotOffset + 104 * 2 + 40] ^= 0x20;  // Host of record 3
             WriteWholeFile(T.Base + ".dat", Bytes);
         },
         "Record hash not correct for record 3"},
        {"key missing", [](ToolsTest& T) {
             ChangePrimaryKey(T, 42, [](TIndexTree& Tree, const std::uint8_t* Key) { Tree.DeleteKey(Key); });
         },
         "Key for record 42 missing from index Primary"},
        {"key pointing elsewhere", [](ToolsTest& T) {
             ChangePrimaryKey(T, 42, [](TIndexTree& Tree, const std::uint8_t* Key) {
                 // The key is removed first and put back with another record number. The number of
                 // keys stays right, and only the pointer is wrong.
                 Tree.DeleteKey(Key);
                 Tree.InsertKey(Key, 43);
             });
         },
         "Key for record 42 in index Primary points to record 43"},
        {"key of no record", [](ToolsTest& T) {
             // No slot has the number 9999, so the tree gains a key without a record: 499 + 1 =
             // 500 keys.
             ChangePrimaryKey(T, 9999, [](TIndexTree& Tree, const std::uint8_t* Key) { Tree.InsertKey(Key, 9999); });
         },
         "Index Primary holds 500 keys for 499 active records"},
        {"page type", [](ToolsTest& T) {
             auto Bytes = ReadWholeFile(T.Base + ".idx");
             // Page 1 starts at 25088, and its first byte is the page type.
             Bytes[25088] = 7;
             WriteWholeFile(T.Base + ".idx", Bytes);
         },
         "Cannot read index page 1 of index"},
        {"free page pointer", [](ToolsTest& T) {
             auto Bytes = ReadWholeFile(T.Base + ".idx");
             PutU32(&Bytes[25], 999);
             WriteWholeFile(T.Base + ".idx", Bytes);
         },
         "Invalid free index page pointer"},
        {"free record chain", [](ToolsTest& T) {
             auto Bytes = ReadWholeFile(T.Base + ".dat");
             // Slot 10 starts at 5120 + 936 = 6056 with its deleted mark. Only the mark is set,
             // and no link of the free chain leads to the slot.
             Bytes[SlotOffset + 104 * 9] = 1;  // slot 10 marked deleted, off the chain
             WriteWholeFile(T.Base + ".dat", Bytes);
         },
         "Deleted record 10 is not on the free record chain"},
        {"page count beyond the file", [](ToolsTest& T) {
             auto Bytes = ReadWholeFile(T.Base + ".idx");
             // A count the bitmaps of the tree walks must not be sized by.
             PutU32(&Bytes[29], 0x7FFFFFF0);
             // The header holds the number after the last page, so 0x7FFFFFF0, which is
             // 2147483632, is reported as a count of 2147483631.
             WriteWholeFile(T.Base + ".idx", Bytes);
         },
         "Index page count not correct in index header (2147483631, file holds "},
        {"index file missing", [](ToolsTest& T) { std::remove((T.Base + ".idx").c_str()); }, "Index file "},
        {"free record chain cut", [](ToolsTest& T) {
             auto Bytes = ReadWholeFile(T.Base + ".dat");
             PutI32(&Bytes[25], 0);  // the header's chain head: slot 7 left off
             WriteWholeFile(T.Base + ".dat", Bytes);
         },
         "Deleted record 7 is not on the free record chain"},
    };
}

}  // namespace cairn::testing

#endif
