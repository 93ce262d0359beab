// The four forms of a result: an aligned table for the eye, and CSV, JSON
// and tab-separated text for programs.
#include "ResultSink.h"

#include "platform/Latin1Text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ostream>

namespace cairnsql {

namespace {

using harrowmark::platform::Latin1ToUtf8;

// Writes lines of text; a closed output shows as a failed stream.
class TLineSink : public TResultSink {
public:
    explicit TLineSink(std::ostream& Out) : FOut(Out) {}
    void End() override { FOut.flush(); }

protected:
    bool Line(const std::string& Latin1)
    {
        FOut << Latin1ToUtf8(Latin1) << '\n';
        return static_cast<bool>(FOut);
    }

    std::ostream& FOut;
    std::vector<TResultColumn> FColumns;
};

// Values separated by Delimiter, a first line of the column names; Escape
// makes one value safe to stand between delimiters.
template <class TEscape>
class TSeparatedSink final : public TLineSink {
public:
    TSeparatedSink(std::ostream& Out, char Delimiter, TEscape Escape)
        : TLineSink(Out), FDelimiter(Delimiter), FEscape(Escape) {}

    void Begin(const std::vector<TResultColumn>& Columns) override
    {
        std::vector<TResultValue> names;
        for (const TResultColumn& column : Columns) names.emplace_back(column.Name);
        Row(names);
    }

