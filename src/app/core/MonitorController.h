#pragma once
// The monitoring controller: the logic behind the main window's Start and
// Stop, the interval timer's tick and the echo client's events. It owns the
// statistics, drives the echo client and the timer it is given, and sees the
// window only through TWindowOperations.
//
// Ownership: the window, echo client, timer, locale and log table are the
// caller's and must outlive the controller; the controller installs itself as
// the timer's OnTimer and the client's OnReply/OnStatus and removes itself
// when destroyed.
//
// Re-entrancy: a tick runs one blocking exchange, during which the echo
// client's wait processes window events, so Stop, Start or a further tick may
// run in the middle of it. A tick that falls due while an exchange is still
// waiting is skipped: it sends nothing and is not counted, and the next due
// tick tries again. Queuing it instead would fire it late, off the interval's
// rhythm, and bunch the requests after a slow reply.
//
// Start refuses a negative timeout (ESettingRefused) and changes nothing
// then. Each outcome is shown and logged under the host the exchange's
// request went to, also when Start gave the client another host meanwhile.
// The counters and labels take every outcome, also when its log row fails.
// The running statistics and the alerts belong to one host: Start with
// another host begins them anew (an outcome of the old host still under way
// then counts in neither), while Start with the same host keeps them, so an
// alert already raised is not raised again. The whole run's statistics
// follow the running ones: a new host begins them anew too.

#include "app/core/AlertEngine.h"
#include "app/core/EchoClient.h"
#include "app/core/IntervalTimer.h"
#include "app/core/LogTable.h"
#include "app/core/RunStatistics.h"
#include "app/core/UserLocale.h"
#include "app/core/WindowOperations.h"
#include "app/core/WindowStatistics.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace harrowmark::app {

// A setting Start refuses; the message is the text the operator sees.
class ESettingRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The refusal of a negative timeout.
std::string TimeOutRefusedText(std::int32_t TimeOut);

struct TStatistics {
    std::int32_t SentCount = 0;
    std::int32_t ReceivedCount = 0;
    std::int32_t LostCount = 0;
    // Of the lost: those that timed out, and those the peer refused (a TCP
    // reset, an ICMP port unreachable); the rest are other errors.
    std::int32_t TimedOutCount = 0;
    std::int32_t RefusedCount = 0;
    std::int32_t MinRoundTrip = 1000;  // while no echo beat 1000 ms, Label_Min shows 1000
    std::int32_t MaxRoundTrip = 0;
};

struct TControllerParts {
    TWindowOperations& Window;
    TEchoClient& Client;
    TIntervalTimer& Timer;
    const TUserLocale& Locale;
};

class TMonitorController {
public:
    explicit TMonitorController(const TControllerParts& Parts);
    ~TMonitorController();
    TMonitorController(const TMonitorController&) = delete;
    TMonitorController& operator=(const TMonitorController&) = delete;

    // The log table rows go to; nullptr (the start) is a closed table.
    void SetLogTable(TLogTable* Table) { FLogTable = Table ? Table : &FClosedTable; }

    // The statistics labels as the window shows them when created: the
    // counters, the minimum 1000 and "0" (without a percent sign) as the lost
    // percentage.
    void ShowInitialStatistics();

    void Button_StartClick();
    void Button_StopClick();
    void Timer1Timer();
    void NetIcmpClient1Reply(TEchoClient& ASender, const icmp::TReplyStatus& AReplyStatus);
    void NetIcmpClient1Status(TEchoClient& ASender, int AStatus, const std::string& AStatusText);
    void Button_UpdateStatsClick();
    // Appends one row to the log table; raises what the table raises.
    void Update_FellstrandDB(const std::string& Host, const std::string& Status, const std::string& FromIpAddress,
                             const std::string& ToIpAddress, std::int32_t MsRoundTripTime,
                             std::int32_t BytesReceived);

    const TStatistics& Statistics() const { return FStatistics; }
    // The running statistics of the latest outcomes and the alerts over
    // them; unlike the counters, they restart with a new window size.
    const TWindowStatistics& WindowStatistics() const { return FWindowStatistics; }
    void SetStatisticsWindow(std::size_t Outcomes)
    {
        FWindowStatistics = TWindowStatistics(Outcomes, FWindowStatistics.SlowThresholdMs());
    }
    // Every outcome's figures since the run (or the host) began.
    const TRunStatistics& RunStatistics() const { return FRunStatistics; }
    // Replies slower than Ms count as slow. Another threshold than before
    // begins the running and the whole run's figures anew (the slow share
    // of what passed cannot be counted again); the same one keeps them.
    void SetSlowThreshold(double Ms);
    void SetAlertRules(const std::vector<TAlertRule>& Rules) { FAlerts.SetRules(Rules); }
    const TAlertEngine& Alerts() const { return FAlerts; }
    // A round of path probes to the monitored host, for the route rule.
    void RouteRound(bool Changed);
    bool ExchangeRunning() const { return FExchangeRunning; }

private:
    void ShowExchangeError(const std::string& Message);
    void OfferDiagnosis(const std::string& Message);
    void ShowStatistics(const std::string& LostPercent);
    void UpdateWindowStatistics(const icmp::TReplyStatus& AReplyStatus, const std::string& Host);

    TWindowOperations& FWindow;
    TEchoClient& FClient;
    TIntervalTimer& FTimer;
    const TUserLocale& FLocale;
    TClosedLogTable FClosedTable;
    TLogTable* FLogTable = &FClosedTable;
    TStatistics FStatistics;
    TWindowStatistics FWindowStatistics;
    TRunStatistics FRunStatistics;
    TAlertEngine FAlerts;
    bool FExchangeRunning = false;
    bool FDiagnosisOffered = false;  // since the last Start
    std::string FExchangeHost;       // the host of the exchange under way
};

}  // namespace harrowmark::app
