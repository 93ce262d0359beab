/*
 * Scans one statement into tokens, one at a time, over a private copy that ends in a NUL.
 * SetExpression only resets the state, so NextToken must run once before the token queries mean
 * anything. After that, the span from FTokenPtr to FPtr is the current token, and the check, skip,
 * text and error methods all read that span and FToken. The line number, line start and column
 * offset move together at each line break, which lets errors point into the surrounding script.
 */
#include "db/sql/ExpressionParser.h"

namespace cairn {

void TExpressionParser::SetExpression(std::string_view Text, std::uint32_t LineOffset, std::uint32_t ColumnOffset)
{
    FExpression.assign(Text);
    // The closing NUL lets the scanner look one character past the last real one without leaving
    // the buffer. AtTextEnd tells it from a NUL within the text by position.
    FExpression.push_back('\0');
    FPtr = FTokenPtr = FStringPtr = FLinePtr = 0;
    FSaveTokenPtr = FStatementPtr = FExpressionPtr = FLastPtr = FSaveLinePtr = 0;
    FToken = TokenEnd;
    FCurLine = FCurSaveTokenLine = LineOffset;
    // The offset applies to the statement's first line only: with offset 5, a token at position 3
    // is in column 8. PassLineBreak sets it to 1 for later lines.
    FColumnOffset = FSaveColumnOffset = ColumnOffset;
    FParameterCount = 0;
    FNesting = 0;
}

// At FPtr stands CR or LF: passes it (CR LF as one) and starts the next line.
void TExpressionParser::PassLineBreak()
{
    if (At(FPtr) == '\r' && At(FPtr + 1) == '\n') ++FPtr;
    ++FPtr;
    ++FCurLine;
    FColumnOffset = 1;
    FLinePtr = FPtr;
}

// Leaves FPtr on the first character of a token or on a NUL. NUL is excluded from the blanks so
// that NextToken can decide whether it ends the text.
void TExpressionParser::SkipBlanksAndComments()
{
    for (;;) {
        const auto c = static_cast<unsigned char>(At(FPtr));
        if (c == '\r' || c == '\n') {
            PassLineBreak();
        } else if (c >= 1 && c <= 32) {
            ++FPtr;
        } else if (c == '-' && At(FPtr + 1) == '-') {
            while (!AtTextEnd(FPtr) && At(FPtr) != '\r' && At(FPtr) != '\n') ++FPtr;
        } else if (c == '/' && At(FPtr + 1) == '*') {
            // Kept before the loop, because line breaks inside the comment change the counters and
            // an unclosed comment is reported where it opens.
            const std::uint32_t line = FCurLine;
            const std::uint32_t column = static_cast<std::uint32_t>(FPtr - FLinePtr) + FColumnOffset;
            FPtr += 2;
            while (!(At(FPtr) == '*' && At(FPtr + 1) == '/')) {
                if (AtTextEnd(FPtr)) ErrorMissingAt('/', line, column);
                if (At(FPtr) == '\r' || At(FPtr) == '\n') PassLineBreak();
                else ++FPtr;
            }
            FPtr += 2;
        } else {
            return;
        }
    }
}

TTokenKind TExpressionParser::NextToken()
{
    // The end of the previous token, taken before blanks are skipped. StatementAsString and
    // ExpressionAsString stop here, so they leave out the current token and the blanks or comments
    // before it.
    FLastPtr = FPtr;
    SkipBlanksAndComments();
    FTokenPtr = FPtr;
    const auto c = static_cast<unsigned char>(At(FPtr));
    if (IsIdentifierStart(c)) {
        while (IsIdentifierChar(static_cast<unsigned char>(At(++FPtr)))) {}
        FToken = TokenIdentifier;
    } else if (c == '#') {
        while (IsDigit(static_cast<unsigned char>(At(++FPtr)))) {}
        FToken = TokenCharConst;
    } else if (c == '\'') {
        ScanQuoted('\'', TokenString);
    } else if (c == '"') {
        ScanQuoted('"', TokenQuotedName);
    } else if (c == '[') {
        ScanQuoted(']', TokenBracketName);
    } else if (IsDigit(c) || (c == '.' && IsDigit(static_cast<unsigned char>(At(FPtr + 1))))) {
        ScanNumber();
    } else if (c == 0) {
        // A NUL inside the text would silently cut the statement short.
        if (!AtTextEnd(FPtr)) ErrorInvalidExpression();
        // FPtr stays put, so further calls return TokenEnd again.
        FToken = TokenEnd;
    } else {
        ++FPtr;
        // Any other character is its own token kind, so "<=" arrives as two tokens, '<' and '='.
        FToken = c;
    }
    return FToken;
}

// A run between quotes on one line; a doubled quote (not a doubled ']')
// stands for one and does not close it.
void TExpressionParser::ScanQuoted(char Close, TTokenKind Kind)
{
    const std::uint32_t column = TokenColumn();
    std::size_t p = FPtr + 1;
    for (;;) {
        const char c = At(p);
        // The end test must precede the NUL test below, since the closing NUL would otherwise be
        // reported as a character of the text.
        if (c == '\r' || c == '\n' || AtTextEnd(p)) ErrorMissingAt(Close, FCurLine, column);
        // A name or text would end at the NUL wherever it is used (a file name cut short).
        if (c == '\0') Error("Character #0 found", FCurLine, static_cast<std::uint32_t>(p - FLinePtr) + FColumnOffset);
        ++p;
        if (c == Close) {
            if (Close != ']' && At(p) == Close) ++p;
            else break;
        }
    }
    FPtr = FStringPtr = p;
    FToken = Kind;
}

// Digits, then '.', 'E'/'e' and a sign right after the 'E' make a real
// number; any other sign ends the number ("1-2" is 1, '-', 2).
void TExpressionParser::ScanNumber()
{
    FToken = At(FPtr) == '.' ? TokenReal : TokenInteger;
    // The first character is passed before the loop, so looking back at FPtr - 1 stays within the
    // number. In "2e-3" the '-' follows 'e' and is taken.
    ++FPtr;
    for (;;) {
        const char c = At(FPtr);
        const char before = At(FPtr - 1);
        if (IsDigit(static_cast<unsigned char>(c))) {
        } else if (c == '.' || c == 'E' || c == 'e' ||
                   ((c == '+' || c == '-') && (before == 'E' || before == 'e'))) {
            FToken = TokenReal;
        } else {
            return;
        }
        ++FPtr;
    }
}

// Only bare identifiers match; a delimited name such as [select] never counts as the word.
bool TExpressionParser::CheckTokenSymbol(std::string_view Word) const
{
    if (FToken != TokenIdentifier || FPtr - FTokenPtr != Word.size()) return false;
    for (std::size_t i = 0; i < Word.size(); ++i)
        if (AsciiUpper(At(FTokenPtr + i)) != AsciiUpper(Word[i])) return false;
    return true;
}

bool TExpressionParser::TokenIsSymbol() const
{
    return FToken == TokenIdentifier || FToken == TokenBracketName || FToken == TokenQuotedName;
}

std::string TExpressionParser::TokenLiteralString() const
{
    return FExpression.substr(FTokenPtr, FPtr - FTokenPtr);
}

std::string TExpressionParser::TokenAsString() const
{
    std::string_view text(FExpression.data() + FTokenPtr, FPtr - FTokenPtr);
    const bool delimited = FToken == TokenBracketName || FToken == TokenString || FToken == TokenQuotedName;
    // ScanQuoted accepts a token only with both delimiters, so there are at least two characters
    // to strip.
    if (delimited) text = text.substr(1, text.size() - 2);
    std::string value;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        value.push_back(c);
        // 'it''s' yields it's, while a doubled double quote inside a string literal stays as two
        // characters.
        const bool collapses = c == '\'' || (c == '"' && FToken != TokenString);
        if (collapses && i + 1 < text.size() && text[i + 1] == c) ++i;
    }
    return value;
}

