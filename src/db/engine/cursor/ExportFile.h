#pragma once
// The file an export writes: created anew (an existing one is replaced),
// shared with nobody, and written in pieces of less than 64 KiB gathered in
// a buffer, so a line is never split by anything but a full buffer. Or, in
// place of a file, a writer that takes the same pieces (a stream such as a
// tool's standard output).
//
// A piece (a value with the delimiter or line end after it) is made in place
// at Tail() and then committed: when it would bring the buffer to 64 KiB,
// what was there before it is written out first.

#include "db/engine/file/EngineFile.h"

#include <functional>
#include <optional>
#include <vector>

namespace cairn {

class TExportFile {
public:
    // Raises the engine's file error naming the file when it cannot be made.
    // No piece is longer than MaxPiece.
    TExportFile(TDataEngine& Engine, const std::string& FileName, std::size_t MaxPiece);
    using TWriter = std::function<void(const char* Data, std::size_t Length)>;
    // Writes to Writer; no file is made.
    TExportFile(TWriter Writer, std::size_t MaxPiece);

    char* Tail() { return FBuffer.data() + FFill; }
    // The piece of Length bytes now at Tail().
    void Commit(std::size_t Length);
    // Writes what the buffer holds and closes the file. Without it the
    // buffer's content is dropped and the file keeps what was written.
    void Finish();

private:
    void Write(const char* Data, std::size_t Length);

    std::optional<TEngineFile> FFile;
    TWriter FWriter;
    std::vector<char> FBuffer;
    std::size_t FFill = 0;
};

}  // namespace cairn
