#pragma once
// The errors the components and the dataset layer raise themselves, with
// their texts. Engine errors (ECairnEngineError) pass through unchanged; these
// carry no code, only the text, and no component name is added to it.

#include <stdexcept>
#include <string>

namespace cairn {

class EDatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text with its first "%s" replaced by Arg.
std::string FormatText(const char* Text, const std::string& Arg);
[[noreturn]] void DatabaseError(const char* Text);
[[noreturn]] void DatabaseError(const char* Text, const std::string& Arg);

// The components' own texts.
inline constexpr const char* SEngineNotActive = "Cannot perform this operation when the engine is not active";
inline constexpr const char* SEngineActive = "Cannot perform this operation when the engine is active";
inline constexpr const char* SInvalidSessionName = "Session name '%s' is not valid";
inline constexpr const char* SSessionNotActive = "Cannot perform this operation on an inactive session";
inline constexpr const char* SSessionActive = "Cannot perform this operation on an active session";
inline constexpr const char* SDuplicateSessionName = "Session name '%s' already exists";
inline constexpr const char* SRemoteSessionInServer = "Cannot activate a remote session with the server engine";
inline constexpr const char* SSessionNameMissing = "Session name is missing";
inline constexpr const char* SDatabaseClosed = "Cannot perform this operation on a closed database";
inline constexpr const char* SDatabaseOpen = "Cannot perform this operation on an open database";
inline constexpr const char* SDatabaseNameMissing = "Database name is missing";
inline constexpr const char* SInvalidDatabaseName = "Database name '%s' is not valid";
inline constexpr const char* SDuplicateDatabaseName = "Database name '%s' already exists";
inline constexpr const char* SHandleError = "Error creating table handle";
inline constexpr const char* SNotEditing = "Table is not in edit or insert mode";
inline constexpr const char* SNotIndexField = "Field '%s' is not in the current index";
inline constexpr const char* SFieldReadOnly = "Field '%s' cannot be modified";
inline constexpr const char* SNoTableName = "Missing table name";
inline constexpr const char* SEmptySQLStatement = "No SQL statement available";

// The dataset layer's own texts (the generic dataset's, not the engine's).
inline constexpr const char* SDataSetClosed = "Cannot perform this operation on a closed dataset";
inline constexpr const char* SDataSetReadOnly = "Cannot modify a read-only dataset";
inline constexpr const char* SDataSetOpen = "Cannot perform this operation on an open dataset";
inline constexpr const char* SDataSetEmpty = "Cannot perform this operation on an empty dataset";
inline constexpr const char* SFieldNotFound = "Field '%s' not found";
inline constexpr const char* SFieldRequired = "Field '%s' must have a value";
inline constexpr const char* SInvalidIntegerValue = "'%s' is not a valid integer value";
inline constexpr const char* SFieldRangeError = "%s is not a valid value for field '%s'";
inline constexpr const char* SFieldAccessError = "Cannot access field '%s' as type %s";

}  // namespace cairn