bool TExpressionParser::SkipToken(TTokenKind Kind)
{
    if (!CheckToken(Kind)) return false;
    NextToken();
    return true;
}

bool TExpressionParser::SkipTokenSymbol(std::string_view Word)
{
    if (!CheckTokenSymbol(Word)) return false;
    NextToken();
    return true;
}

void TExpressionParser::ErrorIfNotToken(TTokenKind Kind)
{
    if (CheckToken(Kind)) return;
    // The kind is turned back into its character for the message, which suits the single-character
    // kinds.
    ErrorExpected(std::string(1, static_cast<char>(Kind)));
}

void TExpressionParser::ErrorIfNotSkipToken(TTokenKind Kind)
{
    ErrorIfNotToken(Kind);
    NextToken();
}

void TExpressionParser::ErrorIfNotSymbol(std::string_view Word)
{
    if (!CheckTokenSymbol(Word)) ErrorExpected(Word);
}

void TExpressionParser::ErrorIfNotSkipSymbol(std::string_view Word)
{
    ErrorIfNotSymbol(Word);
    NextToken();
}

// Saves the line state along with the position, because SaveTokenColumn may be asked after the
// scanner has moved to another line.
void TExpressionParser::MarkSaveToken()
{
    FSaveTokenPtr = FTokenPtr;
    FCurSaveTokenLine = FCurLine;
    FSaveLinePtr = FLinePtr;
    FSaveColumnOffset = FColumnOffset;
}

std::string TExpressionParser::StatementAsString() const
{
    // The comparison also keeps the unsigned subtraction from wrapping when no token has been
    // passed since the mark.
    return FLastPtr > FStatementPtr ? FExpression.substr(FStatementPtr, FLastPtr - FStatementPtr) : std::string();
}

std::string TExpressionParser::ExpressionAsString() const
{
    std::string text;
    // Line breaks are dropped without a substitute, but comments and other blanks between the
    // tokens remain.
    for (std::size_t p = FExpressionPtr; p < FLastPtr; ++p)
        if (At(p) != '\r' && At(p) != '\n') text.push_back(At(p));
    return text;
}

std::uint32_t TExpressionParser::TokenColumn() const
{
    return static_cast<std::uint32_t>(FTokenPtr - FLinePtr) + FColumnOffset;
}

std::uint32_t TExpressionParser::SaveTokenColumn() const
{
    return static_cast<std::uint32_t>(FSaveTokenPtr - FSaveLinePtr) + FSaveColumnOffset;
}

void TExpressionParser::ErrorExpected(std::string_view What) const
{
    if (FToken == TokenEnd) Error("Missing " + std::string(What), FCurLine, TokenColumn());
    Error("Expected " + std::string(What) + " but instead found " + TokenLiteralString(), FCurLine, TokenColumn());
}

void TExpressionParser::ErrorInvalidExpression() const
{
    std::string token = TokenLiteralString();
    // For a NUL inside the text the token span is still empty, so the message names it as #0.
    if (At(FTokenPtr) == '\0' && !AtTextEnd(FTokenPtr)) token = "#0";
    Error("Invalid expression " + token + " found ", FCurLine, TokenColumn());
}

void TExpressionParser::ErrorMissingAt(char What, std::uint32_t Line, std::uint32_t Column) const
{
    Error("Missing " + std::string(1, What), Line, Column);
}

}  // namespace cairn
