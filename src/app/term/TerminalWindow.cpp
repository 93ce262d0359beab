/*
 * Writes the monitor's progress to two streams and keeps one status row in place below the lines
 * that scroll by. A memo or alert line erases that row, is written and flushed, and then has the
 * row drawn again beneath it. Other calls only store labels, summaries and counts, which the
 * status row and the closing statistics read later. Under --json the row is off, so the erase and
 * draw steps return without doing anything.
 */
#include "app/term/TerminalWindow.h"

#include "app/term/JsonOutcome.h"

namespace harrowmark::app {

namespace {

// Captions of the value labels, as the window's statistics group shows them.
constexpr std::array<const char*, 7> LabelCaptions = {
    "Start Time : ",
    "Sent : ",
    "Received : ",
    "Lost : ",
    "Lost  % : ",
    "Min : ",
    "Max : ",
};

constexpr const char* EraseLine = "\r\x1b[K";

// Text cut to at most Columns characters (UTF-8 sequences kept whole, each
// taken as one column).
std::string FitToColumns(const std::string& Text, int Columns)
{
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so a cut falls
    // just before a lead byte. With Columns 2, "aéb" (four bytes) reaches a count of 3 at index 3
    // and gives "aé".
    int Shown = 0;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        const bool Continues = (static_cast<unsigned char>(Text[I]) & 0xC0) == 0x80;
        if (!Continues && ++Shown > Columns) return Text.substr(0, I);
    }
    return Text;
}

}  // namespace

// The options are copied but the streams are held by reference. --json switches the status line
// off even on a terminal, where it would mix with the JSON lines.
TTerminalWindow::TTerminalWindow(const TTermOptions& Options, std::ostream& Out, std::ostream& Err,
                                 bool StatusLine, std::function<int()> Columns)
    : FOptions(Options), FOut(Out), FErr(Err), FStatusLine(StatusLine && !Options.Json),
      FColumns(std::move(Columns))
{
}

void TTerminalWindow::SetWindowCaption(const std::string& Text)
{
    FCaption = Text;
    DrawStatusLine();
}

void TTerminalWindow::AppendLogMemo(const std::string& Line)
{
    if (FOptions.Json) {
        // Standard output is for JSON lines only.
        FErr << Line << '\n';
        FErr.flush();
        return;
    }
    ClearStatusLine();
    FOut << Line << '\n';
    FOut.flush();
    DrawStatusLine();
}

void TTerminalWindow::AppendErrorMemo(const std::string& Line)
{
    ++FErrorLines;
    // Clearing also flushes FOut, so the erase reaches the terminal before the error text does
    // through the other stream.
    ClearStatusLine();
    FErr << Line << '\n';
    FErr.flush();
    DrawStatusLine();
    if (OnChanged) OnChanged();
}

void TTerminalWindow::SetLabel(TLabel Label, const std::string& Text)
{
    // The label's number is its index here and in LabelCaptions, so the order of TLabel and that
    // of the captions must agree. A number beyond the array makes at() throw.
    FLabels.at(static_cast<std::size_t>(Label)) = Text;
}

bool TTerminalWindow::CheckBoxChecked(TCheckBox Box) const
{
    switch (Box) {
    case TCheckBox::UpdateDB: return FOptions.UpdateDB;
    case TCheckBox::UpdateMemo: return FOptions.UpdateMemo && !FOptions.Json;
    case TCheckBox::UpdateVerbose: return true;
    case TCheckBox::UpdateGraph: return false;  // no graph on a terminal
    }
    return false;
}

std::int32_t TTerminalWindow::IntegerSetting(TIntegerSetting Setting) const
{
    switch (Setting) {
    case TIntegerSetting::TimeOut: return FOptions.TimeOut;
    case TIntegerSetting::PacketSize: return FOptions.PacketSize;
    case TIntegerSetting::Interval: return FOptions.Interval;
    }
    return 0;
}

