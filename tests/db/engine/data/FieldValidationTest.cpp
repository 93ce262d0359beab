// Validation and layout of new field definitions.

#include <gtest/gtest.h>

#include "LogTable.h"
#include "db/engine/core/DataEngine.h"
#include "db/engine/data/FieldValidation.h"

namespace cairn {
namespace {

using test::LogTableFields;
using test::MakeField;

// Checks field definitions and table settings against the engine error codes and the layout that
// validation must give. ErrorOf takes the definitions by value, so validation changes a copy, and
// it turns a thrown engine error into its code, with 0 for accepted input. Tests that need what
// validation writes back, such as offsets, trimmed names or rounded sizes, call the validating
// function directly on their own variable. Other exception types are not caught and fail the test.
std::uint16_t ErrorOf(TDataEngine& engine, std::vector<TFieldDefinition> fields)
{
    try {
        ValidateFieldDefinitions(engine, "t", fields);
    } catch (const ECairnEngineError& e) {
        return e.ErrorCode();
    }
    return 0;
}

TEST(FieldValidation, LaysOutTheLogTable)
{
    TDataEngine engine;
    for (const bool withStatus : {false, true}) {
        // The list is built anew in each pass because validation writes offsets and sizes into it.
        std::vector<TFieldDefinition> fields = LogTableFields(withStatus);
        ValidateFieldDefinitions(engine, "harrowmark", fields);
        std::vector<std::uint16_t> offsets;
        for (const auto& f : fields) offsets.push_back(f.Offset);
        // Each field takes one indicator byte plus its DataSize, starting at byte 25. So the
        // second field begins at 25 + 1 + 4 = 30, the third at 30 + 1 + 8 = 39 and the fourth at
        // 39 + 1 + 31 = 71. The two extra fields come last and leave the first six offsets
        // unchanged.
        if (withStatus)
            EXPECT_EQ(offsets, (std::vector<std::uint16_t>{25, 30, 39, 71, 88, 93, 98, 110}));
        else
            EXPECT_EQ(offsets, (std::vector<std::uint16_t>{25, 30, 39, 71, 88, 93}));
        EXPECT_EQ(fields[2].DataSize, 31);
        EXPECT_EQ(fields[1].DataSize, 8);
    }
}

TEST(FieldValidation, NamesAreCheckedAndTrimmed)
{
    TDataEngine engine;
    // The record's own column names are refused in either letter case, and a name of spaces counts
    // as empty. A leading underscore or the single byte \xE9 is accepted, while a leading digit or
    // \xFF is not. The last two names have 60 and 61 characters and fix the length limit between
    // them.
    struct Case {
        const char* name;
        std::uint16_t code;
    } cases[] = {
        {"recordid", 10038},
        {"RECORDHASH", 10038},
        {"1abc", 10038},
        {"", 10038},
        {"   ", 10038},
        {"_abc", 0},
        {"\xE9t\xE9", 0},
        {"\xFFx", 10038},
        {"a23456789012345678901234567890123456789012345678901234567890", 0},
        {"a234567890123456789012345678901234567890123456789012345678901", 10038},
    };
    for (const auto& c : cases) {
        std::vector<TFieldDefinition> fields{MakeField(1, c.name, TypeInteger)};
        EXPECT_EQ(ErrorOf(engine, fields), c.code) << c.name;
    }
    // Called directly because ErrorOf would trim its own copy and leave this one padded.
    std::vector<TFieldDefinition> padded{MakeField(1, "  Host ", TypeInteger)};
    ValidateFieldDefinitions(engine, "t", padded);
    EXPECT_EQ(padded[0].FieldName, "Host");
    // The field numbers differ, so the refusal comes from the names, which are equal once trimmed
    // and compared without regard to case.
    EXPECT_EQ(ErrorOf(engine, {MakeField(1, "Host", TypeInteger), MakeField(2, " host", TypeInteger)}), 10038);
}

TEST(FieldValidation, TypesLengthsAndNumbers)
{
    TDataEngine engine;
    // Length bounds depend on the type: plain CHAR is accepted at 512 and refused at 513, but the
    // wide subtype is already refused at 257. A zero length is refused for CHAR and VarBytes.
    struct Case {
        TFieldDefinition field;
        std::uint16_t code;
    } cases[] = {
        {MakeField(1, "a", 0), 10000},
        {MakeField(1, "a", TypeChar, 0, 0), 10000},
        {MakeField(1, "a", TypeChar, 0, 512), 0},
        {MakeField(1, "a", TypeChar, 0, 513), 10000},
        {MakeField(1, "a", TypeChar, SubTypeWideChar, 257), 10000},
        {MakeField(1, "a", TypeBytes, 0, 16), 0},
        {MakeField(1, "a", TypeVarBytes, 0, 0), 10000},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(engine, {c.field}), c.code) << int(c.field.DataType);

    // A length or decimals on a type that has no use for them is not an error; validation resets
    // both to 0.
    std::vector<TFieldDefinition> lengthOnInteger{MakeField(1, "a", TypeInteger, 0, 9)};
    lengthOnInteger[0].Decimals = 3;
    ValidateFieldDefinitions(engine, "t", lengthOnInteger);
    EXPECT_EQ(lengthOnInteger[0].Length, 0);
    EXPECT_EQ(lengthOnInteger[0].Decimals, 0);

    EXPECT_EQ(ErrorOf(engine, {MakeField(1, "a", TypeInteger), MakeField(1, "b", TypeInteger)}), 10000);
    // Number 65535 may occur more than once, unlike the repeated 1 above.
    EXPECT_EQ(ErrorOf(engine, {MakeField(65535, "a", TypeInteger), MakeField(65535, "b", TypeInteger)}), 0);

    // BLOB compression is accepted at 9 and refused at 10. An integer field is refused even at
    // level 1.
    TFieldDefinition compressed = MakeField(1, "a", TypeBlob);
    compressed.Compression = 9;
    EXPECT_EQ(ErrorOf(engine, {compressed}), 0);
    compressed.Compression = 10;
    EXPECT_EQ(ErrorOf(engine, {compressed}), 10000);
    TFieldDefinition compressedInteger = MakeField(1, "a", TypeInteger);
    compressedInteger.Compression = 1;
    EXPECT_EQ(ErrorOf(engine, {compressedInteger}), 10000);
    TFieldDefinition computed = MakeField(1, "a", TypeInteger);
    // The flag alone is enough for refusal.
    computed.ExpressionField = true;
    EXPECT_EQ(ErrorOf(engine, {computed}), 10000);
}

TEST(FieldValidation, DefaultMinimumAndMaximumTexts)
{
    TDataEngine engine;
    // CURRENT_ words must suit the type: a date refuses CURRENT_TIME, while a timestamp also takes
    // CURRENT_DATE. Integer texts are held to the range of their type, so SmallInt takes -32768
    // but not 32768. One leading sign is allowed, two are not.
    struct Case {
        std::uint8_t type;
        const char* text;
        bool valid;
    } cases[] = {
        {TypeDate, "CURRENT_DATE", true},
        {TypeDate, "2013-01-23", true},
        {TypeDate, "CURRENT_TIME", false},
        {TypeTime, "current_time", true},
        {TypeTime, "12:30 PM", true},
        {TypeTime, "25:00", false},
        {TypeTimestamp, "CURRENT_TIMESTAMP", true},
        {TypeTimestamp, "CURRENT_DATE", true},
        {TypeTimestamp, "2013-01-23 12:00", true},
        {TypeTimestamp, "noon", false},
        {TypeBoolean, "False", true},
        {TypeBoolean, "1", false},
        {TypeSmallInt, "-32768", true},
        {TypeSmallInt, "32768", false},
        {TypeWord, "65535", true},
        {TypeWord, "-1", false},
        {TypeInteger, "2147483647", true},
        {TypeInteger, "2147483648", false},
        {TypeLargeInt, "-9223372036854775808", true},
        {TypeFloat, "1.5e3", true},
        {TypeFloat, "x", false},
        {TypeDecimal, "12.3456", true},
        {TypeBlob, "x", false},
        {TypeBytes, "anything", true},
        {TypeInteger, "+5", true},
        {TypeInteger, "+-5", false},
        {TypeFloat, "+-5", false},
        {TypeDecimal, "+-5", false},
    };
    for (const auto& c : cases) {
        // The member pointer runs each text through all three attributes, which must follow the
        // same rules.
        for (std::string TFieldDefinition::*text :
             {&TFieldDefinition::Default, &TFieldDefinition::Minimum, &TFieldDefinition::Maximum}) {
            // A fresh field per attribute keeps the other two texts empty, so a refusal can be
            // traced to one of them. BYTES gets length 8 because its size comes from the
            // definition.
            TFieldDefinition field = MakeField(1, "a", c.type, 0, c.type == TypeBytes ? 8 : 0);
            field.*text = c.text;
            EXPECT_EQ(ErrorOf(engine, {field}), c.valid ? 0 : 10006) << int(c.type) << " " << c.text;
        }
    }
}

TEST(FieldValidation, RecordLengthLimit)
{
    TDataEngine engine;
    // 25 + 127 * (512 + 1) = 65176; one more CHAR(512) passes 65534.
    std::vector<TFieldDefinition> fields;
    for (std::uint16_t i = 1; i <= 127; ++i) fields.push_back(MakeField(i, "f" + std::to_string(i), TypeChar, 0, 512));
    EXPECT_EQ(ErrorOf(engine, fields), 0);
    // ErrorOf validated a copy, so the first 127 definitions are still as built when the 128th
    // joins them.
    fields.push_back(MakeField(128, "g", TypeChar, 0, 512));
    EXPECT_EQ(ErrorOf(engine, fields), 9477);
}

}  // namespace
}  // namespace cairn

