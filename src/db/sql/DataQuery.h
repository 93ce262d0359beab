#pragma once
// The statement parser: recognises the statement kind from its leading
// keywords and reads CREATE TABLE, ALTER TABLE, EMPTY TABLE, EXPORT TABLE,
// SELECT, INSERT, UPDATE, DELETE, START TRANSACTION, COMMIT and ROLLBACK
// into the fields below. Every other kind is recognised and numbered, then
// refused with an execution error (11950) naming it.
//
// Parsing reads only the statement text: no table or file is touched, and a
// failed parse leaves the query to be thrown away. Preparing finds the
// target table and builds the new structure of CREATE and ALTER (ALTER reads
// the table for it); only executing changes tables.

#include "db/engine/cairneng.h"
#include "db/sql/ExpressionParser.h"
#include "db/sql/ExpressionVerifier.h"
#include "db/sql/DataChangeClauses.h"
#include "db/sql/ResultSink.h"
#include "db/sql/ResultTarget.h"
#include "db/sql/SelectClauses.h"
#include "db/sql/StatementObjects.h"
#include "db/sql/TableDefinitionClauses.h"

#include <bitset>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cairn {

struct TStatementKind;

class TDataQuery {
public:
    TDataQuery(TDataEngine& Engine, TExpressionParser& Parser, TExpressionVerifier& Verifier)
        : FEngine(Engine), FParser(Parser), FVerifier(Verifier)
    {
    }
    TDataQuery(const TDataQuery&) = delete;
    TDataQuery& operator=(const TDataQuery&) = delete;

    // Parses the whole statement from the parser's current token.
    void ParseQuery();
    // Finds the target table in or beside Directory (the database the
    // statement runs in) and builds what the statement will hand to it.
    void PrepareQuery(TDataDirectory& Directory);
    // Carries the prepared statement out; sets FRowsAffected and FExecutionTime.
    void ExecuteQuery();

    std::uint8_t FQueryType = 0;
    std::string FResultTableName;
    bool FOnlyIfExists = false;
    bool FOnlyIfNotExists = false;
    // CREATE TABLE, ALTER TABLE.
    TTableDefinitionClauses FDefinition;
    // The target table is opened exclusively (from the kind's row; EXPORT
    // only with EXCLUSIVE).
    bool FResultExclusive = true;
    std::string FStatementText;
    std::uint32_t FRowsAffected = 0;
    double FExecutionTime = 0;
    // What an ALTER TABLE did not carry over, accepted or not (an ALTER
    // that loses data without consent raises 11950 naming the same).
    std::vector<TDataLoss> FDataLosses;

    // SELECT, and INSERT, UPDATE, DELETE.
    std::unique_ptr<TSelectClauses> FSelect;
    std::unique_ptr<TDataChangeClauses> FChange;
    // EXPORT: the file and its form, as the cursor takes them.
    std::unique_ptr<TExportSettings> FExport;
    // Where a SELECT's rows go; none: they are only counted.
    TResultSink* FResultSink = nullptr;

    // Filled by the preparation.
    std::unique_ptr<TResultTarget> FResultTarget;
    TTableStructure FNewStructure;
    // Reach the cursor of a restructure.
    std::function<void(int PercentDone)> FProgressCallback;
    std::function<void(TDataLossCause Cause, const std::string& ContextInfo, bool& Continue, bool& StopAsking)>
        FDataLostCallback;

private:
    friend std::span<const TStatementKind> StatementKindTable();

    // Dispatch.
    std::uint8_t ParseLeadingKeywords();
    [[noreturn]] void RefuseStatement() const;

    // Clauses every statement shares.
    bool ParseIfExists();
    bool ParseIfNotExists();
    std::string ParseTableName();
    void ParseEndOfStatement();
    std::string ParseTokenValue();
    std::string ParseStringLiteral(std::string_view Expected);
    // An integer token as a 32-bit number; beyond that range the conversion
    // error "'<text>' is not a valid integer value".
    std::int32_t ParseInteger();
    // An integer token from 0 to Max, for fields narrower than 32 bits.
    std::int32_t ParseBoundedInteger(std::int32_t Max);

