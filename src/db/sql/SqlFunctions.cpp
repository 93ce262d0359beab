// Compiling function calls: the aggregates, and the scalar functions a
// query evaluates per row. Functions the grammar knows by name but a query
// does not evaluate are refused at their position.
#include "db/sql/ExpressionCompiler.h"

#include "db/engine/cairneng.h"
#include "db/sql/FieldValue.h"
#include "platform/Platform.h"

#include <array>
#include <cmath>
#include <functional>
#include <span>

namespace cairn {

using harrowmark::platform::LowerText;
using harrowmark::platform::TrimBlanks;
using harrowmark::platform::UpperText;

namespace {

using TArguments = std::span<const TSqlValue>;
using TScalar = std::function<TSqlValue(const TArguments&)>;

// A function of its argument values; null in any argument gives null unless
// the function is one that looks at nulls (IFNULL, COALESCE).
class TFunctionNode final : public TRowExpression {
public:
    // Kind is the result kind settled at compile time. The node takes over the function and the
    // compiled arguments, whose order is the order the function sees.
    TFunctionNode(TValueKind Kind, TScalar Function, std::vector<TRowExpressionPtr> Arguments, bool PassNulls)
        : TRowExpression(Kind), FFunction(std::move(Function)), FArguments(std::move(Arguments)), FPassNulls(PassNulls)
    {
    }
    // Evaluates the arguments from left to right and hands their values to FFunction. Without
    // FPassNulls the first null ends the call, so later arguments are not evaluated for that row.
    TSqlValue Evaluate(const TRowContext& Row) const override
    {
        // Most calls take few arguments: those stay off the heap.
        constexpr std::size_t Inline = 4;
        std::array<TSqlValue, Inline> inlined;
        std::vector<TSqlValue> spilled(FArguments.size() > Inline ? FArguments.size() : 0);
        // Up to four arguments use the array, five or more the vector. The span covers just the
        // arguments present, so a function can tell from A.size() whether an optional one was
        // given.
        const std::span<TSqlValue> values = spilled.empty() ? std::span<TSqlValue>(inlined.data(), FArguments.size())
                                                            : std::span<TSqlValue>(spilled);
        for (std::size_t i = 0; i < FArguments.size(); ++i) {
            values[i] = FArguments[i]->Evaluate(Row);
            // This test is why the functions compiled below read Text, Int or Real without
            // checking for null first.
            if (!FPassNulls && values[i].IsNull()) return TSqlValue::Null();
        }
        return FFunction(values);
    }
    // The node itself reads nothing from the row; only its arguments can, so it is constant when
    // all of them are.
    bool IsConstant() const override
    {
        for (const auto& argument : FArguments)
            if (!argument->IsConstant()) return false;
        return true;
    }

private:
    TScalar FFunction;
    std::vector<TRowExpressionPtr> FArguments;
    // When set, the function receives null arguments and must deal with them itself.
    bool FPassNulls;
};

// Brings a result computed as a double back to the kind the node declared. For Integer the cast
// drops a fraction; other kinds come out as Float.
TSqlValue Number(double Value, TValueKind Kind)
{
    return Kind == TValueKind::Integer ? TSqlValue::Integer(static_cast<std::int64_t>(Value)) : TSqlValue::Float(Value);
}

// Splits the value into a day number and milliseconds, then picks one part. The half a date or a
// time lacks stays 0; CompileFunction has already refused parts that belong to that missing half.
TSqlValue Extract(const std::string& Part, const TSqlValue& Value)
{
    std::int32_t day = 0, ms = 0;
    if (Value.Kind == TValueKind::Date) day = static_cast<std::int32_t>(Value.Int);
    else if (Value.Kind == TValueKind::Time) ms = static_cast<std::int32_t>(Value.Int);
    else if (const auto stored = StoredFromTimeStamp(Value.Real)) {
        day = stored->DayNumber;
        ms = stored->Ms;
    } else {
        // A timestamp that does not convert to a stored date and time gives null instead of an
        // error.
        return TSqlValue::Null();
    }
    const auto date = DateFromDayNumber(day);
    const auto time = TimeFromMs(ms);
    if (Part == "YEAR") return date ? TSqlValue::Integer(date->Year) : TSqlValue::Null();
    if (Part == "MONTH") return date ? TSqlValue::Integer(date->Month) : TSqlValue::Null();
    if (Part == "DAY") return date ? TSqlValue::Integer(date->Day) : TSqlValue::Null();
    if (Part == "HOUR") return TSqlValue::Integer(time->Hour);
    if (Part == "MINUTE") return TSqlValue::Integer(time->Minute);
    if (Part == "SECOND") return TSqlValue::Integer(time->Second);
    // MSECOND is the part left over. The names are checked when the call is compiled, so no other
    // name arrives here.
    return TSqlValue::Integer(time->Millisecond);
}

// CAST to the kind of a data type; texts read in the literal forms.
TSqlValue CastValue(const TSqlValue& Value, TValueKind Kind)
{
    // The order of the tests matters: equal kinds leave first, then a text target takes any
    // remaining kind, and from there a text source is parsed. The lines below therefore deal only
    // with conversions between kinds other than text.
    if (Value.Kind == Kind) return Value;
    if (Kind == TValueKind::Text) return TSqlValue::OfText(ValueText(Value));
    // Blanks around the text are dropped before it is read. A text that is not in the literal form
    // of Kind raises EConvertError, which the CAST function catches.
    if (Value.Kind == TValueKind::Text) return TextAsKind(std::string(TrimBlanks(Value.Text)), Kind);
    // A timestamp gives up one half: its day number for a date, its milliseconds since midnight
    // for a time.
    if (Value.Kind == TValueKind::TimeStamp && (Kind == TValueKind::Date || Kind == TValueKind::Time)) {
        const auto stored = StoredFromTimeStamp(Value.Real);
        if (!stored) return TSqlValue::Null();
        return Kind == TValueKind::Date ? TSqlValue::Date(stored->DayNumber) : TSqlValue::Time(stored->Ms);
    }
    // A date becomes the timestamp of its midnight: day 2 gives 2 * 86400000 = 172800000.
    if (Value.Kind == TValueKind::Date && Kind == TValueKind::TimeStamp)
        return TSqlValue::TimeStamp(static_cast<double>(Value.Int) * MsPerDay);
    // The fraction is cut toward zero, not rounded: 2.9 gives 2 and -2.9 gives -2.
    if (Value.IsNumber() && Kind == TValueKind::Integer) return TSqlValue::Integer(static_cast<std::int64_t>(std::trunc(Value.AsReal())));
    if (Value.IsNumber() && Kind == TValueKind::Float) return TSqlValue::Float(Value.AsReal());
    // Booleans are held as 0 or 1 in Int, so True becomes 1 or 1.0.
    if (Value.Kind == TValueKind::Boolean && IsNumberKind(Kind)) return Number(static_cast<double>(Value.Int), Kind);
    // Pairs with no conversion end here, such as a number to a date or a time to a timestamp.
    throw EConvertError("'" + ValueText(Value) + "' cannot be converted to " + KindName(Kind));
}

// The type token's data type and subtype go into a temporary field definition, so that CAST uses
// the mapping from types to kinds that FieldValueKind applies to fields.
TValueKind KindOfType(const TExpToken& Type)
{
    TFieldDefinition field;
    field.DataType = Type.FDataType;
    field.SubType = Type.FSubType;
    return FieldValueKind(field);
}

}  // namespace

// Aggregates, CASE and the current date and time return early. Each other branch checks the
// argument count or relies on the parsed form, compiles the arguments, checks their kinds, and
// sets kind, function and, where needed, passNulls; the common end wraps these in one node. Kinds
// are checked here once, so the functions need not check them for each row.
TRowExpressionPtr TExpressionCompiler::CompileFunction(const TExpToken& Token)
{
    const std::string name = UpperText(Token.FTokenLiteral);
    if (name == "COUNT") return CompileAggregate(Token, TAggregateFunction::Count);
    if (name == "SUM") return CompileAggregate(Token, TAggregateFunction::Sum);
    if (name == "AVG") return CompileAggregate(Token, TAggregateFunction::Avg);
    if (name == "MIN") return CompileAggregate(Token, TAggregateFunction::Min);
    if (name == "MAX") return CompileAggregate(Token, TAggregateFunction::Max);
    if (name == "CASE") return CompileCase(Token);
    // The clock is read during compilation and the result is a constant, so this call has the same
    // value for all rows.
    if (name == "CURRENT_DATE" || name == "CURRENT_TIME" || name == "CURRENT_TIMESTAMP") {
        // One moment for the whole statement.
        const TStoredDateTime now = StoredFromDateTime(LocalNow());
        if (name == "CURRENT_DATE") return MakeConstant(TSqlValue::Date(now.DayNumber));
        if (name == "CURRENT_TIME") return MakeConstant(TSqlValue::Time(now.Ms));
        return MakeConstant(TSqlValue::TimeStamp(TimeStampFromStored(now)));
    }
    const auto& tokens = Token.FArgumentExpTokens;
    // Both bounds are inclusive. It has to run before compileArguments, which indexes the tokens
    // without a check of its own.
    const auto count = [&](std::size_t Min, std::size_t Max) {
        if (tokens.size() < Min || tokens.size() > Max)
            Error("Wrong number of arguments for " + name, Token);
    };
    std::vector<TRowExpressionPtr> arguments;
    // Take can be less than the number of tokens: in CAST and EXTRACT the second token is a type
    // or a part name, not an expression to compile.
    const auto compileArguments = [&](std::size_t Take) {
        for (std::size_t i = 0; i < Take; ++i) arguments.push_back(Compile(*tokens[i]));
    };
    // Checks the kind an argument was compiled to, so it must follow compileArguments. The Null
    // kind passes, because such an argument makes the whole call null before the function runs.
    // The error points at the argument, not at the function name.
    const auto needKind = [&](std::size_t I, bool (*Test)(TValueKind), const char* What) {
        const TValueKind kind = arguments[I]->Kind();
        if (kind != TValueKind::Null && !Test(kind))
            Error(name + " needs " + What + ", not a " + KindName(kind) + " value", *tokens[I]);
    };
    const auto isText = [](TValueKind K) { return K == TValueKind::Text; };
    const auto isNumber = [](TValueKind K) { return IsNumberKind(K); };
    const auto isTemporal = [](TValueKind K) { return IsTemporalKind(K); };
    TScalar function;
    TValueKind kind = TValueKind::Null;
    bool passNulls = false;
    if (name == "LOWER" || name == "LCASE" || name == "UPPER" || name == "UCASE") {
        count(1, 1);
        compileArguments(1);
        needKind(0, isText, "a text");
        // The first letter is enough to tell UPPER and UCASE from LOWER and LCASE.
        const bool upper = name[0] == 'U';
        kind = TValueKind::Text;
        function = [upper](const TArguments& A) {
            return TSqlValue::OfText(upper ? UpperText(A[0].Text) : LowerText(A[0].Text));
        };
    } else if (name == "LENGTH") {
        count(1, 1);
        compileArguments(1);
        needKind(0, isText, "a text");
        kind = TValueKind::Integer;
        // Counts the bytes of the 8-bit text, trailing blanks included.
        function = [](const TArguments& A) { return TSqlValue::Integer(static_cast<std::int64_t>(A[0].Text.size())); };
    } else if (name == "TRIM" || name == "ALLTRIM" || name == "LTRIM" || name == "RTRIM") {
        count(1, 1);
        compileArguments(1);
        needKind(0, isText, "a text");
        kind = TValueKind::Text;
        // The first letter selects the side: L trims only the start, R only the end, and the T of
        // TRIM and the A of ALLTRIM trim both.
        const char side = name[0];
        function = [side](const TArguments& A) {
            const std::string& t = A[0].Text;
            // b and e bound the part that is kept. Neither loop passes the other bound, so a text
            // of blanks alone ends with b equal to e and gives an empty text. Only the space
            // character counts as a blank.
            std::size_t b = 0, e = t.size();
            if (side != 'R')
                while (b < e && t[b] == ' ') ++b;
            if (side != 'L')
                while (e > b && t[e - 1] == ' ') --e;
            return TSqlValue::OfText(t.substr(b, e - b));
        };
    } else if (name == "ABS" || name == "FLOOR" || name == "CEIL" || name == "CEILING" || name == "SQRT" ||
               name == "SIGN") {
        count(1, 1);
        compileArguments(1);
        needKind(0, isNumber, "a number");
        // A square root is always a real number; the others keep the kind of their argument, so
        // FLOOR of a FLOAT stays a FLOAT.
        kind = name == "SQRT" ? TValueKind::Float : arguments[0]->Kind();
        const std::string n = name;
        function = [n](const TArguments& A) {
            const double x = A[0].AsReal();
            if (n == "ABS") return A[0].Kind == TValueKind::Integer ? TSqlValue::Integer(A[0].Int < 0 ? -A[0].Int : A[0].Int) : TSqlValue::Float(std::fabs(x));
            if (n == "SIGN") return Number(x > 0 ? 1 : (x < 0 ? -1 : 0), A[0].Kind);
            // The root of a negative number is null, so no NaN gets into comparisons or sorting.
            if (n == "SQRT") return x < 0 ? TSqlValue::Null() : TSqlValue::Float(std::sqrt(x));
            return Number(n == "FLOOR" ? std::floor(x) : std::ceil(x), A[0].Kind);
        };
    } else if (name == "ROUND" || name == "TRUNCATE" || name == "TRUNC") {
        count(1, 2);
        compileArguments(tokens.size());
        needKind(0, isNumber, "a number");
        if (arguments.size() > 1) needKind(
            1, [](TValueKind K) { return K == TValueKind::Integer; }, "a whole number");
        kind = arguments[0]->Kind();
        const bool round = name == "ROUND";
        function = [round](const TArguments& A) {
            const std::int64_t places = A.size() > 1 ? A[1].Int : 0;
            // A whole number has no decimals to round, so it is returned exactly, without a detour
            // through double.
            if (A[0].Kind == TValueKind::Integer && places >= 0) return A[0];
            // Shifts the wanted decimals in front of the point, rounds, and shifts back:
            // ROUND(12.34, 1) goes 123.4, 123, 12.3. Halves round away from zero, so ROUND(-2.5)
            // gives -3 while TRUNC(-2.5) gives -2. Negative places make the scale smaller than 1
            // and round to tens, hundreds and so on.
            const double scale = std::pow(10.0, static_cast<double>(places));
            const double x = A[0].AsReal() * scale;
            return Number((round ? std::round(x) : std::trunc(x)) / scale, A[0].Kind);
        };
    } else if (name == "MOD" || name == "POWER") {
        count(2, 2);
        compileArguments(2);
        needKind(0, isNumber, "a number");
        needKind(1, isNumber, "a number");
        // MOD of two whole numbers stays whole; with a real number on either side it is computed
        // in double. POWER is FLOAT in both cases.
        const bool whole = arguments[0]->Kind() == TValueKind::Integer && arguments[1]->Kind() == TValueKind::Integer;
        kind = name == "MOD" && whole ? TValueKind::Integer : TValueKind::Float;
        const bool mod = name == "MOD";
        function = [mod, whole](const TArguments& A) {
            if (!mod) return TSqlValue::Float(std::pow(A[0].AsReal(), A[1].AsReal()));
            // The remainder by -1 is 0 for any number. Answering directly avoids the overflow of
            // dividing the smallest 64-bit integer by -1.
            if (whole) return A[1].Int == 0 || (A[1].Int == -1) ? TSqlValue::Integer(0) : TSqlValue::Integer(A[0].Int % A[1].Int);
            return A[1].AsReal() == 0 ? TSqlValue::Null() : TSqlValue::Float(std::fmod(A[0].AsReal(), A[1].AsReal()));
        };
    } else if (name == "IFNULL" || name == "COALESCE") {
        // IFNULL takes exactly two arguments, COALESCE from 1 to 64; apart from that they share
        // the same code.
        count(name == "IFNULL" ? 2 : 1, name == "IFNULL" ? 2 : 64);
        compileArguments(tokens.size());
        // CommonKind gets pointers to the elements of arguments, with the token of each for its
        // errors. They are taken only after all arguments are compiled, since a later push_back
        // could move the elements and leave the pointers dangling.
        std::vector<TRowExpressionPtr*> values;
        std::vector<const TExpToken*> at;
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            values.push_back(&arguments[i]);
            at.push_back(tokens[i].get());
        }
        kind = CommonKind(std::move(values), at, name);
        // Without this the node would return null at the first null argument and the search below
        // would never run.
        passNulls = true;
        function = [kind](const TArguments& A) {
            for (const TSqlValue& value : A)
                if (!value.IsNull())
                    return kind == TValueKind::Float ? TSqlValue::Float(value.AsReal()) : value;
            return TSqlValue::Null();
        };
    } else if (name == "CONCAT") {
        // Arguments of any kind are accepted, as each is joined in the form ValueText gives it. A
        // null argument still makes the whole result null, because passNulls stays false.
        count(1, 64);
        compileArguments(tokens.size());
        kind = TValueKind::Text;
        function = [](const TArguments& A) {
            std::string text;
            for (const TSqlValue& value : A) text += ValueText(value);
            return TSqlValue::OfText(std::move(text));
        };
    } else if (name == "LEFT" || name == "RIGHT" || name == "SUBSTRING") {
        count(2, name == "SUBSTRING" ? 3 : 2);
        compileArguments(tokens.size());
        needKind(0, isText, "a text");
        for (std::size_t i = 1; i < arguments.size(); ++i)
            needKind(
                i, [](TValueKind K) { return K == TValueKind::Integer; }, "a whole number");
        kind = TValueKind::Text;
        // L, R or S tells the three functions apart; what the code sets up first is the case of
        // LEFT.
        const char which = name[0];
        function = [which](const TArguments& A) {
            const std::string& t = A[0].Text;
            const auto size = static_cast<std::int64_t>(t.size());
            // A negative length counts as 0. RIGHT then moves the start: for 'abcde' and 2 it is 5
            // - 2 = 3, which gives 'de'; a length beyond the text starts at 0.
            std::int64_t from = 0, length = std::max<std::int64_t>(0, A[1].Int);
            if (which == 'R') from = std::max<std::int64_t>(0, size - length);
            if (which == 'S') {
                // Positions count from 1: SUBSTRING('abcde', 2, 3) starts at offset 1 and gives
                // 'bcd'. A start below 1 is taken as 1 without shortening the length. With no
                // third argument the rest of the text is taken.
                from = std::max<std::int64_t>(0, A[1].Int - 1);
                length = A.size() > 2 ? std::max<std::int64_t>(0, A[2].Int) : size;
            }
            // Needed before substr, which throws when the start lies beyond the end. It also
            // covers an empty text and RIGHT with a length of 0.
            if (from >= size) return TSqlValue::OfText({});
            return TSqlValue::OfText(t.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(std::min(length, size - from))));
        };
    } else if (name == "CAST") {
        // Only the first token is an expression; the second carries the data type, and this branch
        // relies on its being there.
        compileArguments(1);
        kind = KindOfType(*tokens[1]);
        const TValueKind to = kind;
        // The function keeps references to the token and the compiler for its error position, so
        // both must outlive the compiled expression.
        const TExpToken& at = Token;
        const TExpressionCompiler& compiler = *this;
        function = [to, &at, &compiler](const TArguments& A) {
            try {
                return CastValue(A[0], to);
            } catch (const EConvertError& error) {
                // A conversion error has no position, so it is raised again as an execution error
                // at the CAST call.
                compiler.ExecutionError(error.what(), at);
            }
        };
    } else if (name == "EXTRACT") {
        compileArguments(1);
        needKind(0, isTemporal, "a date, time or timestamp");
        const std::string part = tokens[1]->FFieldName;
        const bool datePart = part == "YEAR" || part == "MONTH" || part == "DAY";
        const bool timePart = part == "HOUR" || part == "MINUTE" || part == "SECOND" || part == "MSECOND";
        if (!datePart && !timePart) Error("Expected YEAR, MONTH, DAY, HOUR, MINUTE, SECOND, or MSECOND but instead found " + tokens[1]->FTokenLiteral, *tokens[1]);
        const TValueKind of = arguments[0]->Kind();
        // A timestamp has both halves and allows all seven parts. An argument of the Null kind
        // also passes, and the call then evaluates to null.
        if ((datePart && of == TValueKind::Time) || (timePart && of == TValueKind::Date))
            Error("Cannot extract " + part + " from a " + KindName(of) + " value", *tokens[1]);
        kind = TValueKind::Integer;
        function = [part](const TArguments& A) { return Extract(part, A[0]); };
    } else {
        Error("Function " + name + " is not supported", Token);
    }
    // The common end of all scalar branches. The kind given here must match what the function
    // returns, since enclosing expressions are checked against it.
    return FoldConstant(std::make_unique<TFunctionNode>(kind, std::move(function), std::move(arguments), passNulls));
}

}  // namespace cairn
