/*
 * Builds one grid line of number boxes for each entry of a constant table and keeps pointers to
 * the boxes in FRows. The boxes are the only store of the settings: Rules and Program read them
 * afresh at each call, so their results reflect what is entered at that moment. Closing the dialog
 * therefore has nothing to apply or undo.
 */
#include "app/gui/AlertRulesDialog.h"

#include "app/gui/NumberBox.h"

#include <QDialogButtonBox>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace harrowmark::app {

namespace {

// What differs between the grid lines; the hold and re-notify boxes have the same limits for each
// kind.
struct TKindRow {
    TAlertRuleKind Kind;
    const char* Caption;
    const char* Unit;
    std::int32_t Top;  // highest threshold
};

// The order here is the order on screen. An entry added here gets its boxes in the constructor,
// and Rules picks it up through FRows.
constexpr TKindRow KindRows[] = {
    {TAlertRuleKind::Loss, "Loss of the last N", "%", 100},
    {TAlertRuleKind::P95, "p95 of the last N", "ms", 99999},
    {TAlertRuleKind::LostOfLast, "Lost of the last N", "lost", 1000000},
    {TAlertRuleKind::Consecutive, "Lost in a row", "lost", 1000000},
    {TAlertRuleKind::RoundTrip, "Round trip", "ms", 99999},
    {TAlertRuleKind::RouteChange, "Route changes of N rounds", "changes", 1000000},
};

}  // namespace

TAlertRulesDialog::TAlertRulesDialog(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("AlertRules");
    setWindowTitle("Alert Rules");
    auto* Layout = new QVBoxLayout(this);
    // Has no parent until addLayout below puts it into the dialog's layout; from then on the
    // dialog owns the boxes, and FRows merely points to them.
    auto* Grid = new QGridLayout;
    Grid->setHorizontalSpacing(6);
    Grid->setVerticalSpacing(3);
    const char* Headings[] = {"Rule", "N", "Warning", "Critical", "", "Raise after", "Clear after", "Re-notify s"};
    for (int Column = 0; Column < 8; ++Column) Grid->addWidget(new QLabel(QString("<b>%1</b>").arg(Headings[Column])), 0, Column);
    int Line = 1;
    for (const TKindRow& K : KindRows) {
        const QString Prefix = QString("Edit_Alert_%1_").arg(AlertRuleKindName(K.Kind));
        // Makes a box, names it after the rule's kind and the field, and places it in the current
        // grid line; Line is captured by reference, so it must be raised only after the row's last
        // box.
        const auto Box = [&](const char* Field, std::int32_t Minimum, std::int32_t Maximum, std::int32_t Value,
                             int Column) {
            auto* Number = new TNumberBox(Minimum, Maximum, Value);
            Number->setObjectName(Prefix + Field);
            Number->setMinimumWidth(64);
            Grid->addWidget(Number, Line, Column);
            return Number;
        };
        TRow Row;
        Row.Kind = K.Kind;
        Grid->addWidget(new QLabel(K.Caption), Line, 0);
        // Window stays null for the other kinds, which Rules checks before reading it. The route
        // rule starts at 10 rounds, the others at 100 outcomes.
        if (AlertRuleHasWindow(K.Kind)) Row.Window = Box("window", 1, 1000000, K.Kind == TAlertRuleKind::RouteChange ? 10 : 100, 1);
        // Both thresholds start at 0, so no level is on until the operator enters one.
        Row.Warning = Box("warn", 0, K.Top, 0, 2);
        Row.Critical = Box("crit", 0, K.Top, 0, 3);
        Grid->addWidget(new QLabel(K.Unit), Line, 4);
        Row.Raise = Box("raise", 1, 1000000, 3, 5);
        Row.Clear = Box("clear", 1, 1000000, 3, 6);
        // At most a week: 604800 seconds.
        Row.Renotify = Box("renotify", 0, 7 * 24 * 3600, 0, 7);
        FRows.push_back(Row);
        ++Line;
    }
    Layout->addLayout(Grid);
    auto* ProgramRow = new QHBoxLayout;
    ProgramRow->addWidget(new QLabel("<b>Alert program</b>"));
    FProgram = new QLineEdit;
    FProgram->setObjectName("Edit_AlertProgram");
    FProgram->setPlaceholderText("none");
    FProgram->setToolTip("Run on each alert, reminder, clear and test: the program itself, no shell, no arguments; "
                         "the alert is in its environment as HARROWMARK_ALERT_*");
    ProgramRow->addWidget(FProgram, 1);
    Layout->addLayout(ProgramRow);
    Layout->addWidget(new QLabel("A threshold of 0 leaves its level off. Holds count outcomes (rounds for route\n"
                                 "changes, from the Path page). The rules apply at the next Start."));
    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // A Close button has the reject role, so the box emits rejected and not accepted.
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Layout->addWidget(Buttons);
}

std::string TAlertRulesDialog::Program() const
{
    return FProgram->text().trimmed().toStdString();
}

std::vector<TAlertRule> TAlertRulesDialog::Rules() const
{
    std::vector<TAlertRule> Rules;
    for (const TRow& Row : FRows) {
        TAlertRule Rule;
        Rule.Kind = Row.Kind;
        // The lower limit is applied before the cast, since a negative number would turn into a
        // huge std::size_t.
        if (Row.Window) Rule.Window = static_cast<std::size_t>(std::max(1, Row.Window->Value()));
        // A threshold of 0 is not stored, which leaves the level unset. The swap below needs both
        // levels: a warning of 20 with a critical of 5 becomes 5 and 20, while a critical of 5
        // alone stays critical.
        if (const std::int32_t Warning = Row.Warning->Value(); Warning > 0) Rule.Warning = Warning;
        if (const std::int32_t Critical = Row.Critical->Value(); Critical > 0) Rule.Critical = Critical;
        // A critical level below the warning one would skip the warning: the
        // warning is then the lower of the two.
        if (Rule.Warning && Rule.Critical && *Rule.Critical < *Rule.Warning) std::swap(Rule.Warning, Rule.Critical);
        Rule.RaiseHold = std::max(1, Row.Raise->Value());
        Rule.ClearHold = std::max(1, Row.Clear->Value());
        Rule.RenotifySeconds = std::max(0, Row.Renotify->Value());
        if (Rule.On()) Rules.push_back(Rule);
    }
    return Rules;
}

}  // namespace harrowmark::app
