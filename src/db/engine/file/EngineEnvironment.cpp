#include "db/engine/file/EngineEnvironment.h"

#include "platform/Clock.h"
#include "platform/files/FileSystem.h"

namespace cairn {

TEngineEnvironment::TEngineEnvironment()
    : TEngineEnvironment(harrowmark::platform::SystemFileSystem(), harrowmark::platform::SystemClock())
{
}

}  // namespace cairn