    // Columns and indexes.
    std::unique_ptr<TExpToken> ParseColumnName();
    void ParseColumnDefinition(TCreateField& Field, bool TypeRequired);
    void ParseColumnType(TCreateField& Field, TExpToken& TypeToken, bool TypeRequired);
    void ParseColumnOptions(TCreateField& Field);
    std::string ParseLiteralText(std::string_view Expected);
    bool AtPrimaryKeyClause() const;
    std::unique_ptr<TCreateIndex> ParsePrimaryKeyClause();
    void ParseIndexColumns(TCreateIndex& Index, bool AllowEmpty);
    void AddIndex(std::unique_ptr<TCreateIndex> Index);

    // The statements.
    void ParseCreateTable();
    void ParseAlterTable();
    void ParseAlterItem();
    void ParseAlterRedefine(TCreateField& Field);
    void ParseEmptyTable();
    void ParseTransactionStatement();
    void ParseExportTable();
    void ParseExportOptions();
    char ParseCharacterConstant();

    // SELECT, INSERT, UPDATE, DELETE.
    std::int64_t ParseRowCount();
    void ParseSelect();
    void ParseSelectClauses(TSelectClauses& Select);
    std::unique_ptr<TExpToken> ParseColumnReference();
    void ParseInsert();
    void ParseUpdate();
    void ParseDelete();
    void ExecuteSelect();
    void ExecuteInsert();
    void InsertSelected(TDataCursor& Target, const std::vector<const TFieldDefinition*>& Fields,
                        const std::function<void(const std::vector<TSqlValue>&)>& Insert);
    void ExecuteUpdate();
    void ExecuteDelete();
    void ChangeRows(TDataCursor& Table, bool Delete);
    std::vector<const TFieldDefinition*> TargetColumns(TDataCursor& Table, class TExpressionCompiler& Compiler) const;
    void StoreValue(TDataCursor& Table, std::vector<std::uint8_t>& Record, const TFieldDefinition& Field,
                    const TSqlValue& Value, const TExpToken& At) const;

    // Preparing and executing each statement kind.
    void PrepareCreateTable();
    void ExecuteCreateTable();
    void PrepareAlterTable();
    void ExecuteAlterTable();
    void ExecuteEmptyTable();
    void ExecuteExportTable();
    void PrepareTransactionStatement();
    void ExecuteStartTransaction();
    void ExecuteCommit();
    void ExecuteRollback();
    // 11950 at the statement's start.
    [[noreturn]] void RaiseTransactionError(const std::string& Message) const;
    // Refuses, inside a transaction, what cannot be part of it.
    void CheckAllowedInTransaction() const;
    TFieldDefinition MakeFieldDefinition(const TCreateField& Field, std::uint16_t FieldNum) const;
    TIndexDefinition MakeIndexDefinition(const TCreateIndex& Index, const std::vector<TFieldDefinition>& Fields) const;
    void ApplyTableOptions(TTableStructure& Structure) const;
    void ReadTableStructure(TDataCursor& Table);
    void ApplyColumnItem(const TCreateField& Item, std::uint16_t& HighestFieldNum);
    void RedefineField(TFieldDefinition& Field, const TCreateField& Item) const;
    void ApplyIndexItems(bool AutomaticPrimary);
    void CheckFieldCount(std::size_t Count) const;

    // Options of the whole table.
    void ParseTableOptions(bool AllowNoBackup);
    void ParseTextIndexOption();
    void ParseLocaleOption();
    void ParseUserVersion();

    TDataEngine& FEngine;
    TExpressionParser& FParser;
    TExpressionVerifier& FVerifier;
    TDataDirectory* FStatementDirectory = nullptr;
    bool FParenthesized = false;                             // the statement began with '(' before SELECT
    std::uint32_t FStatementLine = 0, FStatementColumn = 0;  // where it begins
};

}  // namespace cairn
