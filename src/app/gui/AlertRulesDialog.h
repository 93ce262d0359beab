#pragma once
// The alert rules as the window edits them: one row per kind of rule, with
// its window (N or M), the warning and critical thresholds (0: that level is
// off; both 0: the rule is off), the raise and clear holds in outcomes (in
// rounds for the route rule) and the re-notify interval in seconds (0: none).
// Each box is named "Edit_Alert_<kind>_<field>" (kind as in AlertRule.h;
// field window, warn, crit, raise, clear, renotify), so the window's kept
// settings find it. Shown by the ribbon's "Rules..." button; the rules apply
// at the next Start. Below the rules, the alert program run on each alert
// (AlertCommand.h). User-interface thread only.

#include "app/core/AlertRule.h"

#include <QDialog>

#include <string>
#include <vector>

class QLineEdit;

namespace harrowmark::app {

class TNumberBox;

class TAlertRulesDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TAlertRulesDialog(QWidget* Parent);

    // The rules that are on, as the boxes read.
    std::vector<TAlertRule> Rules() const;
    // The alert program (Edit_AlertProgram), trimmed; empty: none.
    std::string Program() const;

private:
    struct TRow {
        TAlertRuleKind Kind = TAlertRuleKind::Loss;
        TNumberBox* Window = nullptr;  // none for kinds without a window
        TNumberBox* Warning = nullptr;
        TNumberBox* Critical = nullptr;
        TNumberBox* Raise = nullptr;
        TNumberBox* Clear = nullptr;
        TNumberBox* Renotify = nullptr;
    };
    std::vector<TRow> FRows;
    QLineEdit* FProgram = nullptr;
};

}  // namespace harrowmark::app
