#pragma once
// The window operations on a terminal: log memo lines go to standard output,
// error memo lines to standard error, and when standard output is a terminal
// the window caption stays on a status line below the memo lines. Without a
// terminal, standard output carries only the memo lines, so it can be piped.
// There is no graph; the labels are kept for the closing statistics, which
// go to standard output as the system's ping puts them. The running
// statistics follow the caption on the status line and, with the whole
// run's, close the statistics; alerts go to standard error, one line each.
//
// The status line is cut to three columns less than the terminal is wide, so
// neither it nor the terminal's "^C" after it wraps: "\r\e[K" clears only the
// row the cursor is on.
//
// With --json, standard output carries JSON lines only (JsonOutcome.h): one
// per outcome, flushed at once, and the closing statistics; there is no status
// line, and the client's status texts go to standard error.

#include "app/core/MonitorController.h"
#include "app/core/WindowOperations.h"
#include "app/term/TermOptions.h"

#include <array>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace harrowmark::app {

class TTerminalWindow final : public TWindowOperations {
public:
    // Out and Err must outlive the window. StatusLine: Out is a terminal.
    // Columns tells the terminal's width (0: unknown, nothing is cut).
    TTerminalWindow(const TTermOptions& Options, std::ostream& Out, std::ostream& Err, bool StatusLine,
                    std::function<int()> Columns = {});

    void SetWindowCaption(const std::string& Text) override;
    void SetRibbonCaption(const std::string&) override {}
    void AppendLogMemo(const std::string& Line) override;
    void AppendErrorMemo(const std::string& Line) override;
    void AddGraphPoint(double) override {}
    void SetLabel(TLabel Label, const std::string& Text) override;
    bool CheckBoxChecked(TCheckBox Box) const override;
    std::int32_t IntegerSetting(TIntegerSetting Setting) const override;
    std::string HostText() const override { return FOptions.Host; }
    void SetBusyIndicator(bool) override {}
    void ShowWindowStatistics(const TWindowSummary& Summary) override;
    void ShowRunStatistics(const TStatisticsSummary& Summary) override { FRunSummary = Summary; }
    void ShowAlert(const TAlertEvent& Event, const std::string& Host) override;
    // Kept for the status line and the closing statistics, which name the
    // timeouts and refusals apart once there are any.
    void ShowLostCounts(std::int32_t TimedOut, std::int32_t Refused) override;
    void ShowOutcome(const std::string& Host, const std::string& StatusWord, const icmp::TReplyStatus& Status,
                     std::int32_t Sequence) override;

    // Called after each change the metrics show: the running statistics, an
    // exchange's error, an alert.
    std::function<void()> OnChanged;
    // Called after an alert's line is written (the alert command).
    std::function<void(const TAlertEvent& Event, const std::string& Host)> OnAlert;

    // Clears the status line and writes the statistics labels to Out, one
    // "Caption : value" line each, as the window's statistics group shows
    // them, then the running statistics after "Window : " and the whole
    // run's after "Run : " once there are any, each with a second line of
    // the figures the compact line leaves out (QualityText) below it.
    void PrintStatistics();
    // The closing statistics as one JSON line (--json).
    void PrintJsonStatistics(const TStatistics& Counters);
    // Draws the status line again, cut to the terminal's width as it is now.
    void RedrawStatusLine() { DrawStatusLine(); }
    // The running statistics last shown, and the round trip of the last echo.
    const std::optional<TWindowSummary>& Summary() const { return FSummary; }
    const std::optional<TStatisticsSummary>& RunSummary() const { return FRunSummary; }
    std::optional<double> LastRoundTripMs() const { return FLastRoundTripMs; }
    // Lines written to the error memo so far.
    int ErrorLines() const { return FErrorLines; }

private:
    void ClearStatusLine();
    void DrawStatusLine();

    TTermOptions FOptions;
    std::ostream& FOut;
    std::ostream& FErr;
    bool FStatusLine;
    std::function<int()> FColumns;
    std::string FCaption;
    std::optional<TWindowSummary> FSummary;
    std::optional<TStatisticsSummary> FRunSummary;
    std::optional<double> FLastRoundTripMs;
    std::int32_t FTimedOut = 0;
    std::int32_t FRefused = 0;
    std::array<std::string, 7> FLabels;
    int FErrorLines = 0;
};

}  // namespace harrowmark::app
