#include "db/engine/core/ErrorCatalog.h"

#include "db/engine/core/ErrorCodes.h"

#include <algorithm>
#include <array>

namespace cairn {
namespace {

// Sorted by code so FindErrorEntry can search it.
constexpr std::array<TErrorCatalogEntry, 79> Catalog{{
    {8705, "CAIRN_BOF",
     "Beginning of table '%s' unexpectedly encountered",
     "T"},
    {8706, "CAIRN_EOF",
     "End of table '%s' unexpectedly encountered",
     "T"},
    {8708, "CAIRN_KEYORRECDELETED",
     "Record has been changed or deleted by another user, session, or table cursor in the table '%s'",
     "T"},
    {8709, "CAIRN_NOCURRREC",
     "No current record in the table '%s'",
     "T"},
    {8710, "CAIRN_RECNOTFOUND",
     "Record not found in the table '%s'",
     "T"},
    {8711, "CAIRN_ENDOFBLOB",
     "End of BLOB field in the table '%s' reached prematurely",
     "T"},
    {8961, "CAIRN_HEADERCORRUPT",
     "Header information corrupt in the table '%s'",
     "T"},
    {8962, "CAIRN_FILECORRUPT",
     "Data record buffers corrupt in the table '%s'",
     "T"},
    {8963, "CAIRN_MEMOCORRUPT",
     "BLOB block buffers corrupt in the table '%s'",
     "T"},
    {8965, "CAIRN_INDEXCORRUPT",
     "Index page buffers corrupt in the table '%s'",
     "T"},
    {9217, "CAIRN_READERR",
     "Error reading from the table or backup file '%s'",
     "T"},
    {9218, "CAIRN_WRITEERR",
     "Error writing to the table or backup file '%s'",
     "T"},
    {9477, "CAIRN_RECTOOBIG",
     "Maximum record size exceeded in the table '%s'",
     "T"},
    {9479, "CAIRN_TABLEFULL",
     "The table '%s' is full and cannot contain any more data",
     "T"},
    {9480, "CAIRN_DATABASEFULL",
     "The database '%s' is full and cannot contain any more tables",
     "D"},
    {9482, "CAIRN_INTERNALLIMIT",
     "Too many filters defined for the table '%s'",
     "T"},
    {9487, "CAIRN_INDEXLIMIT",
     "Maximum or minimum limits on the index page size, the number of indexes, or the number of fields in an index exceeded in the table '%s'",
     "T"},
    {9492, "CAIRN_FLDLIMIT",
     "Maximum or minimum limits on number of fields exceeded in the table '%s'",
     "T"},
    {9494, "CAIRN_OPENBLOBLIMIT",
     "Too many BLOBs opened in the table '%s'",
     "T"},
    {9498, "CAIRN_BLOBLIMIT",
     "Too many BLOB fields or invalid BLOB block size specified for the table '%s'",
     "T"},
    {9729, "CAIRN_KEYVIOL",
     "Duplicate key found in the index '%s' of the table '%s'",
     "IT"},
    {9730, "CAIRN_MINVALERR",
     "The value for the field '%s' in the table '%s' is below the minimum allowable value",
     "FT"},
    {9731, "CAIRN_MAXVALERR",
     "The value for the field '%s' in the table '%s' is above the maximum allowable value",
     "FT"},
    {9732, "CAIRN_REQDERR",
     "A value must be provided for the field '%s' in the table '%s'",
     "FT"},
    {9985, "CAIRN_OUTOFRANGE",
     "Invalid field number or name '%s' specified for the table '%s'",
     "FT"},
    {9993, "CAIRN_PRIMARYKEYREDEFINE",
     "A primary index is already defined for the table '%s' and cannot be added again",
     "T"},
    {9998, "CAIRN_INVALIDBLOBOFFSET",
     "Invalid BLOB offset into the table '%s' specified",
     "T"},
    {10000, "CAIRN_INVALIDFLDTYPE",
     "Invalid field definition specified for the field '%s' in the table '%s'",
     "FT"},
    {10006, "CAIRN_INVALIDVCHKSTRUCT",
     "Invalid default expression or min/max constraint specified for the field '%s' in the table '%s'",
     "FT"},
    {10010, "CAIRN_INDEXNAMEREQUIRED",
     "The secondary index name is missing or not specified for the table '%s'",
     "T"},
    {10015, "CAIRN_INVALIDPASSWORD",
     "Password provided for the table '%s' is invalid",
     "T"},
    {10022, "CAIRN_INVALIDINDEXNAME",
     "Invalid secondary index name '%s' specified for the table '%s'",
     "IT"},
    {10023, "CAIRN_INVALIDIDXDESC",
     "Invalid field number '%s' specified in the index '%s' for the table '%s'",
     "FIT"},
    {10026, "CAIRN_INVALIDKEY",
     "Invalid key size specified in the index '%s' for the table '%s'",
     "IT"},
    {10027, "CAIRN_INDEXEXISTS",
     "The secondary index '%s' already exists for the table '%s'",
     "IT"},
    {10029, "CAIRN_INVALIDBLOBLEN",
     "Invalid BLOB length in the table '%s'",
     "T"},
    {10030, "CAIRN_INVALIDBLOBHANDLE",
     "Invalid BLOB handle for the table '%s' specified",
     "T"},
    {10031, "CAIRN_TABLEOPEN",
     "The table '%s' is already in use",
     "T"},
    {10038, "CAIRN_INVALIDFIELDNAME",
     "Invalid or duplicate field name '%s' specified for the table '%s'",
     "FT"},
    {10050, "CAIRN_NOSUCHFILTER",
     "Invalid filter handle specified for the table '%s'",
     "T"},
    {10051, "CAIRN_INVALIDFILTER",
     "Filter error for the table '%s' - %s at line %u, column %u",
     "TMLC"},
    {10221, "CAIRN_LOCKREADLOCK",
     "Cannot read lock the lock file for the database '%s'",
     "D"},
    {10222, "CAIRN_LOCKREADUNLOCK",
     "Cannot read unlock the lock file for the database '%s'",
     "D"},
    {10223, "CAIRN_LOCKWRITELOCK",
     "Cannot write lock the lock file for the database '%s'",
     "D"},
    {10224, "CAIRN_LOCKWRITEUNLOCK",
     "Cannot write unlock the lock file for the database '%s'",
     "D"},
    {10225, "CAIRN_READLOCK",
     "Cannot read lock the table '%s'",
     "T"},
    {10226, "CAIRN_READUNLOCK",
     "Cannot read unlock the table '%s'",
     "T"},
    {10227, "CAIRN_WRITELOCK",
     "Cannot write lock the table '%s'",
     "T"},
    {10228, "CAIRN_WRITEUNLOCK",
     "Cannot write unlock the table '%s'",
     "T"},
    {10229, "CAIRN_TRANSLOCK",
     "Transaction cannot lock the database '%s'",
     "D"},
    {10230, "CAIRN_TRANSUNLOCK",
     "Transaction cannot unlock the database '%s'",
     "D"},
    {10241, "CAIRN_LOCKED",
     "Cannot lock the table '%s'",
     "T"},
    {10242, "CAIRN_UNLOCKFAILED",
     "Cannot unlock the table or record in the table '%s'",
     "T"},
    {10253, "CAIRN_NEEDEXCLACCESS",
     "The table '%s' must be opened exclusively",
     "T"},
    {10258, "CAIRN_RECLOCKFAILED",
     "Cannot lock record in the table '%s'",
     "T"},
    {10498, "CAIRN_NOTSUFFTABLERIGHTS",
     "Insufficient rights to the table '%s', a password is required",
     "T"},
    {10753, "CAIRN_NOTABLOB",
     "Invalid BLOB field '%s' specified for the table '%s'",
     "FT"},
    {11010, "CAIRN_OSENOENT",
     "Table or backup file '%s' does not exist",
     "T"},
    {11012, "CAIRN_OSEMFILE",
     "Too many operating system files open while attempting to open the table '%s'",
     "T"},
    {11013, "CAIRN_OSEACCES",
     "Access denied to table or backup file '%s'",
     "T"},
    {11014, "CAIRN_OSEBADF",
     "Invalid operating system file handle for the table '%s'",
     "T"},
    {11016, "CAIRN_OSENOMEM",
     "There is insufficient operating system memory available for the current operation",
     ""},
    {11023, "CAIRN_OSENODEV",
     "Access denied to logical operating system device for the table '%s'",
     "T"},
    {11025, "CAIRN_OSENOTSAM",
     "The table or backup file '%s' has been moved",
     "T"},
    {11047, "CAIRN_OSUNKNOWN",
     "An unknown operating system error %u occurred with the table or backup file '%s'",
     "OT"},
    {11309, "CAIRN_IMPORTERROR",
     "An error occurred during the import into the table '%s' - %s",
     "TM"},
    {11310, "CAIRN_EXPORTERROR",
     "An error occurred during the export from the table '%s' - %s",
     "TM"},
    {11312, "CAIRN_LOADSTREAMERROR",
     "An error occurred during the loading of a stream into the table '%s' - %s",
     "TM"},
    {11313, "CAIRN_SAVESTREAMERROR",
     "An error occurred during the saving of the table '%s' to a stream - %s",
     "TM"},
    {11314, "CAIRN_TRIGGERERROR",
     "An error occurred during a trigger on the table '%s' - %s",
     "TM"},
    {11949, "CAIRN_SQLPARSE",
     "SQL parsing error - %s at line %u, column %u",
     "MLC"},
    {11950, "CAIRN_SQLEXEC",
     "SQL execution error - %s",
     "M"},
    {12035, "CAIRN_OLDVERSION",
     "The table '%s' is not the correct version",
     "T"},
    {12036, "CAIRN_BADSIGNATURE",
     "The table or backup file '%s' is not valid",
     "T"},
    {12292, "CAIRN_SEARCHCOLREQD",
     "Invalid field '%s' specified for the index '%s' in the table '%s'",
     "FIT"},
    {13060, "CAIRN_TABLEEXISTS",
     "The table '%s' already exists",
     "T"},
    {15001, "CAIRN_COMPRESS",
     "Error compressing data",
     ""},
    {15002, "CAIRN_UNCOMPRESS",
     "Error uncompressing data",
     ""},
    {15878, "CAIRN_CANNOTLOADLDDRV",
     "The locale support for the table '%s' is not available or installed",
     "T"},
}};

// Checked while compiling, because the binary search in FindErrorEntry could silently miss entries
// in an unsorted table. A row out of order, such as 9480 ahead of 9479, stops the build.
static_assert(std::is_sorted(Catalog.begin(), Catalog.end(),
                             [](const auto& a, const auto& b) { return a.Code < b.Code; }));

// Gives the text for one placeholder, from the names in the record or, for OSError, from its error
// numbers. A name left empty by whoever raised the error stays empty, so the message shows just
// the quotes around it.
std::string ArgText(TErrorArg Arg, const TErrorRecord& Record)
{
    const TErrorNames& names = Record.Names;
    switch (Arg) {
    case TErrorArg::Table: return names.TableName;
    case TErrorArg::Index: return names.IndexName;
    case TErrorArg::Field: return names.FieldName;
    case TErrorArg::Database: return names.DatabaseName;
    case TErrorArg::Message: return names.Message;
    // Line and column become decimal text here, since the formatter only joins strings and does
    // not treat %u differently from %s.
    case TErrorArg::Line: return std::to_string(names.Line);
    case TErrorArg::Column: return std::to_string(names.Column);
    case TErrorArg::OSError: {
        // The system's own number wins, and the engine code stands in when that number is 0. An
        // error raised after SetOSErrorNumber(11047, 5) shows 5; after SetOSErrorNumber(11047) it
        // shows 11047.
        const std::int32_t number = Record.SystemErrorCode != 0 ? Record.SystemErrorCode
                                                                : Record.OSErrorCode;
        // Printed as unsigned to suit the %u in the text, so a stored -1 would read 4294967295.
        return std::to_string(static_cast<std::uint32_t>(number));
    }
    }
    // Reached when the value matches none of the cases, as an unknown letter in a catalog row
    // would; the placeholder then becomes empty text. Having no default label lets a compiler that
    // warns about unhandled enumerators point out one added without a case.
    return {};
}

}  // namespace

// A view of the static table, not a copy: it stays valid for the whole run and lists the entries
// in ascending order of code.
std::span<const TErrorCatalogEntry> ErrorCatalog()
{
    return Catalog;
}

// The result points into the static table, so it is not to be freed and may be kept. A code
// without a row gives null, which the functions below test for.
const TErrorCatalogEntry* FindErrorEntry(std::uint16_t Code)
{
    const auto it = std::lower_bound(Catalog.begin(), Catalog.end(), Code,
                                     [](const TErrorCatalogEntry& e, std::uint16_t c) { return e.Code < c; });
    // lower_bound stops at the first code not below the one sought, which need not be equal to it.
    // 8707 lands on the row of 8708 and has to be turned down; a code above 15878 gives the end,
    // which must not be dereferenced.
    return it != Catalog.end() && it->Code == Code ? &*it : nullptr;
}

// Tries CAIRN_NONE, then the catalog, then the remote range, and returns an empty string when none
// fits. The order matters: a code with a row keeps its own name even if it lies within the remote
// range.
std::string TranslateErrorConstant(std::uint16_t Code)
{
    // CAIRN_NONE has no row in the catalog, so its name is supplied here.
    if (Code == CAIRN_NONE)
        return "CAIRN_NONE";
    if (const TErrorCatalogEntry* entry = FindErrorEntry(Code))
        return std::string(entry->Name);
    // Both ends belong to the range. Such a code has no row to name it, so the name is made from
    // the number itself.
    if (Code >= CAIRN_REMOTE_FIRST && Code <= CAIRN_REMOTE_LAST)
        return "CAIRN_REMOTE_" + std::to_string(Code);
    return {};
}

namespace {

// The pattern filled in, the message argument cut to at most MessageLimit characters.
std::string FillPattern(const TErrorCatalogEntry& Entry, const TErrorRecord& Record, std::size_t MessageLimit)
{
    std::string text;
    std::size_t arg = 0;
    const std::string_view pattern = Entry.Text;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const bool placeholder = pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 's' || pattern[i + 1] == 'u');
        if (placeholder && arg < Entry.Args.size()) {
            const auto kind = static_cast<TErrorArg>(Entry.Args[arg++]);
            const std::string value = ArgText(kind, Record);
            text += kind == TErrorArg::Message ? value.substr(0, MessageLimit) : value;
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

}  // namespace

std::string FormatErrorText(std::uint16_t Code, const TErrorRecord& Record)
{
    const TErrorCatalogEntry* entry = FindErrorEntry(Code);
    if (entry == nullptr)
        return std::string(UnknownErrorText);
    std::string text = FillPattern(*entry, Record, std::string::npos);
    // A long message gives way first, so that what follows it (a parse
    // error's line and column) stays.
    if (text.size() > MaxErrorTextLength && Record.Names.Message.size() >= text.size() - MaxErrorTextLength)
        text = FillPattern(*entry, Record, Record.Names.Message.size() - (text.size() - MaxErrorTextLength));
    if (text.size() > MaxErrorTextLength)
        text.resize(MaxErrorTextLength);
    return text;
}

// The prefix is added after the cut, so the result can be longer than MaxErrorTextLength. For 9217
// and a table named orders it reads: Cairn Engine Error # 9217 Error reading from the table or
// backup file 'orders'.
std::string FormatEngineErrorMessage(std::uint16_t Code, const TErrorRecord& Record)
{
    return "Cairn Engine Error # " + std::to_string(Code) + " " + FormatErrorText(Code, Record);
}

}  // namespace cairn
