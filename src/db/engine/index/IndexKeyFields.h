#pragma once
// The key fields of an index definition resolved against the table's field
// definitions, the key size they give, and the key format of an index.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/engine/data/FieldDefinition.h"
#include "db/engine/index/IndexDefinition.h"
#include "db/engine/index/KeyBuilder.h"

namespace cairn {

// Why a definition's key fields do not resolve.
enum class TKeyFieldProblem : std::uint8_t {
    None,
    UnknownField,   // no such field, or a field number after the list ended (10023)
    BlobField,      // a BLOB field cannot be a key field (12292)
    TooManyFields,  // more than 128 (9487)
};

struct TResolvedKeyFields {
    std::vector<TKeyFieldInfo> Fields;
    TKeyFieldProblem Problem = TKeyFieldProblem::None;
    std::uint16_t ProblemField = 0;  // the field number at fault
};

// The key fields are KeyFields up to the first 0 (nothing may follow it);
// 65535 and 65534 are RecordID and RecordHash.
TResolvedKeyFields ResolveKeyFields(const TIndexDefinition& Definition, const std::vector<TFieldDefinition>& Fields);

// Largest key size (a non-unique index's record identifier suffix included)
// for a page size: every page, interior pages with their subtree counts too,
// must hold three entries. Every check of a key size uses this rule.
std::uint32_t MaximumKeySize(std::uint32_t PageSize);

// The format the trees of Definition use (Locale null for locale 0).
// Definitions whose fields do not resolve give a plain format of their
// stored key size, so their pages can still be read.
TKeyFormat KeyFormatFor(const TIndexDefinition& Definition, const std::vector<TFieldDefinition>& Fields,
                        const TLocaleCharMap* Locale);

// A builder of the keys of Definition from record buffers (the cursor's GetKeyValues).
TKeyBuilder KeyBuilderFor(const TIndexDefinition& Definition, const std::vector<TFieldDefinition>& Fields,
                          const TLocaleCharMap* Locale);

}  // namespace cairn
