#include "app/core/MonitorController.h"

#include "app/core/OutcomeText.h"
#include "platform/net/Net.h"

#include <exception>

namespace harrowmark::app {

using icmp::TReplyStatusTypes;

std::string TimeOutRefusedText(std::int32_t TimeOut)
{
    return "Timeout must be 0 msecs or more, not " + std::to_string(TimeOut);
}

TMonitorController::TMonitorController(const TControllerParts& Parts)
    : FWindow(Parts.Window), FClient(Parts.Client), FTimer(Parts.Timer), FLocale(Parts.Locale)
{
    FTimer.OnTimer = [this] { Timer1Timer(); };
    FClient.OnReply = [this](TEchoClient& Sender, const icmp::TReplyStatus& Status) {
        NetIcmpClient1Reply(Sender, Status);
    };
    FClient.OnStatus = [this](TEchoClient& Sender, int Status, const std::string& Text) {
        NetIcmpClient1Status(Sender, Status, Text);
    };
}

TMonitorController::~TMonitorController()
{
    FTimer.OnTimer = nullptr;
    FClient.OnReply = nullptr;
    FClient.OnStatus = nullptr;
}

void TMonitorController::ShowInitialStatistics()
{
    ShowStatistics("0");
}

void TMonitorController::Button_StartClick()
{
    // A negative timeout would wait for a silent host without end, and the
    // one exchange the client runs at a time would then block every later
    // tick. Refused before anything changes.
    const std::int32_t TimeOut = FWindow.IntegerSetting(TIntegerSetting::TimeOut);
    if (TimeOut < 0) throw ESettingRefused(TimeOutRefusedText(TimeOut));
    if (FWindow.HostText() != FClient.Host()) {
        // Another host's figures and alerts tell nothing of this one.
        FWindowStatistics.Clear();
        FRunStatistics.Clear();
        FAlerts.Reset();
        FWindow.ShowWindowStatistics(FWindowStatistics.Summary());
    }
    FDiagnosisOffered = false;
    FClient.SetHost(FWindow.HostText());
    FClient.SetReceiveTimeout(TimeOut);
    FClient.SetPacketSize(FWindow.IntegerSetting(TIntegerSetting::PacketSize));
    // The timer restarts its countdown only for a changed interval, so Start
    // pressed again with the same interval keeps the running rhythm.
    FTimer.SetInterval(FWindow.IntegerSetting(TIntegerSetting::Interval));
    FWindow.SetLabel(TLabel::StartTime, FLocale.NowText());
    FTimer.SetEnabled(true);
    const std::string Caption = CaptionPrefix + FClient.Host();
    FWindow.SetWindowCaption(Caption);
    FWindow.SetRibbonCaption(Caption);
    FWindow.SetBusyIndicator(FTimer.Enabled());
}

void TMonitorController::Button_StopClick()
{
    FTimer.SetEnabled(false);
    FWindow.SetBusyIndicator(FTimer.Enabled());
}

void TMonitorController::Timer1Timer()
{
    if (FExchangeRunning) return;  // skipped, see the header
    FExchangeRunning = true;
    struct TExchangeDone {
        bool& Running;
        ~TExchangeDone() { Running = false; }
    } Done{FExchangeRunning};

    ++FStatistics.SentCount;
    // Start pressed during the wait may give the client another host; this
    // exchange's outcome belongs to the host its request went to.
    FExchangeHost = FClient.Host();
    try {
        FClient.Ping(std::string(), 0);
    } catch (const platform::ENetAccessDenied& Error) {
        // The operator can mend this one: say how, below the error.
        ShowExchangeError(Error.what());
        FWindow.AppendErrorMemo(Error.Hint());
        OfferDiagnosis(Error.what());
    } catch (const ETableDamaged& Error) {
        ShowExchangeError(Error.what());
        FWindow.AppendErrorMemo(Error.Hint());
    } catch (const platform::ENetSocketError& Error) {
        ShowExchangeError(Error.what());
        OfferDiagnosis(Error.what());
    } catch (const std::exception& Error) {
        ShowExchangeError(Error.what());
    } catch (...) {
        ShowExchangeError("Unknown error");
    }
}

void TMonitorController::ShowExchangeError(const std::string& Message)
{
    const std::string Text = ErrorMemoText(Message);
    FWindow.AppendErrorMemo(Text);
    FWindow.SetRibbonCaption(CaptionPrefix + FExchangeHost + ' ' + Text);
}

void TMonitorController::OfferDiagnosis(const std::string& Message)
{
    if (FDiagnosisOffered) return;
    FDiagnosisOffered = true;
    FWindow.OfferDiagnosis(ErrorMemoText(Message));
}

void TMonitorController::NetIcmpClient1Reply(TEchoClient& ASender, const icmp::TReplyStatus& AReplyStatus)
{
    // The time is unsigned in the record and a signed count everywhere the
    // controller shows or compares it.
    const auto RoundTrip = static_cast<std::int32_t>(AReplyStatus.MsRoundTripTime);
    const TOutcomeText Text = OutcomeText(AReplyStatus, RoundTrip);
    const std::string Host = FExchangeRunning ? FExchangeHost : ASender.Host();

    FWindow.SetWindowCaption(CaptionPrefix + Host + Text.CaptionSuffix);
    FWindow.SetRibbonCaption(CaptionPrefix + Host + Text.CaptionSuffix);
    if (FWindow.CheckBoxChecked(TCheckBox::UpdateMemo)) {
        FWindow.AppendLogMemo(LogMemoLine(Host, Text.StatusWord, AReplyStatus, RoundTrip));
    }
    FWindow.ShowOutcome(Host, Text.StatusWord, AReplyStatus, FStatistics.SentCount);
    // A row that cannot be written is reported by the tick, but the outcome
    // still counts: the statistics tell what went out and came back.
    std::exception_ptr RowError;
    if (FWindow.CheckBoxChecked(TCheckBox::UpdateDB)) {
        try {
            Update_FellstrandDB(Host, Text.StatusWord, AReplyStatus.FromIpAddress, AReplyStatus.ToIpAddress,
                                RoundTrip, AReplyStatus.BytesReceived);
        } catch (...) {
            RowError = std::current_exception();
        }
    }
    const bool Echo = AReplyStatus.ReplyStatusType == TReplyStatusTypes::rsEcho;
    if (FWindow.CheckBoxChecked(TCheckBox::UpdateGraph)) FWindow.AddGraphOutcome(RoundTrip, !Echo);

    if (Echo) {
        ++FStatistics.ReceivedCount;
        if (RoundTrip > FStatistics.MaxRoundTrip) FStatistics.MaxRoundTrip = RoundTrip;
        if (RoundTrip < FStatistics.MinRoundTrip) FStatistics.MinRoundTrip = RoundTrip;
    } else {
        ++FStatistics.LostCount;
        if (AReplyStatus.ReplyStatusType == TReplyStatusTypes::rsTimeOut) ++FStatistics.TimedOutCount;
        if (AReplyStatus.Refused) ++FStatistics.RefusedCount;
    }
    Button_UpdateStatsClick();
    UpdateWindowStatistics(AReplyStatus, Host);
    if (RowError) std::rethrow_exception(RowError);
}

void TMonitorController::UpdateWindowStatistics(const icmp::TReplyStatus& AReplyStatus, const std::string& Host)
{
    // The last outcome of a host left behind by Start does not open the
    // new host's window.
    if (Host != FClient.Host()) return;
    // Exchanges that measured no finer time (a fake client) count in whole
    // milliseconds.
    const double Ms = AReplyStatus.UsRoundTripTime > 0 ? static_cast<double>(AReplyStatus.UsRoundTripTime) / 1000
                                                       : static_cast<double>(AReplyStatus.MsRoundTripTime);
    const TOutcomeSample Sample{AReplyStatus.ReplyStatusType == TReplyStatusTypes::rsEcho, Ms};
    FWindowStatistics.Add(Sample);
    const TWindowSummary Summary = FWindowStatistics.Summary();
    FWindow.ShowWindowStatistics(Summary);
    FRunStatistics.Add(Sample);
    FWindow.ShowRunStatistics(FRunStatistics.Summary());
    for (const TAlertEvent& Event : FAlerts.Outcome(Sample)) FWindow.ShowAlert(Event, Host);
}

void TMonitorController::RouteRound(bool Changed)
{
    for (const TAlertEvent& Event : FAlerts.RouteRound(Changed)) FWindow.ShowAlert(Event, FClient.Host());
}

void TMonitorController::SetSlowThreshold(double Ms)
{
    if (Ms == FRunStatistics.SlowThresholdMs()) return;
    FWindowStatistics = TWindowStatistics(FWindowStatistics.Window(), Ms);
    FRunStatistics = TRunStatistics(Ms);
}

void TMonitorController::NetIcmpClient1Status(TEchoClient&, int, const std::string& AStatusText)
{
    if (FWindow.CheckBoxChecked(TCheckBox::UpdateVerbose)) FWindow.AppendLogMemo(AStatusText);
}

void TMonitorController::Button_UpdateStatsClick()
{
    ShowStatistics(LostPercentText(FStatistics.LostCount, FStatistics.SentCount, FLocale.DecimalSeparator()));
}

void TMonitorController::ShowStatistics(const std::string& LostPercent)
{
    FWindow.SetLabel(TLabel::Sent, std::to_string(FStatistics.SentCount));
    FWindow.SetLabel(TLabel::Received, std::to_string(FStatistics.ReceivedCount));
    FWindow.SetLabel(TLabel::Lost, std::to_string(FStatistics.LostCount));
    FWindow.SetLabel(TLabel::LostPercent, LostPercent);
    FWindow.SetLabel(TLabel::Min, std::to_string(FStatistics.MinRoundTrip));
    FWindow.SetLabel(TLabel::Max, std::to_string(FStatistics.MaxRoundTrip));
    FWindow.ShowLostCounts(FStatistics.TimedOutCount, FStatistics.RefusedCount);
}

void TMonitorController::Update_FellstrandDB(const std::string& Host, const std::string& Status,
                                             const std::string& FromIpAddress, const std::string& ToIpAddress,
                                             std::int32_t MsRoundTripTime, std::int32_t BytesReceived)
{
    FLogTable->AppendRow({Host, Status, FromIpAddress, ToIpAddress, MsRoundTripTime, BytesReceived});
}

}  // namespace harrowmark::app
