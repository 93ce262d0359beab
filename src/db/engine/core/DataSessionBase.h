#pragma once
// What the engine core knows of a session: that the engine owns it and frees
// it. The session itself (directories, lock settings) is built on top.

namespace cairn {

class TDataSessionBase {
public:
    TDataSessionBase() = default;
    TDataSessionBase(const TDataSessionBase&) = delete;
    TDataSessionBase& operator=(const TDataSessionBase&) = delete;
    // Frees everything the session opened.
    virtual ~TDataSessionBase() = default;
};

}  // namespace cairn
