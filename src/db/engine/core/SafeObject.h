#pragma once
// Base of the engine objects that callers hold as handles (cursors,
// directories, statements, BLOB buffers). Each carries a fixed marker text
// from construction to destruction, and the live ones are listed, so that a
// handle to a freed object is recognised without reading its memory.
//
// Thread safety: construction, destruction and IsValid may run on any thread.

#include <array>
#include <string_view>

namespace cairn {

inline constexpr std::string_view SafeObjectMarker = "CairnSafeObj";

class TSafeObject {
public:
    TSafeObject();
    // A copy is a new object with a marker of its own.
    TSafeObject(const TSafeObject&);
    TSafeObject& operator=(const TSafeObject&) { return *this; }
    virtual ~TSafeObject();

    // True while Object points to a live TSafeObject carrying its marker. Any
    // pointer value may be given, also one to freed memory or nullptr.
    static bool IsValid(const TSafeObject* Object);

    // The handle as the given type, or nullptr when it is not a live object of it.
    template <class T>
    static T* FromHandle(TSafeObject* Object)
    {
        return IsValid(Object) ? dynamic_cast<T*>(Object) : nullptr;
    }

private:
    bool HasMarker() const;

    std::array<char, SafeObjectMarker.size()> FMarker{};
};

}  // namespace cairn
