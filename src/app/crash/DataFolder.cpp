/*
 * Derives the operator's folder from the platform's data folder, and creates it on request.
 */
#include "app/crash/DataFolder.h"

#include "platform/Platform.h"

namespace harrowmark::app {

std::string OperatorDataFolder()
{
    const std::string Data = platform::UserDataFolder();
    // No slash is added, so Data has to end in one.
    return Data.empty() ? std::string() : Data + "harrowmark";
}

bool CreateOperatorDataFolder(const std::string& Folder)
{
    return platform::MakePrivateFolders(Folder) == 0;
}

}  // namespace harrowmark::app
