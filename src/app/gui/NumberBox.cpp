/*
 * The text in the line edit is the only copy of the number: reading, stepping and enabling the
 * arrows each parse it afresh through Value(), so nothing can fall out of step with what was
 * typed. The range limits the result of a step, not the text.
 */
#include "app/gui/NumberBox.h"

#include "app/core/NumberBoxText.h"

#include <QLineEdit>

#include <algorithm>

namespace harrowmark::app {

TNumberBox::TNumberBox(std::int32_t Minimum, std::int32_t Maximum, std::int32_t Value, QWidget* Parent)
    : QAbstractSpinBox(Parent), FMinimum(Minimum), FMaximum(Maximum)
{
    SetText(QString::number(Value));
    // Room for five digits and a sign beside the step buttons.
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("-99999")) + 30);
}

std::int32_t TNumberBox::Value() const
{
    return ReadNumberBoxText(lineEdit()->text().toStdString(), FMinimum);
}

std::optional<std::int32_t> TNumberBox::WholeNumber() const
{
    return ParseNumberBoxText(lineEdit()->text().toStdString());
}

void TNumberBox::SetText(const QString& Text)
{
    lineEdit()->setText(Text);
}

void TNumberBox::stepBy(int Steps)
{
    // The sum is made in 64 bits, so it cannot overflow before the clamp. In a box from 1 to 100
    // holding a typed 500, one step down gives 499, which becomes 100.
    const std::int64_t Next = std::clamp<std::int64_t>(std::int64_t{Value()} + Steps, FMinimum, FMaximum);
    SetText(QString::number(Next));
    selectAll();
}

QValidator::State TNumberBox::validate(QString&, int&) const
{
    return QValidator::Acceptable;  // any text; reading decides what it means
}

QAbstractSpinBox::StepEnabled TNumberBox::stepEnabled() const
{
    const std::int32_t Current = Value();
    StepEnabled Enabled = StepNone;
    if (Current < FMaximum) Enabled |= StepUpEnabled;
    if (Current > FMinimum) Enabled |= StepDownEnabled;
    return Enabled;
}

}  // namespace harrowmark::app
