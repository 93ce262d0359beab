#include "db/engine/file/EngineEnvironment.h"

#include "platform/Platform.h"
#include "platform/files/Files.h"

namespace cairn {

TEngineEnvironment::TEngineEnvironment()
    : TEngineEnvironment(harrowmark::platform::SystemFileSystem(), harrowmark::platform::SystemClock())
{
}

}  // namespace cairn
