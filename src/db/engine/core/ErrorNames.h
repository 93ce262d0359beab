#pragma once
// The names and numbers that fill the placeholders of an error text, and the
// record an engine error carries (the engine's last-error record has the same
// shape).

#include <cstdint>
#include <string>

namespace cairn {

// What a caller of RaiseError passes: only the names the code's text uses;
// the others stay empty.
struct TErrorNames {
    std::string RemoteName{};
    std::string UserName{};
    std::string DatabaseName{};
    std::string TableName{};
    std::string FieldName{};
    std::string IndexName{};
    std::string Message{};
    std::string ProcedureName{};
    std::string EventName{};
    std::uint32_t Line = 0;
    std::uint32_t Column = 0;
};

// One error in full: the code, the operating-system and socket error numbers
// that were pending when it was raised, and the names.
struct TErrorRecord {
    std::uint16_t ErrorCode = 0;
    // The engine code the failed file operation's errno was mapped to
    // (11010 ... 11047), or 0.
    std::int32_t OSErrorCode = 0;
    std::int32_t SocketErrorCode = 0;
    // The raw errno behind OSErrorCode when the file layer knew it, else 0;
    // message 11047 shows it in preference to the mapped code.
    std::int32_t SystemErrorCode = 0;
    TErrorNames Names;
};

}  // namespace cairn
