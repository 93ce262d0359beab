#pragma once
// A call stack taken at one moment and named later. The frames are kept as
// the unwinder left them, so naming them (which reads the program's symbol
// tables) is paid only when a report is written, not when an error is thrown.
//
// Thread safety: a trace is a value; taking and naming are thread-safe.

#include <memory>
#include <string>

namespace harrowmark::app {

class TStackTrace {
public:
    // The caller's stack, the caller first, leaving out SkipFrames more frames
    // from the top. Never throws: out of memory gives an empty trace.
    static TStackTrace Capture(int SkipFrames = 0) noexcept;

    bool Empty() const noexcept;

    // One line per frame, innermost first: "#3  0x... function(args)+0x1c".
    // Names are demangled; a frame without a symbol shows its address only.
    std::string Text() const;

private:
    struct TFrames;
    std::shared_ptr<const TFrames> FFrames;
};

// The stack of the last exception thrown on this thread, taken where it was
// thrown (the thrower's own frame first). Empty before any throw.
TStackTrace TraceOfLastThrow() noexcept;

}  // namespace harrowmark::app
