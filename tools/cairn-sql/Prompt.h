#pragma once
// The interactive prompt: lines read through the Debian editline library,
// with line editing and a history kept between sessions in
// $XDG_DATA_HOME/cairn-sql/history (~/.local/share/cairn-sql/history when
// XDG_DATA_HOME is unset). The prompt goes to standard output on a terminal,
// else to standard error, so that results sent elsewhere stay clean.
//
// One prompt exists at a time (the library is process-wide); it writes the
// history back when it goes.

#include <optional>
#include <string>

namespace cairnsql {

class TPrompt {
public:
    explicit TPrompt(const std::string& Folder);
    ~TPrompt();
    TPrompt(const TPrompt&) = delete;
    TPrompt& operator=(const TPrompt&) = delete;

    // One line without its end; none at the end of the input (Ctrl+D) or when
    // a signal broke the read off. Continuing: a statement is open, and the
    // prompt says so.
    std::optional<std::string> ReadLine(bool Continuing);

private:
    std::string FPrompt;
    std::string FContinuation;
    std::string FHistory;
};

}  // namespace cairnsql