void TTerminalWindow::PrintStatistics()
{
    // Must run while FStatusLine is still set: ClearStatusLine returns early without it, and the
    // first label would be written after the old status text.
    ClearStatusLine();
    FStatusLine = false;  // the statistics are the last words
    for (std::size_t I = 0; I < LabelCaptions.size(); ++I) FOut << LabelCaptions[I] << FLabels[I] << '\n';
    if (FTimedOut + FRefused > 0) FOut << "Timed out : " << FTimedOut << "\nRefused : " << FRefused << '\n';
    // The second line is indented by the caption's length, nine spaces under "Window : ", so the
    // figures line up.
    const auto Figures = [this](const std::string& Caption, const std::string& Line, const TStatisticsSummary& Summary) {
        FOut << Caption << Line << '\n';
        if (const std::string More = QualityText(Summary); !More.empty())
            FOut << std::string(Caption.size(), ' ') << More << '\n';
    };
    if (FSummary) Figures("Window : ", WindowSummaryText(*FSummary), *FSummary);
    if (FRunSummary) Figures("Run : ", RunSummaryText(*FRunSummary), *FRunSummary);
    FOut.flush();
}

void TTerminalWindow::ShowLostCounts(std::int32_t TimedOut, std::int32_t Refused)
{
    FTimedOut = TimedOut;
    FRefused = Refused;
}

void TTerminalWindow::PrintJsonStatistics(const TStatistics& Counters)
{
    FOut << StatisticsJson(JsonNow(), FOptions.Host, Counters, FSummary, FRunSummary) << '\n';
    FOut.flush();
}

void TTerminalWindow::ShowOutcome(const std::string& Host, const std::string& StatusWord,
                                  const icmp::TReplyStatus& Status, std::int32_t Sequence)
{
    // Other outcomes keep the round trip of the last echo. Microseconds are preferred: 12345
    // becomes 12.345 ms, and only a value of 0 or less falls back to the millisecond field.
    if (Status.ReplyStatusType == icmp::TReplyStatusTypes::rsEcho) {
        FLastRoundTripMs = Status.UsRoundTripTime > 0 ? static_cast<double>(Status.UsRoundTripTime) / 1000
                                                      : static_cast<double>(Status.MsRoundTripTime);
    }
    if (!FOptions.Json) return;
    FOut << OutcomeJson(JsonNow(), Host, StatusWord, Status, Sequence) << '\n';
    FOut.flush();
}

void TTerminalWindow::ShowWindowStatistics(const TWindowSummary& Summary)
{
    // Stored first, because both the redraw and a callback that asks Summary() read it.
    FSummary = Summary;
    DrawStatusLine();
    if (OnChanged) OnChanged();
}

void TTerminalWindow::ShowAlert(const TAlertEvent& Event, const std::string& Host)
{
    ClearStatusLine();
    FErr << AlertText(Event, Host) << '\n';
    FErr.flush();
    DrawStatusLine();
    if (OnChanged) OnChanged();
    // Comes last, with the row already redrawn, because the handler may itself write to the error
    // memo, which clears and draws the row again.
    if (OnAlert) OnAlert(Event, Host);
}

void TTerminalWindow::ClearStatusLine()
{
    if (!FStatusLine || FCaption.empty()) return;
    FOut << EraseLine;
    FOut.flush();
}

// Ends without a line break, so the cursor stays on the row that ClearStatusLine will erase. On 80
// columns at most 77 characters are shown; a width of 3 or less, or an unknown one, leaves the
// text uncut.
void TTerminalWindow::DrawStatusLine()
{
    if (!FStatusLine || FCaption.empty()) return;
    std::string Line = FCaption;
    if (FSummary) Line += "  " + WindowSummaryText(*FSummary);
    if (FTimedOut + FRefused > 0) {
        Line += "  timed out " + std::to_string(FTimedOut) + ", refused " + std::to_string(FRefused);
    }
    // Three columns are left free: the terminal's echo of Ctrl+C ("^C") then
    // stays on the row that the closing statistics clear, and no terminal
    // wraps at a character in its last column.
    if (const int Columns = FColumns ? FColumns() : 0; Columns > 3) Line = FitToColumns(Line, Columns - 3);
    FOut << EraseLine << Line;
    FOut.flush();
}

}  // namespace harrowmark::app
