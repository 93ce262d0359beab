/*
 * Resolves a table name to a data directory and a cursor that is not yet open. The constructor
 * opens the directory through the session and the destructor closes it again, so the target holds
 * it for its whole life. Open and Raise build on that pair, and an overlong name is refused before
 * the cursor or the directory is asked about it.
 */
#include "db/sql/ResultTarget.h"

#include "db/engine/cairneng.h"
#include "platform/Platform.h"

#include <algorithm>

namespace cairn {

using harrowmark::platform::SameTextNoCase;

namespace {

// Strips both ends, so "/Memory/" gives "Memory"; a text of separators alone gives an empty
// string.
std::string TrimSeparators(std::string Text)
{
    while (!Text.empty() && Text.back() == '/') Text.pop_back();
    const std::size_t first = Text.find_first_not_of('/');
    return first == std::string::npos ? std::string() : Text.substr(first);
}

}  // namespace

TResultTarget::TResultTarget(TDataDirectory& StatementDirectory, const std::string& Name, bool Exclusive)
{
    std::string name = Name;
    std::replace(name.begin(), name.end(), '\\', '/');
    TDataSession& session = StatementDirectory.DataSession();
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        // One character is always kept, so "/t" still has the root "/" as its folder, while
        // "db//t" gives "db".
        std::string folder = name.substr(0, slash + 1);
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        const std::string bare = TrimSeparators(folder);
        FDirectory = SameTextNoCase(bare, "Memory") ? &session.OpenDataDirectory(bare, {}, false)
                                                    : &session.OpenDataDirectory(folder, folder, false);
        FTableName = name.substr(slash + 1);
    } else {
        FDirectory = &session.OpenDataDirectory(StatementDirectory.Name(), StatementDirectory.Directory(), false,
                                                true, true);
        FTableName = name;
    }
    const std::string& extension = FDirectory->DataEngine().FDataExtension;
    // The comparison runs from the first dot: with the extension ".dat", "orders.dat" becomes
    // "orders", but "a.b.dat" is kept whole because ".b.dat" differs.
    if (const std::size_t dot = FTableName.find('.');
        dot != std::string::npos && SameTextNoCase(std::string_view(FTableName).substr(dot), extension))
        FTableName.resize(dot);
    // A constructor that throws gets no destructor call, so the directory opened above has to be
    // closed here.
    try {
        FTable = std::make_unique<TDataCursor>(*FDirectory);
        FTable->SetTableName(FTableName);
        FTable->SetExclusive(Exclusive);
    } catch (...) {
        FTable.reset();
        session.CloseDataDirectory(*FDirectory);
        throw;
    }
}

TResultTarget::~TResultTarget()
{
    // The cursor was made on the directory, so it is destroyed before the directory is closed.
    FTable.reset();
    FDirectory->DataSession().CloseDataDirectory(*FDirectory);
}

bool TResultTarget::NameTooLong() const { return FTableName.size() > MaxTableNameLength; }

bool TResultTarget::Exists() const
{
    return !NameTooLong() && FDirectory->DataTableExists(FTableName, false, false);
}

void TResultTarget::Open()
{
    if (NameTooLong()) Raise(CAIRN_OSENOENT);
    FTable->OpenCursor();
}

// Runs while another exception is being handled; one that left this noexcept function would end
// the program.
void TResultTarget::CloseAfterError() noexcept
{
    try {
        FTable->CloseCursor();
    } catch (...) {
        // The first error is the one to report.
    }
}

void TResultTarget::Raise(std::uint16_t Code) const
{
    TErrorNames names;
    names.TableName = FTableName;
    names.DatabaseName = FDirectory->DatabaseName();
    FDirectory->DataEngine().RaiseError(Code, names);
}

}  // namespace cairn