    bool Row(const std::vector<TResultValue>& Values) override
    {
        std::string line;
        for (std::size_t i = 0; i < Values.size(); ++i) {
            if (i > 0) line += FDelimiter;
            if (Values[i]) line += FEscape(*Values[i]);
        }
        return Line(line);
    }

private:
    char FDelimiter;
    TEscape FEscape;
};

std::string CsvField(const std::string& Text)
{
    if (Text.find_first_of(",\"\r\n") == std::string::npos) return Text;
    std::string quoted = "\"";
    for (const char c : Text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string TsvField(const std::string& Text)
{
    std::string escaped;
    for (const char c : Text) {
        switch (c) {
        case '\t': escaped += "\\t"; break;
        case '\n': escaped += "\\n"; break;
        case '\r': escaped += "\\r"; break;
        case '\\': escaped += "\\\\"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::string JsonString(const std::string& Text)
{
    std::string out = "\"";
    for (const char ch : Text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", c);
            out += code;
        } else {
            out += ch;
        }
    }
    return out + '"';
}

// A number text that JSON takes as it is (not INF or NAN, no leading '+').
bool IsJsonNumber(const std::string& Text)
{
    std::size_t i = Text.size() > 0 && Text[0] == '-' ? 1 : 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < Text.size() && Text[i] >= '0' && Text[i] <= '9') ++i;
        return i > start;
    };
    if (!digits()) return false;
    if (i < Text.size() && Text[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < Text.size() && (Text[i] == 'e' || Text[i] == 'E')) {
        ++i;
        if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == Text.size();
}

// An array of one object per row, one row a line, written as the rows come.
class TJsonSink final : public TLineSink {
public:
    using TLineSink::TLineSink;

    void Begin(const std::vector<TResultColumn>& Columns) override
    {
        FColumns = Columns;
        FOut << '[';
    }

    bool Row(const std::vector<TResultValue>& Values) override
    {
        std::string line = FRows++ > 0 ? ",\n{" : "\n{";
        for (std::size_t i = 0; i < Values.size(); ++i) {
            if (i > 0) line += ',';
            line += JsonString(FColumns[i].Name) + ':';
            const TResultValue& value = Values[i];
            if (!value)
                line += "null";
            else if (FColumns[i].Kind == TColumnKind::Boolean)
                line += *value == "True" ? "true" : "false";
            else if (FColumns[i].Kind == TColumnKind::Number && IsJsonNumber(*value))
                line += *value;
            else
                line += JsonString(*value);
        }
        FOut << Latin1ToUtf8(line) << '}';
        return static_cast<bool>(FOut);
    }

    void End() override
    {
        FOut << (FRows > 0 ? "\n]\n" : "]\n");
        FOut.flush();
    }

private:
    std::uint64_t FRows = 0;
};

// A line break or another control character in a cell would break the
// table's lines: it is shown as an escape.
std::string Cell(const std::string& Text)
{
    std::string cell;
    for (const char ch : Text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\n') cell += "\\n";
        else if (c == '\r') cell += "\\r";
        else if (c == '\t') cell += "\\t";
        else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", c);
            cell += code;
        } else cell += ch;
    }
    return cell;
}

// An aligned table: names, a rule, one line per row (numbers on the right),
// and the count of rows. The first rows are held (a bounded number) to
// measure the columns; later ones are printed at once, a cell that is wider
// than its column widening only its own line.
class TTableSink final : public TLineSink {
public:
    TTableSink(std::ostream& Out, std::size_t HeldRows) : TLineSink(Out), FHeldRows(HeldRows) {}

    void Begin(const std::vector<TResultColumn>& Columns) override
    {
        FColumns = Columns;
        for (const TResultColumn& column : Columns) FWidths.push_back(Cell(column.Name).size());
    }

    bool Row(const std::vector<TResultValue>& Values) override
    {
        ++FRows;
        std::vector<std::string> cells;
        for (const TResultValue& value : Values) cells.push_back(value ? Cell(*value) : std::string());
        if (FPrinting) return Print(cells, true);
        for (std::size_t i = 0; i < cells.size(); ++i) FWidths[i] = std::max(FWidths[i], cells[i].size());
        FHeld.push_back(std::move(cells));
        return FHeld.size() < FHeldRows || PrintHeld();
    }

    void End() override
    {
        if (!FPrinting) PrintHeld();
        // Appended, not summed: GCC 12 warns falsely on the sum.
        std::string count = "(";
        count += std::to_string(FRows);
        count += FRows == 1 ? " row)" : " rows)";
        Line(count);
        FOut.flush();
    }

private:
    bool PrintHeld()
    {
        FPrinting = true;
        std::vector<std::string> names;
        std::string rule;
        for (std::size_t i = 0; i < FColumns.size(); ++i) {
            names.push_back(Cell(FColumns[i].Name));
            rule += (i > 0 ? "-+-" : "") + std::string(FWidths[i], '-');
        }
        bool open = Print(names, false) && Line(rule);
        for (const auto& cells : FHeld) open = open && Print(cells, true);
        FHeld.clear();
        return open;
    }

    bool Print(const std::vector<std::string>& Cells, bool AlignNumbers)
    {
        std::string line;
        for (std::size_t i = 0; i < Cells.size(); ++i) {
            if (i > 0) line += " | ";
            const std::size_t pad = FWidths[i] > Cells[i].size() ? FWidths[i] - Cells[i].size() : 0;
            if (AlignNumbers && FColumns[i].Kind == TColumnKind::Number)
                line += std::string(pad, ' ') + Cells[i];
            else
                line += Cells[i] + (i + 1 < Cells.size() ? std::string(pad, ' ') : std::string());
        }
        return Line(line);
    }

    std::size_t FHeldRows;
    std::vector<std::size_t> FWidths;
    std::vector<std::vector<std::string>> FHeld;
    bool FPrinting = false;
    std::uint64_t FRows = 0;
};

}  // namespace

std::unique_ptr<TResultSink> MakeResultSink(TFormat Format, std::ostream& Out)
{
    switch (Format) {
    case TFormat::Csv: return std::make_unique<TSeparatedSink<decltype(&CsvField)>>(Out, ',', &CsvField);
    case TFormat::Tsv: return std::make_unique<TSeparatedSink<decltype(&TsvField)>>(Out, '\t', &TsvField);
    case TFormat::Json: return std::make_unique<TJsonSink>(Out);
    case TFormat::Table: break;
    }
    return std::make_unique<TTableSink>(Out, 1000);
}

}  // namespace cairnsql
