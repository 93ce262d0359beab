#pragma once
// Writing table files for tests the way table creation and inserts do.

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "db/engine/core/DataEngine.h"
#include "db/engine/data/LogTable.h"
#include "db/engine/data/DataFile.h"
#include "db/engine/data/FieldValidation.h"
#include "db/engine/data/RecordLayout.h"

namespace cairn::test {

// Creates a data file with the given (unvalidated) fields: locale 0, user
// version 1.0, BLOB blocks 512, index pages 4096, enciphered with the
// password when one is given. The file is left closed, its stamp at 1.
inline void CreateTableFile(TDataEngine& engine, TBufferedFileOwner& table, const std::string& path,
                            std::vector<TFieldDefinition> fields, const char* password = nullptr,
                            TDateTime now = 41297.5, const std::string& description = "")
{
    ValidateFieldDefinitions(engine, table.TableName(), fields);
    TDataFile file(engine, &table);
    file.SetFileName(path);
    file.SetNowSource([now] { return now; });
    file.CreateFile();
    const TMd5Digest digest = password ? TTableCipher(password).PasswordDigest() : TMd5Digest{};
    if (password) file.SetPassword(password);
    file.UpdateHeader(0, 1, 0, 512, 4096, description, digest, password != nullptr, 0);
    file.SetFieldDefinitions(fields);
    file.WriteHeader(true);
    file.WriteFieldDefinitions();
    file.InitializeBuffers();
    file.CloseFile();
}

// Creates the log table with a BLOB column "Picture" (field 7) at
// `base` + ".dat" and opens its data file into `file`.
inline void CreateAndOpenPicturesTable(TDataEngine& engine, TBufferedFileOwner& table, const std::string& base,
                                       TDataFile& file)
{
    std::vector<TFieldDefinition> fields = LogTableFields();
    fields.push_back(MakeField(7, "Picture", TypeBlob));
    CreateTableFile(engine, table, base + ".dat", fields);
    file.SetFileName(base + ".dat");
    file.OpenFile();
}

inline std::span<const std::uint8_t> Bytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Inserts one record as a cursor does: defaults, auto-increment value and
// identifier, the caller's values, the hash, a slot from the free chain.
inline void InsertRow(TDataFile& file, const TRecordFormat& format,
                      const std::function<void(std::vector<std::uint8_t>&)>& fill)
{
    std::vector<std::uint8_t> row(file.RecordLength());
    format.InitRecord(row);
    format.SetAutoIncFields(row, file, false);
    format.SetRecordID(row, file, false);
    fill(row);
    PutRecordHash(row, format.CalcRecordHash(row));
    TBufferRef slot;
    if (!file.AllocateRecordSlot(nullptr, slot)) throw std::runtime_error("slot refused");
    PutRecordNo(row, slot->Number());
    slot->CopyBuffer(row);
    format.SetRecordID(row, file, true);
    format.SetAutoIncFields(row, file, true);
    file.IncRecordCount();
}

}  // namespace cairn::test
