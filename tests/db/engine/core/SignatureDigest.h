#pragma once
// The digest every table file written under the default engine signature
// carries in its header. Written out here rather than computed, so that a
// changed signature constant or digest fails the tests instead of quietly
// refusing every table already on disk with 12036.

#include "db/engine/core/Md5.h"

namespace cairn::testing {

inline constexpr TMd5Digest DefaultSignatureDigest = {0xFE, 0x1B, 0x89, 0x2C, 0x7E, 0xFB, 0xF1, 0x76,
                                                      0xB1, 0xEF, 0x07, 0x2E, 0xB9, 0x69, 0xBB, 0xAE};

}  // namespace cairn::testing
