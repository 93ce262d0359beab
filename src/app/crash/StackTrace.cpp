#include "app/crash/StackTrace.h"

#include "app/crash/FrameLine.h"
#include "app/crash/SymbolName.h"

#include <vector>

namespace harrowmark::app {

// Copies of the cursor at each frame: naming a frame later needs only the
// instruction pointer and address space a copy keeps.
struct TStackTrace::TFrames {
    std::vector<unw_cursor_t> Cursors;
};

namespace {

constexpr int MaxFrames = 64;

}  // namespace

TStackTrace TStackTrace::Capture(int SkipFrames) noexcept
{
    TStackTrace Trace;
    try {
        auto Frames = std::make_shared<TFrames>();
        Frames->Cursors.reserve(MaxFrames);
        unw_context_t Context;
        unw_cursor_t Cursor;
        if (unw_getcontext(&Context) != 0 || unw_init_local(&Cursor, &Context) != 0) return Trace;
        // The first step leaves Capture itself.
        for (int Skip = 0; Skip <= SkipFrames; ++Skip) {
            if (unw_step(&Cursor) <= 0) return Trace;
        }
        do {
            Frames->Cursors.push_back(Cursor);
        } while (Frames->Cursors.size() < MaxFrames && unw_step(&Cursor) > 0);
        Trace.FFrames = std::move(Frames);
    } catch (...) {
        // Out of memory while an error is on its way: the error matters more.
    }
    return Trace;
}

bool TStackTrace::Empty() const noexcept
{
    return !FFrames || FFrames->Cursors.empty();
}

std::string TStackTrace::Text() const
{
    std::string Text;
    if (Empty()) return Text;
    int Number = 0;
    for (unw_cursor_t Cursor : FFrames->Cursors) {
        char Buffer[FrameLineSize];
        TFixedText Line(Buffer, sizeof Buffer);
        FormatFrameLine(Line, Number++, Cursor);
        Text += Line.Text();
    }
    return DemangleNamesIn(Text);
}

}  // namespace harrowmark::app
