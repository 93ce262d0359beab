#pragma once
// Signals as bytes on a pipe: the handler writes the signal's number, so a
// program waits for its signals in the same wait as its sockets and timers
// instead of waking to look at a flag.
//
// One instance per process (the handler finds the pipe through a process-wide
// descriptor); constructing a second one throws std::logic_error. The
// destructor puts the default handling back and closes the pipe.

#include <vector>

namespace harrowmark::platform {

class TSignalPipe {
public:
    TSignalPipe();
    ~TSignalPipe();
    TSignalPipe(const TSignalPipe&) = delete;
    TSignalPipe& operator=(const TSignalPipe&) = delete;

    // Catch Signal from now on. Once: only the first time; the next one
    // takes the default action (a second Ctrl+C ends the program at once).
    void Watch(int Signal, bool Once);

    // Readable while a caught signal waits to be taken.
    int Descriptor() const { return FRead; }

    // The signals caught since the last call, oldest first; never blocks.
    std::vector<int> Take();

private:
    int FRead = -1;
    int FWrite = -1;
    std::vector<int> FWatched;
};

}  // namespace harrowmark::platform
