// Random scripts through the splitter and the statement parser: every input
// must end in a statement or in a parse, execution or conversion error, never
// in a crash, a sanitizer report or any other exception.

#include "db/sql/cairnsq.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

cairn::TDataEngine& Engine()
{
    static cairn::TDataEngine engine;
    static const bool initialized = (engine.Initialize(), true);
    (void)initialized;
    return engine;
}

void Check(bool Condition)
{
    if (!Condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string_view script(reinterpret_cast<const char*>(Data), Size);
    cairn::TSQLScanState state;
    std::vector<std::string> parameters;
    while (state.Offset < script.size()) {
        const std::size_t start = state.Offset;
        const std::uint32_t line = state.Line;
        const std::string text = cairn::ExtractNextStatement(script, state, true, parameters);
        // The statement keeps every character it consumed but the ';', so
        // positions inside it are those of the script.
        const std::size_t consumed = state.Offset - start;
        Check(consumed > 0 && (consumed == text.size() || consumed == text.size() + 1));
        Check(state.LastLine == line && state.Line >= line);
        cairn::TQueryStatement statement(Engine(), "fuzz");
        try {
            statement.PrepareStatement(text, state.LastLine, state.LastColumn);
        } catch (const cairn::ECairnEngineError& error) {
            Check(error.ErrorCode() == cairn::CAIRN_SQLEXEC ||
                  (error.ErrorCode() == cairn::CAIRN_SQLPARSE && error.Line() >= line && error.Line() <= state.Line));
        } catch (const cairn::EConvertError&) {
        }
    }
    return 0;
}
