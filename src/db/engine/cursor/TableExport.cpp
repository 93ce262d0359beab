// TTableExport: writing every record of the table into a delimited text file.
#include "db/engine/core/DataEngine.h"
#include "db/engine/cursor/TableExport.h"

#include "db/engine/cursor/DataCursor.h"
#include "db/engine/cursor/ExportFile.h"
#include "db/engine/cursor/ExportValueText.h"
#include "db/engine/file/FileRegistry.h"
#include "db/engine/session/DataSession.h"
#include "db/engine/table/DataTable.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

namespace cairn {
namespace {

namespace platform = harrowmark::platform;

// The folder part of a file name ("." for a bare name) and the name after it.
std::pair<std::string, std::string> SplitPath(const std::string& Path)
{
    const std::size_t slash = Path.rfind('/');
    if (slash == std::string::npos)
        return {".", Path};
    // The root keeps its slash: "/a.txt" gives "/" and "a.txt", while "x/a.txt" gives "x" and
    // "a.txt".
    return {slash == 0 ? "/" : Path.substr(0, slash), Path.substr(slash + 1)};
}

bool EndsWithIgnoringCase(const std::string& Name, const std::string& Ending)
{
    // An empty ending would match every name, and a name shorter than the ending would put the
    // start of the comparison before the string.
    if (Ending.empty() || Name.size() < Ending.size())
        return false;
    return std::equal(Ending.begin(), Ending.end(), Name.end() - static_cast<std::ptrdiff_t>(Ending.size()),
                      [](char A, char B) { return std::tolower(static_cast<unsigned char>(A)) == std::tolower(static_cast<unsigned char>(B)); });
}

// Reports percentages in the session's steps, and 100 at the end.
class TExportProgress {
public:
    TExportProgress(const std::function<void(int)>& Callback, std::int32_t Steps, std::int32_t RecordCount)
        : FCallback(Callback), FStep(Steps > 0 ? 100 / Steps : 100), FRecordCount(RecordCount)
    {
    }

    void Line(std::uint32_t LineCounter)
    {
        if (FRecordCount <= 0)
            return;
        // Rows added while the export runs can take it past the count.
        const auto percent = std::min(100, static_cast<int>(std::lround(LineCounter * 100.0 / FRecordCount)));
        // Measured from the last percentage reported, not from fixed marks: with a step of 5, a
        // report at 12 makes 17 the next one due.
        if (percent >= FLast + FStep)
            Report(percent);
    }

