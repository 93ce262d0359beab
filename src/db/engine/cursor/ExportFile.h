#pragma once
// The file an export writes: created anew (an existing one is replaced),
// shared with nobody, and written in pieces of less than 64 KiB gathered in
// a buffer, so a line is never split by anything but a full buffer.

#include "db/engine/file/EngineFile.h"

#include <string_view>
#include <vector>

namespace cairn {

class TExportFile {
public:
    // Raises the engine's file error naming the file when it cannot be made.
    TExportFile(TDataEngine& Engine, const std::string& FileName);

    // Writes the buffer out first when the piece would bring it to 64 KiB.
    void Append(std::string_view Piece);
    // Writes what the buffer holds and closes the file. Without it the
    // buffer's content is dropped and the file keeps what was written.
    void Finish();

private:
    void WriteBuffer();

    TEngineFile FFile;
    std::vector<char> FBuffer;
    std::size_t FFill = 0;
};

}  // namespace cairn
