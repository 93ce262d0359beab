#pragma once
// A number box: free text with up/down steps inside the offered range. The
// text is not validated while typed; Value() reads it by the number-box rule
// (app/core/NumberBoxText.h), so an out-of-range number is used as typed.

#include <QAbstractSpinBox>

#include <cstdint>
#include <optional>

namespace harrowmark::app {

class TNumberBox final : public QAbstractSpinBox {
    Q_OBJECT
public:
    TNumberBox(std::int32_t Minimum, std::int32_t Maximum, std::int32_t Value, QWidget* Parent = nullptr);

    std::int32_t Value() const;
    // The text as a whole number; none when it is no whole number.
    std::optional<std::int32_t> WholeNumber() const;
    std::int32_t Minimum() const { return FMinimum; }
    std::int32_t Maximum() const { return FMaximum; }
    void SetText(const QString& Text);

    void stepBy(int Steps) override;
    QValidator::State validate(QString& Input, int& Position) const override;

protected:
    StepEnabled stepEnabled() const override;

private:
    std::int32_t FMinimum;
    std::int32_t FMaximum;
};

}  // namespace harrowmark::app
