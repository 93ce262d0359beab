/*
 * Makes mangled names readable: DemangleNamesIn copies a text through and hands each "_Z" word
 * that opens the text or follows a blank to DemangledName, which returns its input when demangling
 * fails.
 */
#include "app/crash/SymbolName.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace harrowmark::app {

std::string DemangledName(const char* Symbol)
{
    int Status = 0;
    // The demangler allocates its result with malloc, so it must be released with free.
    std::unique_ptr<char, void (*)(void*)> Name(abi::__cxa_demangle(Symbol, nullptr, nullptr, &Status), std::free);
    return Status == 0 && Name ? std::string(Name.get()) : std::string(Symbol);
}

std::string DemangleNamesIn(const std::string& Text)
{
    std::string Result;
    std::size_t Position = 0;
    while (Position < Text.size()) {
        const std::size_t Start = Text.find("_Z", Position);
        const bool AtWordStart = Start != std::string::npos && (Start == 0 || Text[Start - 1] == ' ');
        if (Start == std::string::npos) break;
        // A name stops at a blank, plus sign, newline or the end of the text: "_Z3foov+0x1c"
        // becomes "foo()+0x1c".
        const std::size_t End = std::min(Text.find_first_of(" +\n", Start), Text.size());
        Result.append(Text, Position, Start - Position);
        const std::string Word = Text.substr(Start, End - Start);
        Result += AtWordStart ? DemangledName(Word.c_str()) : Word;
        Position = End;
    }
    Result.append(Text, std::min(Position, Text.size()), std::string::npos);
    return Result;
}

}  // namespace harrowmark::app
