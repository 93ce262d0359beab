#include "app/term/TermProgram.h"

#include "app/core/LogDatabase.h"
#include "app/core/LogTableFolder.h"
#include "app/core/MonitorController.h"
#include "app/core/ProbeClient.h"
#include "app/runtime/AlertCommand.h"
#include "app/runtime/HttpProbeClient.h"
#include "app/runtime/QtAntiFreeze.h"
#include "app/runtime/QtIntervalTimer.h"
#include "app/runtime/QtUserLocale.h"
#include "app/term/Diagnosis.h"
#include "app/term/EvidenceCommand.h"
#include "app/term/HostNotFoundWatch.h"
#include "app/term/MetricsBoard.h"
#include "app/term/PathRun.h"
#include "app/term/OutageReport.h"
#include "app/term/TerminalWindow.h"
#include "platform/Platform.h"
#include "platform/net/Net.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>

namespace harrowmark::app {

namespace {

// Runs the controller until the count is reached or a stop was requested.
// The first request goes out at once, as the system's ping sends it; the
// timer sends the others. A stop does not wait for the reply of an exchange
// still under way: as in the system's ping, that request counts as sent.
// Signals arrive through the pipe's descriptor, in the event loop's own wait
// (and in the echo client's, which runs the loop's events between its idle
// slices): between pings the program sleeps until the next tick.
class TTerminalRun {
public:
    TTerminalRun(const TTermOptions& Options, TTerminalWindow& Window, TMonitorController& Controller,
                 TIntervalTimer& Timer, const THostNotFoundWatch& Client, platform::TSignalPipe& Signals)
        : FOptions(Options),
          FWindow(Window),
          FController(Controller),
          FClient(Client),
          FSignals(Signals),
          FSignalNotifier(Signals.Descriptor(), QSocketNotifier::Read)
    {
        auto Tick = Timer.OnTimer;
        Timer.OnTimer = [this, Tick] {
            Tick();
            AfterTick();
        };
        QObject::connect(&FSignalNotifier, &QSocketNotifier::activated, [this] { OnSignals(); });
    }

private:
    void OnSignals()
    {
        for (const int Signal : FSignals.Take()) {
            if (Signal == SIGWINCH) {
                FWindow.RedrawStatusLine();
            } else {
                FStopRequested = true;
            }
        }
        CheckFinished();
    }

    void AfterTick()
    {
        // A host that does not resolve at the first request is taken as
        // mistyped: nothing could ever be sent to it.
        if (!FTicked && FClient.HostNotFound() && !FFinished) {
            FFinished = true;
            FController.Button_StopClick();
            QCoreApplication::exit(2);
        }
        FTicked = true;
        CheckFinished();
    }

    void CheckFinished()
    {
        if (FFinished) return;
        const bool CountReached = FOptions.Count && FController.Statistics().SentCount >= *FOptions.Count;
        if (!FStopRequested && (!CountReached || FController.ExchangeRunning())) return;
        FFinished = true;
        FController.Button_StopClick();
        // The labels show the counters as the last outcome left them; an
        // exchange that failed since then was counted but not shown.
        if (FController.Statistics().SentCount > 0) FController.Button_UpdateStatsClick();
        if (FOptions.Json) FWindow.PrintJsonStatistics(FController.Statistics());
        else FWindow.PrintStatistics();
        const int Status = ExitStatus();
        if (FController.ExchangeRunning()) {
            // Inside the exchange's wait: leaving the event loop would wait
            // for its end. Every row written is with the system already.
            std::cout.flush();
            std::cerr.flush();
            std::_Exit(Status);
        }
        QCoreApplication::exit(Status);
    }

    // As the system's ping: 0 when an echo came back, 1 when none did, 2
    // when errors kept every exchange from completing (an unknown host, no
    // right to raw sockets).
    int ExitStatus() const
    {
        const TStatistics& Statistics = FController.Statistics();
        if (Statistics.ReceivedCount > 0) return 0;
        // With nothing received, 2 losses and 1 error line give 1, because two exchanges did
        // complete; no losses and 3 error lines give 2. Stopping before any outcome or error gives
        // 1.
        const bool NoneCompleted = Statistics.LostCount == 0;
        return NoneCompleted && FWindow.ErrorLines() > 0 ? 2 : 1;
    }

