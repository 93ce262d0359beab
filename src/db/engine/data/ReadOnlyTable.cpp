/*
 * Opens a table's data file outside a session, through an owner object that reports itself as
 * read-only.
 */
#include "db/engine/data/ReadOnlyTable.h"

namespace cairn {

namespace {

std::string LastPathPart(const std::string& Path)
{
    const std::size_t Slash = Path.find_last_of('/');
    return Path.substr(Slash == std::string::npos ? 0 : Slash + 1);
}

}  // namespace

std::string TablePathArgument(std::string Argument)
{
    // The length must exceed 4, so a bare ".dat" is left alone.
    if (Argument.size() > 4 && Argument.compare(Argument.size() - 4, 4, ".dat") == 0)
        Argument.resize(Argument.size() - 4);
    return Argument;
}

// Members are initialised in declaration order: the owner must exist before the data file takes
// its address.
TReadOnlyTable::TReadOnlyTable(TDataEngine& Engine, const std::string& TablePath)
    : FName(LastPathPart(TablePath)), FOwner(FName), FDataFile(Engine, &FOwner)
{
    FDataFile.SetFileName(TablePath + Engine.FDataExtension);
}

void TReadOnlyTable::Open(const std::string* Password)
{
    // Must come before OpenFile, so that the password is known when the file is opened.
    if (Password) FDataFile.AddPassword(*Password);
    FDataFile.OpenFile();
}

}  // namespace cairn
