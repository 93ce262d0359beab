#pragma once
// The fields of a BLOB file header by name, as cairn-inspect shows them in
// its "blob_header" section: every field of TBlobHeader in file order, each
// value as text (numbers in decimal, the signature as 32 lower-case hex
// digits, IsDirty as 0 or 1, the reserved areas as their size and whether
// they are all zero).

#include <string>
#include <vector>

#include "db/engine/blob/BlobHeader.h"

namespace cairn {

struct TInspectField {
    std::string Name;
    std::string Value;

    bool operator==(const TInspectField&) const = default;
};

std::vector<TInspectField> BlobHeaderFields(const TBlobHeader& Header);

}  // namespace cairn
