// TDataCursor: writing every record of the table into a delimited text file.
#include "db/engine/core/DataEngine.h"
#include "db/engine/cursor/DataCursor.h"
#include "db/engine/cursor/ExportFile.h"
#include "db/engine/cursor/ExportValueText.h"
#include "db/engine/session/DataSession.h"
#include "db/engine/table/DataTable.h"

#include <cmath>
#include <filesystem>

namespace cairn {
namespace {

// The first test needs files that exist. An export target often does not exist yet, so the second
// compares the two names made absolute and resolved as far as the path exists.
bool SameFile(const std::string& A, const std::string& B)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // Both present: the same file under any name, hard links included.
    if (fs::equivalent(A, B, error))
        return true;
    std::error_code errorA, errorB;
    const fs::path a = fs::weakly_canonical(fs::absolute(A, errorA), errorA);
    const fs::path b = fs::weakly_canonical(fs::absolute(B, errorB), errorB);
    return !errorA && !errorB && a == b;
}

// Reports percentages in the session's steps, and 100 at the end.
class TExportProgress {
public:
    // Integer division sets the step: 20 steps report every 5 percent, 3 steps every 33. Steps
    // above 100 give 0, and then each line reports. Only a reference to the callback is kept, so
    // the settings must outlive this object.
    TExportProgress(const std::function<void(int)>& Callback, std::int32_t Steps, std::int32_t RecordCount)
        : FCallback(Callback), FStep(Steps > 0 ? 100 / Steps : 100), FRecordCount(RecordCount)
    {
    }

    void Line(std::uint32_t LineCounter)
    {
        // An empty table would otherwise divide by zero; Done still reports its 100.
        if (FRecordCount <= 0)
            return;
        const auto percent = static_cast<int>(std::lround(LineCounter * 100.0 / FRecordCount));
        if (percent >= FLast + FStep)
            Report(percent);
    }

    // The last line may have reported 100 already, and it is not repeated.
    void Done()
    {
        if (FLast != 100)
            Report(100);
    }

private:
    void Report(int Percent)
    {
        FLast = Percent;
        if (FCallback)
            FCallback(Percent);
    }

    const std::function<void(int)>& FCallback;
    int FStep;
    std::int32_t FRecordCount;
    int FLast = 0;
};

}  // namespace

// Without a column list the fields come in table order; with one they come in the list's order, a
// name given twice being exported twice. An unknown name raises. A list that is present but empty
// gives no fields, which ExportTable refuses.
std::vector<TFieldDefinition> TDataCursor::ExportFields(const TExportSettings& Settings) const
{
    if (!Settings.Columns)
        return FFieldDefinitions;
    std::vector<TFieldDefinition> fields;
    for (const std::string& name : *Settings.Columns)
        fields.push_back(GetFieldDefinitionByName(name));
    return fields;
}

// Runs before the export file is opened, as writing over the table's own data, index, BLOB, backup
// or lock file would destroy what is being read. An in-memory database has no such files.
void TDataCursor::CheckExportTarget(const std::string& FileName) const
{
    if (FDataDirectory.InMemory())
        return;
    const TDataEngine& engine = FDataDirectory.DataEngine();
    std::vector<std::string> owned = {FDataDirectory.Directory() + engine.FLockFileName};
    for (const std::string* extension : {&engine.FDataExtension, &engine.FIndexExtension, &engine.FBlobExtension,
                                         &engine.FDataBackupExtension, &engine.FIndexBackupExtension,
                                         &engine.FBlobBackupExtension})
        owned.push_back(FDataDirectory.TableFileName(FTableName, *extension));
    for (const std::string& path : owned) {
        if (!SameFile(FileName, path))
            continue;
        TErrorNames names;
        names.TableName = FileName;
        FDataDirectory.DataEngine().RaiseError(CAIRN_OSEACCES, names);
    }
}

// Returns the number of records written, not counting the header. It walks the cursor itself
// through the table, so the caller's position is not kept.
std::uint32_t TDataCursor::ExportTable(const TExportSettings& Settings)
{
    if (!FIsOpen)
        CheckError(CAIRN_OSEBADF);
    const std::vector<TFieldDefinition> fields = ExportFields(Settings);
    if (fields.empty())
        CheckError(CAIRN_EXPORTERROR, "No fields specified for export data");
    CheckExportTarget(Settings.FileName);

    TExportValueText values(Settings);
    TExportFile file(FDataDirectory.DataEngine(), Settings.FileName);
    TExportProgress progress(Settings.OnProgress, FDataDirectory.DataSession().FProgress, RecordCount());
    std::vector<std::uint8_t> record(FRecordSize);
    std::string piece;
    std::uint32_t lineCounter = 0;
    SetToBegin();
    // Each pass writes the record read by the pass before; the first has none and writes at most
    // the header. With two records the counter reaches 3 when reading ends, and 2 is returned.
    for (;;) {
        if (lineCounter > 0 || Settings.Headers) {
            for (std::size_t i = 0; i < fields.size(); ++i) {
                piece.clear();
                if (lineCounter == 0)
                    piece.append(fields[i].FieldName);
                else if (!values.Append(*FRecordFormat, fields[i], record, piece))
                    RaiseExportValueError(fields[i]);
                if (i + 1 < fields.size())
                    piece.push_back(Settings.Delimiter);
                else
                    piece.append("\r\n");
                file.Append(piece);
            }
            progress.Line(lineCounter);
        }
        ++lineCounter;
        if (GetNextRecord(record) != ReadOK)
            break;
    }
    // Finished before 100 percent is reported, so a failure in finishing is not preceded by that
    // report.
    file.Finish();
    progress.Done();
    return lineCounter - 1;
}

void TDataCursor::RaiseExportValueError(const TFieldDefinition& Field) const
{
    TErrorNames names;
    names.TableName = ProperTableName();
    names.DatabaseName = FDataDirectory.DatabaseName();
    names.FieldName = Field.FieldName;
    names.Message = "Error exporting data value";
    FDataDirectory.DataEngine().RaiseError(CAIRN_EXPORTERROR, names);
}

}  // namespace cairn
