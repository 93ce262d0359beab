#include "app/update/UpdateKey.h"

namespace harrowmark::app {

std::optional<TPublicKey> BuiltInUpdateKey()
{
    // The build refuses a key that is not 64 hexadecimal digits, so an
    // empty text is the only one that gives nothing here.
    return FromHex<32>(HARROWMARK_UPDATE_PUBLIC_KEY);
}

}  // namespace harrowmark::app
