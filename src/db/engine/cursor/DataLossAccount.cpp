#include "db/engine/cursor/DataLossAccount.h"

namespace cairn {

TDataLossCause CauseOf(TDataLossKind Kind)
{
    switch (Kind) {
    case TDataLossKind::RowNotStored: return TDataLossCause::dlUnknown;
    case TDataLossKind::DuplicateKey: return TDataLossCause::dlKeyViolation;
    case TDataLossKind::BelowMinimum:
    case TDataLossKind::AboveMaximum:
    case TDataLossKind::MissingValue: return TDataLossCause::dlValidityCheckFail;
    case TDataLossKind::DroppedValue: return TDataLossCause::dlFieldDeletion;
    case TDataLossKind::NotConvertible:
    case TDataLossKind::CutText: return TDataLossCause::dlFieldConversion;
    }
    return TDataLossCause::dlUnknown;
}

namespace {

std::string Counted(std::uint32_t Count, const char* One, const char* Many)
{
    return std::to_string(Count) + " " + (Count == 1 ? One : Many);
}

std::string Describe(const TDataLoss& Loss)
{
    const std::string column = " the column '" + Loss.Context + "'";
    switch (Loss.Kind) {
    case TDataLossKind::RowNotStored: return Counted(Loss.Count, "row", "rows") + " the new table refused";
    case TDataLossKind::DuplicateKey:
        return Counted(Loss.Count, "row", "rows") + " with a duplicate key in the index '" + Loss.Context + "'";
    case TDataLossKind::BelowMinimum: return Counted(Loss.Count, "row", "rows") + " below the minimum of" + column;
    case TDataLossKind::AboveMaximum: return Counted(Loss.Count, "row", "rows") + " above the maximum of" + column;
    case TDataLossKind::MissingValue: return Counted(Loss.Count, "row", "rows") + " without a value in" + column;
    case TDataLossKind::DroppedValue:
        return Counted(Loss.Count, "value", "values") + " of the dropped column '" + Loss.Context + "'";
    case TDataLossKind::NotConvertible:
        return Counted(Loss.Count, "value", "values") + " of" + column + " not convertible to the new type";
    case TDataLossKind::CutText: return Counted(Loss.Count, "text", "texts") + " of" + column + " cut to the new length";
    }
    return {};
}

}  // namespace

std::string DescribeDataLosses(const std::vector<TDataLoss>& Losses)
{
    std::string text;
    for (const TDataLoss& loss : Losses) {
        if (!text.empty()) text += "; ";
        text += Describe(loss);
    }
    return text;
}

}  // namespace cairn
