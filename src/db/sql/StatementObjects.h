#pragma once
// What the table statements parse into: column items, index items and their
// columns. They hold the statement as written; checking it against a table
// and carrying it out is the work of the statement's preparation.

#include "db/sql/ExpToken.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cairn {

class TDataQuery;

// One column of an index item.
struct TCreateIndexField {
    TDataQuery* FDataQuery = nullptr;
    std::string FFieldName;
    bool FDescending = false;
    std::string FExpressionLiteral;
    std::unique_ptr<TExpToken> FExpressionTokens;
};

enum TIndexCompression : std::uint8_t { icNone = 0,
                                        icDupByte = 1,
                                        icTrailByte = 2,
                                        icFull = 3 };

// A primary key clause, a column-level PRIMARY KEY or UNIQUE, or the text
// index. A statement has at most one primary key item, always first in its
// index list.
struct TCreateIndex {
    TDataQuery* FDataQuery = nullptr;
    std::string FIndexName;
    std::vector<std::unique_ptr<TCreateIndexField>> FFieldsList;
    bool FUnique = false;
    bool FCaseInsensitive = false;
    std::uint8_t FCompressionLevel = icNone;
    bool FNoKeyStats = false;
    bool FAddIndex = false;
    bool FRedefineIndex = false;
    bool FDropIndex = false;
    bool FTextIndex = false;
    bool FPrimary = false;
    std::uint32_t FLine = 0;  // where the clause began
    std::uint32_t FColumn = 0;
};

enum TCharCase : std::uint8_t { ccNoChange = 0,
                                ccLower = 1,
                                ccUpper = 2 };

// One column item of CREATE TABLE or ALTER TABLE.
struct TCreateField {
    TDataQuery* FDataQuery = nullptr;
    std::string FFieldName;
    std::string FNewFieldName;
    std::uint16_t FFieldNum = 0;  // assigned when the statement is prepared
    std::uint8_t FDataType = 0;
    std::uint8_t FSubType = 0;
    std::uint16_t FLength = 0;
    std::uint8_t FDecimals = 0;
    std::string FDescription;
    bool FDescriptionSet = false;
    bool FRequired = false;
    bool FRequiredSet = false;
    std::uint8_t FCharCase = ccNoChange;
    bool FCharCaseSet = false;
    std::uint8_t FCompression = 0;
    bool FCompressionSet = false;
    std::string FMinimumValue;
    bool FMinimumValueSet = false;
    std::string FMaximumValue;
    bool FMaximumValueSet = false;
    std::string FDefaultValue;
    bool FDefaultValueSet = false;
    bool FAddField = false;
    bool FRedefineField = false;
    bool FDropField = false;
    std::uint16_t FAtPos = 0;  // 1-based position of an added column; 0 appends
    std::string FExpressionLiteral;
    std::unique_ptr<TExpToken> FExpressionTokens;
    std::string FNewExpressionLiteral;
    std::unique_ptr<TExpToken> FNewExpressionTokens;
    bool FOnlyIfExists = false;
    bool FOnlyIfNotExists = false;
};

}  // namespace cairn
