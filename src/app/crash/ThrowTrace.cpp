// Keeps the stack of every exception where it is thrown, so that a report
// written after the stack has unwound still names the function that failed.
// The program's own definition of the runtime's throw entry point takes
// precedence over the runtime's; it notes the stack and hands on to the next
// definition in the search order (the runtime's, or a sanitizer's in front
// of it).

#include "app/crash/StackTrace.h"

#include <dlfcn.h>


namespace harrowmark::app {

namespace {

thread_local TStackTrace LastThrow;

using TThrowFunction = void (*)(void*, void*, void (*)(void*));

TThrowFunction NextThrow()
{
    static const auto Next = reinterpret_cast<TThrowFunction>(::dlsym(RTLD_NEXT, "__cxa_throw"));
    return Next;
}

}  // namespace

TStackTrace TraceOfLastThrow() noexcept
{
    return LastThrow;
}

}  // namespace harrowmark::app

// The type information travels as void*, as the compiler itself declares it.
extern "C" [[noreturn]] void __cxa_throw(void* Thrown, void* Type, void (*Destroy)(void*))
{
    // The thrower first: this function is left out.
    harrowmark::app::LastThrow = harrowmark::app::TStackTrace::Capture(1);
    harrowmark::app::NextThrow()(Thrown, Type, Destroy);
    __builtin_unreachable();
}