    void Done()
    {
        // Supplies the closing 100 when the lines did not reach it, as for an empty table, and
        // does not repeat it when they did.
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

    // A reference, so the settings that hold the callback must outlive this object.
    const std::function<void(int)>& FCallback;
    int FStep;
    std::int32_t FRecordCount;
    int FLast = 0;
};

}  // namespace

std::uint32_t TDataCursor::ExportTable(const TExportSettings& Settings)
{
    return TTableExport(*this, Settings).Run();
}

// Without a column list the cursor's own field order is used. With one, the file follows the list,
// so its order decides the order of the columns and a name given twice is written twice.
std::vector<TFieldDefinition> TTableExport::Fields() const
{
    if (!FSettings.Columns)
        return FCursor.FieldDefinitions();
    std::vector<TFieldDefinition> fields;
    for (const std::string& name : *FSettings.Columns)
        fields.push_back(FCursor.GetFieldDefinitionByName(name));
    return fields;
}

// Refuses a target that is one of the database's own files, since writing the export there would
// destroy table data. It must run before the export file is opened. A table in memory has no such
// files, so there is nothing to compare.
void TTableExport::CheckTarget(const std::string& FileName) const
{
    if (FCursor.FDataDirectory.InMemory())
        return;
    const TDataEngine& engine = FCursor.FDataDirectory.DataEngine();
    platform::TFileSystem& files = FCursor.FDataDirectory.DataEngine().Service<TFileRegistry>().FileSystem();
    const std::vector<const std::string*> extensions = {
        &engine.FDataExtension, &engine.FIndexExtension, &engine.FBlobExtension,
        &engine.FDataBackupExtension, &engine.FIndexBackupExtension, &engine.FBlobBackupExtension,
        &engine.FJournalExtension, &engine.FRestructureExtension};
    const auto tableFile = [&](const std::string& Name) {
        return Name == engine.FLockFileName || std::any_of(extensions.begin(), extensions.end(),
                                                           [&](const std::string* Extension) { return EndsWithIgnoringCase(Name, *Extension); });
    };
    // The result of Stat is not looked at: callers read the info itself, where Exists tells
    // whether the target is there.
    const auto stat = [&](const std::string& Path) {
        platform::TFileInfo info;
        files.Stat(Path, info);
        return info;
    };
    const std::string& folder = FCursor.FDataDirectory.Directory();
    const auto [parent, name] = SplitPath(FileName);
    // A name of a table's file in the folder, reached by any spelling of the
    // folder, whether the file is there yet or not.
    bool refused = tableFile(name) && platform::SameFile(stat(parent), stat(folder));
    // Any other name of a table's file or of the lock file: a hard or a
    // symbolic link, in the folder or elsewhere.
    const platform::TFileInfo target = stat(FileName);
    std::vector<std::string> entries;
    if (!refused && target.Exists && files.ListFolder(folder, entries) == 0) {
        const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
        // Compares the identity of the files, not their names, so a link called out.txt that leads
        // to a table's data file is found.
        refused = std::any_of(entries.begin(), entries.end(), [&](const std::string& Entry) {
            return tableFile(Entry) && platform::SameFile(stat(prefix + Entry), target);
        });
    }
    if (refused) {
        TErrorNames names;
        names.TableName = FileName;
        FCursor.FDataDirectory.DataEngine().RaiseError(CAIRN_OSEACCES, names);
    }
}

void TTableExport::CheckForm() const
{
    // Either would make fields that no reader can tell apart.
    const char delimiter = FSettings.Delimiter;
    if (delimiter == '"' || delimiter == '\r' || delimiter == '\n')
        FCursor.CheckError(CAIRN_EXPORTERROR, "The delimiter cannot be a double quote or a line break");
    if (FSettings.DecSeparator == delimiter)
        FCursor.CheckError(CAIRN_EXPORTERROR, std::string("The decimal separator '") + delimiter + "' is the delimiter too");
}

// Checks everything it can before a file is opened, then writes the header line and the records in
// batches, and last puts the cursor back at the beginning. A value that cannot be written raises
// an error and ends the export before Finish.
std::uint32_t TTableExport::Run()
{
    if (!FCursor.IsOpen())
        FCursor.CheckError(CAIRN_OSEBADF);
    const std::vector<TFieldDefinition> fields = Fields();
    if (fields.empty())
        FCursor.CheckError(CAIRN_EXPORTERROR, "No fields specified for export data");
    CheckForm();
    const auto& streams = FCursor.FDataDirectory.DataSession().FExportStreams;
    // The session may supply its own writer for the name. Without a factory, or when it returns
    // none, the export opens a file by path, and only then does the path need checking.
    TDataSession::TExportWriter stream = streams ? streams(FSettings.FileName) : nullptr;
    if (!stream)
        CheckTarget(FSettings.FileName);

    TExportValueText values(FSettings);
    std::size_t maxPiece = 0;
    // Room for a field name at its worst: every character a double quote that is doubled, and two
    // quotes around it. A name of 10 characters needs 22.
    for (const TFieldDefinition& field : fields)
        maxPiece = std::max({maxPiece, 2 * field.FieldName.size() + 2, values.MaxLength(field)});
    // The 2 extra bytes hold what follows a value, either one delimiter or the line end of two
    // characters.
    TExportFile file = stream ? TExportFile(std::move(stream), maxPiece + 2)
                              : TExportFile(FCursor.FDataDirectory.DataEngine(), FSettings.FileName, maxPiece + 2);
    // The count as it is now, for the progress.
    FCursor.SetToBegin();
    TExportProgress progress(FSettings.OnProgress, FCursor.FDataDirectory.DataSession().FProgress, FCursor.RecordCount());
    const auto writeLine = [&](std::span<const std::uint8_t> Record) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // Each piece is built directly in the file's buffer, and Commit then takes the bytes
            // between start and end. No piece may exceed the size given to the constructor, so
            // anything new written here must be added to maxPiece.
            char* const start = file.Tail();
            char* end = start;
            // An empty span stands for the header line. The name is copied raw first and then
            // quoted in place where it needs it.
            if (Record.empty())
                end = QuoteWhereNeeded(start, std::copy(fields[i].FieldName.begin(), fields[i].FieldName.end(), end),
                                       FSettings.Delimiter);
            else if (!values.Append(fields[i], Record, end))
                RaiseValueError(fields[i]);
            if (i + 1 < fields.size()) {
                *end++ = FSettings.Delimiter;
            } else {
                *end++ = '\r';
                *end++ = '\n';
            }
            file.Commit(static_cast<std::size_t>(end - start));
        }
    };
    if (FSettings.Headers) {
        writeLine({});
        progress.Line(0);
    }
    // Holds the number of the next record, hence the 1 taken off at the end: after three records
    // it is 4 and the result is 3.
    std::uint32_t lineCounter = 1;
    TBatch batch;
    // The lines are made with the lock given back, so writers get it between batches.
    const auto pass = [&] {
        // Clearing the key restarts the walk at the first entry of the index. Written is kept, so
        // a later pass skips the rows already in the file.
        batch.After.clear();
        for (bool more = true; more;) {
            // The answer false can come with a last, partly filled batch, so its records are
            // written before the loop ends.
            more = ReadBatch(batch);
            for (std::size_t i = 0; i < batch.Count; ++i) {
                writeLine({batch.Images.data() + i * FCursor.RecordSize(), FCursor.RecordSize()});
                progress.Line(lineCounter++);
            }
        }
    };
    pass();
    // A change matters here only when it can move a row behind the export's place. Changed is
    // cleared before the second pass so that it then speaks of that pass alone.
    if (batch.Changed && batch.KeysCanMove) {
        batch.Passing = true;
        batch.Changed = false;
        pass();
        if (batch.Changed) {
            // The lock is held across all batches of this pass, so no other process can move rows
            // during it and no further pass is needed.
            const TDataCursor::TReadLockScope whole(FCursor);
            pass();
        }
    }
    // Finish comes before the closing 100, so the caller hears of completion only once the file
    // has been finished without an error.
    file.Finish();
    progress.Done();
    // The batches took in other processes' changes without moving the
    // cursor: it starts again from the table as it is now.
    FCursor.FPosition.FLeaf.Clear();
    FCursor.SetToBegin();
    return lineCounter - 1;
}

// Names the table, database and field, so that the user can find the value that stopped the
// export.
void TTableExport::RaiseValueError(const TFieldDefinition& Field) const
{
    TErrorNames names;
    names.TableName = FCursor.ProperTableName();
    names.DatabaseName = FCursor.FDataDirectory.DatabaseName();
    names.FieldName = Field.FieldName;
    names.Message = "Error exporting data value";
    FCursor.FDataDirectory.DataEngine().RaiseError(CAIRN_EXPORTERROR, names);
}

}  // namespace cairn
