/*
 * Lets controller code run without a real window, timer, network or log. A test fills the echo
 * client's Script, and each Ping takes the front exchange and plays it as a reply through OnReply
 * or as an exception. What the controller did is then read from the public members of the fakes.
 * Nothing happens by itself: the timer ticks through Fire, and a reply arrives inside the Ping
 * call, on the caller's thread.
 */
#pragma once
// Fakes for the controller's parts: a window that records what it is told, a
// timer fired by hand, an echo client that plays a script of outcomes, and a
// log table that keeps its rows.

#include "app/core/EchoClient.h"
#include "app/core/IntervalTimer.h"
#include "app/core/LogTable.h"
#include "app/core/UserLocale.h"
#include "app/core/WindowOperations.h"

#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace harrowmark::app::test {

// Memos, graph points, alerts and diagnosis offers are kept as lists in call order, while
// captions, labels, the busy state and the statistics keep just the last value. The checkboxes,
// settings and host are inputs that a test may change before or during a run.
class TFakeWindow final : public TWindowOperations {
public:
    void SetWindowCaption(const std::string& Text) override { WindowCaption = Text; }
    void SetRibbonCaption(const std::string& Text) override { RibbonCaption = Text; }
    void AppendLogMemo(const std::string& Line) override { LogMemo.push_back(Line); }
    void AppendErrorMemo(const std::string& Line) override { ErrorMemo.push_back(Line); }
    void AddGraphPoint(double Y) override { Graph.push_back(Y); }
    void SetLabel(TLabel Label, const std::string& Text) override { Labels[Label] = Text; }
    // at() throws std::out_of_range for a box missing from Checked, so a gap in the map fails
    // loudly and does not read as unchecked.
    bool CheckBoxChecked(TCheckBox Box) const override { return Checked.at(Box); }
    std::int32_t IntegerSetting(TIntegerSetting Setting) const override { return Settings.at(Setting); }
    std::string HostText() const override { return Host; }
    void SetBusyIndicator(bool Enabled) override { Busy = Enabled; }
    void ShowWindowStatistics(const TWindowSummary& Summary) override { Shown = Summary; }
    void ShowRunStatistics(const TStatisticsSummary& Summary) override { ShownRun = Summary; }
    void OfferDiagnosis(const std::string& Error) override { DiagnosisOffers.push_back(Error); }
    void ShowAlert(const TAlertEvent& Event, const std::string& Host) override
    {
        // Stored as the text people read, so tests can compare plain strings.
        Alerts.push_back(AlertText(Event, Host));
    }

    std::string Label(TLabel Which) const
    {
        const auto Found = Labels.find(Which);
        // Tells a label that was never set from one set to an empty text.
        return Found == Labels.end() ? "<unset>" : Found->second;
    }

    std::string WindowCaption, RibbonCaption, Host = "192.0.2.7";
    std::vector<std::string> LogMemo, ErrorMemo;
    std::vector<double> Graph;
    std::map<TLabel, std::string> Labels;
    std::map<TCheckBox, bool> Checked = {{TCheckBox::UpdateGraph, true},
                                         {TCheckBox::UpdateDB, false},
                                         {TCheckBox::UpdateMemo, true},
                                         {TCheckBox::UpdateVerbose, true}};
    std::map<TIntegerSetting, std::int32_t> Settings = {
        {TIntegerSetting::TimeOut, 4000}, {TIntegerSetting::PacketSize, 32}, {TIntegerSetting::Interval, 5000}};
    bool Busy = false;
    TWindowSummary Shown;
    TStatisticsSummary ShownRun;
    std::vector<std::string> DiagnosisOffers;
    std::vector<std::string> Alerts;
};

class TFakeTimer final : public TIntervalTimer {
public:
    void SetInterval(std::int32_t Milliseconds) override { FInterval = Milliseconds; }
    std::int32_t Interval() const override { return FInterval; }
    void SetEnabled(bool Enabled) override { FEnabled = Enabled; }
    bool Enabled() const override { return FEnabled; }
    // Runs the handler whatever FEnabled and FInterval say; a test that cares whether the timer is
    // on must check Enabled itself.
    void Fire() { OnTimer(); }

private:
    std::int32_t FInterval = 5000;
    bool FEnabled = false;
};

// The time text is fixed so that log lines can be compared exactly; Separator may be changed, for
// example to a comma.
class TFakeLocale final : public TUserLocale {
public:
    std::string NowText() const override { return "14/12/2026 13:00:00"; }
    std::string DecimalSeparator() const override { return Separator; }
    std::string Separator = ".";
};

// One scripted exchange: the reply to hand to OnReply, or the error to raise,
// and something to run while the exchange "waits" (a nested window event).
struct TExchange {
    icmp::TReplyStatus Reply;
    // Raise is looked at first, so it wins if both are set. Error arrives as a std::runtime_error,
    // while Raise keeps the exception's own type.
    std::string Error = {};  // non-empty: Ping raises it instead of replying
    std::function<void()> DuringWait = {};
    std::exception_ptr Raise = {};  // set: Ping raises it instead of replying
};

class TFakeEchoClient final : public TEchoClient {
public:
    void SetHost(const std::string& Value) override { FHost = Value; }
    std::string Host() const override { return FHost; }
    void SetReceiveTimeout(std::int32_t Value) override { ReceiveTimeout = Value; }
    void SetPacketSize(std::int32_t Value) override { PacketSize = Value; }

    // The call is counted and its arguments recorded before anything can throw, so they can be
    // checked after a failed exchange too.
    void Ping(const std::string& ABuffer, std::uint16_t SequenceID) override
    {
        ++Pings;
        LastBuffer = ABuffer;
        LastSequenceID = SequenceID;
        if (Script.empty()) throw std::logic_error("unscripted Ping");
        TExchange Next = Script.front();
        // Taken off the script before DuringWait runs: a nested Ping from there gets the next
        // exchange, not this one again. Next must be a copy because pop_front destroys the front
        // element.
        Script.pop_front();
        if (Next.DuringWait) Next.DuringWait();
        if (Next.Raise) std::rethrow_exception(Next.Raise);
        if (!Next.Error.empty()) throw std::runtime_error(Next.Error);
        if (OnReply) OnReply(*this, Next.Reply);
    }

    std::deque<TExchange> Script;
    int Pings = 0;
    std::string LastBuffer = "<none>";
    std::uint16_t LastSequenceID = 0xFFFF;
    // Stays -1 until the setters are called, which shows whether the controller passed its
    // settings on.
    std::int32_t ReceiveTimeout = -1, PacketSize = -1;

private:
    std::string FHost;
};

class TFakeLogTable final : public TLogTable {
public:
    void AppendRow(const TLogRow& Row) override { Rows.push_back(Row); }
    std::vector<TLogRow> Rows;
};

// Builds a reply status with usable defaults; From matches the fake window's default Host, so a
// plain reply seems to come from the host being pinged.
inline icmp::TReplyStatus Reply(icmp::TReplyStatusTypes Type, std::uint32_t RoundTrip, std::int32_t Bytes = 32,
                                std::string From = "192.0.2.7", std::string To = "198.51.100.4")
{
    icmp::TReplyStatus Status;
    Status.ReplyStatusType = Type;
    Status.MsRoundTripTime = RoundTrip;
    Status.BytesReceived = Bytes;
    Status.FromIpAddress = std::move(From);
    Status.ToIpAddress = std::move(To);
    return Status;
}

}  // namespace harrowmark::app::test