    const TTermOptions& FOptions;
    TTerminalWindow& FWindow;
    TMonitorController& FController;
    const THostNotFoundWatch& FClient;
    platform::TSignalPipe& FSignals;
    QSocketNotifier FSignalNotifier;
    bool FStopRequested = false;
    bool FTicked = false;
    bool FFinished = false;
};

// Nobody sits at a terminal monitor to answer: a missing table is created.
class TTermDialogs final : public TDatabaseDialogs {
public:
    bool ConfirmYesNo(const std::string&) override { return true; }
    void SetBusyCursor(bool) override {}
    void ShowMessage(const std::string& Text) override { std::cout << Text << '\n'; }
};

int Monitor(int argc, char** argv, const TTermOptions& Options)
{
    QCoreApplication Application(argc, argv);
    TQtAntiFreeze AntiFreeze;
    TQtIntervalTimer Timer1;
    TProbeClient NetIcmpClient1(std::make_unique<THttpProbeClient>());
    NetIcmpClient1.SetAddressFamily(Options.Family);
    THostNotFoundWatch Client(NetIcmpClient1);
    TQtUserLocale Locale;
    const bool StatusLine = platform::StandardOutputIsTerminal();
    TTerminalWindow Window(Options, std::cout, std::cerr, StatusLine, platform::StandardOutputColumns);
    TMonitorController Controller({Window, Client, Timer1, Locale});
    TTermDialogs Dialogs;
    std::unique_ptr<TLogDatabase> Database;
    if (Options.UpdateDB) {
        try {
            Database = std::make_unique<TLogDatabase>(Dialogs, LogTableFolder(Options.Dir));
            Database->OpenAtStart(false);
        } catch (const ETableDamaged& Damage) {
            std::cerr << "harrowmark-term: " << Damage.what() << '\n'
                      << Damage.Hint() << '\n';
            return 2;
        } catch (const std::exception& Error) {
            std::cerr << "harrowmark-term: " << Error.what() << '\n';
            return 2;
        }
        Controller.SetLogTable(Database.get());
    }
    // The listener serves from a thread of its own, so a scrape never delays
    // a request; it reads the snapshot published after each change.
    TMetricsBoard Board;
    std::unique_ptr<platform::THttpListener> Metrics;
    if (Options.MetricsListen) {
        try {
            Metrics = std::make_unique<platform::THttpListener>(
                Options.MetricsListen->Address, Options.MetricsListen->Port,
                [&Board](const std::string& Head) { return Board.Respond(Head); });
        } catch (const std::exception& Error) {
            std::cerr << "harrowmark-term: " << Error.what() << '\n';
            return 2;
        }
        const std::string& Address = Options.MetricsListen->Address;
        std::cerr << "harrowmark-term: metrics at http://"
                  << (Address.find(':') != std::string::npos ? "[" + Address + "]" : Address) << ':'
                  << Metrics->Port() << "/metrics" << std::endl;
        Window.OnChanged = [&] {
            const TStatistics& Counters = Controller.Statistics();
            Board.Publish({Options.Host, Counters.SentCount, Counters.ReceivedCount, Counters.LostCount,
                           Window.LastRoundTripMs(), Window.Summary(), AlertLevels(Controller.Alerts())});
        };
        Window.OnChanged();
    }
    platform::TSignalPipe Signals;
    TTerminalRun Run(Options, Window, Controller, Timer1, Client, Signals);
    Controller.SetStatisticsWindow(Options.StatisticsWindow);
    Controller.SetSlowThreshold(Options.SlowThresholdMs);
    Controller.SetAlertRules(Options.AlertRules);
    if (!Options.AlertCommand.empty()) {
        Window.OnAlert = [&Options, &Window](const TAlertEvent& Event, const std::string& Host) {
            if (!RunAlertCommand(Options.AlertCommand, Event, Host)) {
                Window.AppendErrorMemo("Alert command could not be started: " + Options.AlertCommand);
            }
        };
    }

    // A second Ctrl+C ends the program at once.
    Signals.Watch(SIGINT, true);
    Signals.Watch(SIGTERM, true);
    if (StatusLine) Signals.Watch(SIGWINCH, false);
    Controller.ShowInitialStatistics();
    Controller.Button_StartClick();
    QTimer::singleShot(0, [&Timer1] { Timer1.OnTimer(); });
    return QCoreApplication::exec();
}

}  // namespace

int RunTerminal(int argc, char** argv)
{
    TTermOptions Options;
    try {
        Options = ParseTermOptions(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    } catch (const EUsageError& Error) {
        std::cerr << "harrowmark-term: " << Error.what() << '\n'
                  << TermUsage;
        return 2;
    }
    if (Options.Help) {
        std::cout << TermUsage;
        return 0;
    }
    if (Options.Diagnose) return Diagnose(Options, std::cout);
    if (Options.Path) return RunPath(Options);
    if (Options.Outages) return PrintOutages(Options, std::cout, std::cerr);
    if (!Options.Evidence.empty()) return WriteEvidence(argc, argv, Options, std::cout, std::cerr);
    return Monitor(argc, argv, Options);
}

}  // namespace harrowmark::app