namespace cairn {
namespace {

TEST(TableSettingsValidation, LimitsInOrder)
{
    TDataEngine engine;
    // Settings come in by value, so rounding done by validation is lost here. The explicit
    // uint16_t zero gives both returns the same type, which lambda return deduction requires.
    auto code = [&](TTableSettings settings) {
        try {
            ValidateTableSettings(engine, "t", settings);
        } catch (const ECairnEngineError& e) {
            return e.ErrorCode();
        }
        return std::uint16_t{0};
    };
    // A valid baseline; each case below spoils a copy of it.
    const TTableSettings good{0, 4096, 512, false, "", 6, 0};
    EXPECT_EQ(code(good), 0);
    // Lambdas without captures convert to plain function pointers, which lets the table hold the
    // change itself. Sizes are rounded before the limits apply: block size 57 becomes 64 and
    // passes, while 56 is refused.
    struct Case {
        void (*change)(TTableSettings&);
        std::uint16_t code;
    } cases[] = {
        {[](TTableSettings& s) { s.Encrypted = true; s.Password = "  "; }, 10015},
        {[](TTableSettings& s) { s.Encrypted = true; s.Password = std::string(129, 'x'); }, 10015},
        {[](TTableSettings& s) { s.Encrypted = true; s.Password = std::string(128, 'x'); }, 0},
        {[](TTableSettings& s) { s.LocaleID = 424242; }, 15878},
        {[](TTableSettings& s) { s.FieldCount = 0; }, 9492},
        {[](TTableSettings& s) { s.FieldCount = 1025; }, 9492},
        {[](TTableSettings& s) { s.IndexPageSize = 1017; }, 0},  // rounds up to 1024
        {[](TTableSettings& s) { s.IndexPageSize = 16385; }, 9487},
        {[](TTableSettings& s) { s.IndexCount = 31; }, 9487},
        {[](TTableSettings& s) { s.BlobBlockSize = 57; }, 0},  // rounds up to 64
        {[](TTableSettings& s) { s.BlobBlockSize = 56; }, 9498},
        {[](TTableSettings& s) { s.BlobBlockSize = 65537; }, 9498},
        {[](TTableSettings& s) { s.Encrypted = true; s.FieldCount = 0; }, 10015},  // the password is checked first
    };
    for (const auto& c : cases) {
        TTableSettings settings = good;
        c.change(settings);
        EXPECT_EQ(code(settings), c.code);
    }
    TTableSettings rounded = good;
    // Validation writes the rounded page size back into the caller's settings.
    rounded.IndexPageSize = 4090;
    ValidateTableSettings(engine, "t", rounded);
    EXPECT_EQ(rounded.IndexPageSize, 4096);
}

}  // namespace
}  // namespace cairn
