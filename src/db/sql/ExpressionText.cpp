/*
 * Rebuilds an expression's text by walking its token tree from the root, with one recursive call
 * for each operand. The token type picks the layout, and the arguments are read by position, in
 * the order the expression parser pushed them. A change to that order in the parser therefore has
 * to be matched here.
 */
#include "db/sql/ExpressionText.h"

#include "platform/Platform.h"

namespace cairn {

using harrowmark::platform::UpperText;

std::string ExpressionText(const TExpToken& Token)
{
    const auto& arguments = Token.FArgumentExpTokens;
    // An index past the end gives an empty string, so a token with fewer operands than its layout
    // expects is still written out.
    const auto argument = [&](std::size_t I) { return I < arguments.size() ? ExpressionText(*arguments[I]) : std::string(); };
    switch (Token.FTokenType) {
    case TExpTokenType::etFIELD: return Token.FFieldName;
    case TExpTokenType::etUNARY:
        return Token.FValue == "NOT" ? "NOT " + argument(0) : Token.FValue + argument(0);
    case TExpTokenType::etBINARY:
    case TExpTokenType::etCOMPARE: return argument(0) + " " + Token.FValue + " " + argument(1);
    case TExpTokenType::etEXTBINARY:
        if (Token.FValue.find("BETWEEN") != std::string::npos)
            return argument(0) + " " + Token.FValue + " " + argument(1) + " AND " + argument(2);
        {
            // IS NULL has one argument and ends after the operator. LIKE and IN have a second, and
            // for IN it is a tuple that writes its own parentheses.
            std::string text = argument(0);
            text.append(" ").append(Token.FValue);
            if (arguments.size() > 1) text.append(" ").append(argument(1));
            return text;
        }
    case TExpTokenType::etTUPLE:
    case TExpTokenType::etFUNC: {
        std::string text = Token.FTokenType == TExpTokenType::etFUNC ? Token.FTokenLiteral : std::string();
        // A function without arguments is written as its bare name, as in CURRENT_DATE.
        if (Token.FTokenType == TExpTokenType::etFUNC && arguments.empty()) return text;
        if (Token.FTokenType == TExpTokenType::etFUNC && UpperText(text) == "CASE") {
            std::size_t i = 0;
            if (Token.FValue == "SIMPLE") text += " " + argument(i++);
            // Pairs are taken while two arguments remain, so a single one left over is the ELSE.
            // With x, 1, 'a', 'b' and SIMPLE, x is the operand, 1 and 'a' form the pair, and 'b'
            // is the ELSE.
            for (; i + 1 < arguments.size(); i += 2) text += " WHEN " + argument(i) + " THEN " + argument(i + 1);
            if (i < arguments.size()) text += " ELSE " + argument(i);
            return text + " END";
        }
        if (Token.FValue == "DISTINCT") return text + "(DISTINCT " + argument(0) + ")";
        if (Token.FTokenType == TExpTokenType::etFUNC && arguments.size() == 2) {
            // CAST(value AS type) and EXTRACT(part FROM value) as written.
            const std::string name = UpperText(text);
            if (name == "CAST") return text + "(" + argument(0) + " AS " + arguments[1]->FTokenLiteral + ")";
            if (name == "EXTRACT") return text + "(" + arguments[1]->FFieldName + " FROM " + argument(0) + ")";
        }
        text += "(";
        for (std::size_t i = 0; i < arguments.size(); ++i) text += (i > 0 ? ", " : "") + argument(i);
        return text + ")";
    }
    default: return Token.FTokenLiteral;
    }
}

}  // namespace cairn
