#include "Prompt.h"

#include <cstdio>
#include <cstdlib>
#include <editline/readline.h>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace cairnsql {

namespace {

constexpr int HistoryLines = 1000;

// The history file, its folder made; empty when there is no home to keep it.
std::string HistoryFile()
{
    namespace fs = std::filesystem;
    fs::path folder;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/')
        folder = data;
    else if (const char* home = std::getenv("HOME"); home != nullptr && *home != 0)
        folder = fs::path(home) / ".local" / "share";
    else
        return {};
    folder /= "cairn-sql";
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return {};
    return (folder / "history").string();
}

}  // namespace

TPrompt::TPrompt(const std::string& Folder)
    : FPrompt(std::filesystem::path(Folder).filename().string()), FHistory(HistoryFile())
{
    if (FPrompt.empty()) FPrompt = Folder;
    FPrompt += "> ";
    FContinuation = std::string(FPrompt.size() - 2, ' ') + "-> ";
    rl_readline_name = "cairn-sql";
    rl_outstream = isatty(STDOUT_FILENO) ? stdout : stderr;
    // SIGINT and SIGTERM stay cairn-sql's own: a signal breaks the read off.
    rl_catch_signals = 0;
    rl_initialize();
    stifle_history(HistoryLines);
    if (!FHistory.empty()) read_history(FHistory.c_str());
}

TPrompt::~TPrompt()
{
    if (!FHistory.empty() && write_history(FHistory.c_str()) == 0) history_truncate_file(FHistory.c_str(), HistoryLines);
}

std::optional<std::string> TPrompt::ReadLine(bool Continuing)
{
    const std::unique_ptr<char, decltype(&std::free)> line(readline((Continuing ? FContinuation : FPrompt).c_str()),
                                                           &std::free);
    if (!line) {
        // Ctrl+D or Ctrl+C leave the cursor after the prompt.
        std::fputc('\n', rl_outstream);
        return std::nullopt;
    }
    std::string text(line.get());
    if (text.find_first_not_of(" \t") != std::string::npos) add_history(line.get());
    return text;
}

}  // namespace cairnsql
