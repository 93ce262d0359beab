#pragma once
// TPasswordList: passwords of enciphered tables, as a session or a data file
// knows them. Each is tried when a table is opened; while none fits, the
// request (the user's password prompt) is asked for another. Passwords are
// secrets: nothing here logs them, and a password forgotten or left behind
// is zeroed in memory.

#include <functional>
#include <string>
#include <vector>

namespace cairn {

class TPasswordList {
public:
    // Fills Password and returns true, or returns false when the user gives up.
    using TRequest = std::function<bool(std::string& Password)>;

    TPasswordList() = default;
    ~TPasswordList() { Clear(); }
    TPasswordList(const TPasswordList&) = delete;
    TPasswordList& operator=(const TPasswordList&) = delete;

    // Each password is kept once.
    void Add(std::string Password);
    void Remove(const std::string& Password);
    void Clear();
    const std::vector<std::string>& Known() const { return FKnown; }

    void SetRequest(TRequest Request) { FRequest = std::move(Request); }
    // Asks the request for another password; one given is known from then on.
    bool Request(std::string& Password);

private:
    std::vector<std::string> FKnown;
    TRequest FRequest;
};

}  // namespace cairn
