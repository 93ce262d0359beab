/*
 * Keeps a list of distinct passwords and overwrites an entry's characters before dropping it.
 * Request asks the callback for one more and adds it to the list.
 */
#include "db/engine/data/PasswordList.h"

#include <algorithm>
#include <cstring>

namespace cairn {

namespace {

void Forget(std::string& Password)
{
    // Unlike memset, explicit_bzero is not optimised away. It must run before clear, which sets
    // the size to 0.
    explicit_bzero(Password.data(), Password.size());
    Password.clear();
}

}  // namespace

void TPasswordList::Add(std::string Password)
{
    if (std::find(FKnown.begin(), FKnown.end(), Password) != FKnown.end()) {
        Forget(Password);
        return;
    }
    FKnown.push_back(std::move(Password));
}

void TPasswordList::Remove(const std::string& Password)
{
    const auto Found = std::find(FKnown.begin(), FKnown.end(), Password);
    if (Found == FKnown.end()) return;
    Forget(*Found);
    FKnown.erase(Found);
}

void TPasswordList::Clear()
{
    for (std::string& Password : FKnown) Forget(Password);
    FKnown.clear();
}

bool TPasswordList::Request(std::string& Password)
{
    // Having no callback set counts as the user giving up.
    if (!FRequest || !FRequest(Password)) return false;
    Add(Password);
    return true;
}

}  // namespace cairn
