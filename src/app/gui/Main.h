#pragma once
// T_Main, the program's only window: the ribbon with every monitoring
// setting, the statistics and the command buttons, and below it the live
// graph and the two log memos. It owns the echo client, the interval timer,
// the keep-responsive component and the monitoring controller, and offers the
// controller the window operations.
//
// Controls carry the names the operator's documentation uses as their
// objectName (Button_Start, Edit_Interval, Label_Sent, Chart1, ...).
//
// Questions at start-up (a missing log table, a newer build, the report of
// a crash) are asked one at a time, in the order they arise, over the
// window once it is shown; the log table is opened then too.
// User-interface thread only.

#include "app/core/EchoClient.h"
#include "app/core/LogDatabase.h"
#include "app/core/MonitorController.h"
#include "app/core/WindowOperations.h"
#include "app/gui/QtDatabaseDialogs.h"
#include "app/gui/WindowSettings.h"
#include "app/runtime/QtAntiFreeze.h"
#include "app/runtime/QtIntervalTimer.h"
#include "app/runtime/QtUserLocale.h"
#include "app/update/WebUpdater.h"

#include <QWidget>

#include <deque>
#include <functional>
#include <map>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QToolButton;

namespace harrowmark::app {

class TAlertRulesDialog;
class TAlertTray;
class TDiagnosisDialog;
class TElidedLabel;
class TEventSound;
class THistoryPage;
class TPathPage;
class TRouteLog;
class TLiveChart;
class TNumberBox;
class TRingProgressBar;
class TToolBarPager;

class T_Main final : public QWidget, public TWindowOperations {
    Q_OBJECT
public:
    // Client: the echo client to drive; by default the real one. LogFolder:
    // the folder of the log table, ending in '/'; empty leaves the window
    // without one (rows are then refused as by a closed table).
    explicit T_Main(std::unique_ptr<TEchoClient> Client = nullptr, const std::string& LogFolder = {},
                    QWidget* Parent = nullptr);
    ~T_Main() override;

    TMonitorController& Controller() { return *FController; }
    TQtIntervalTimer& Timer1() { return FTimer1; }
    THistoryPage& History() { return *FHistory; }
    TPathPage& Path() { return *FPath; }
    // Where the update check looks and what it replaces; starts as
    // TUpdateSettings::Defaults().
    TUpdateSettings& UpdateSettings() { return FUpdateSettings; }
    TLogDatabase* LogDatabase() { return FDatabase.get(); }
    // The settings kept between runs; the program loads and saves them, the
    // "Restore Default Settings" button puts back those the window was built with.
    TWindowSettings& WindowSettings() { return *FWindowSettings; }

    // Runs Question (through the application-wide error handler) once the
    // window has been shown and every question asked before has been
    // answered.
    void AskAtStart(std::function<void()> Question);
    // Start-up questions not yet asked.
    std::size_t StartQuestionsWaiting() const { return FStartQuestions.size(); }

    // Handlers of the window's own events.
    void FormCreate();
    void Button4Click();
    void Button_UpdateAppClick();
    void RingProgressBar1DblClick(Qt::KeyboardModifiers Modifiers);
    void FormClose();
    void Button_CreateDBClick();
    void GlowButton1Click();

    // TWindowOperations
    void SetWindowCaption(const std::string& Text) override;
    void SetRibbonCaption(const std::string& Text) override;
    void AppendLogMemo(const std::string& Line) override;
    void AppendErrorMemo(const std::string& Line) override;
    void AddGraphPoint(double Y) override;
    void SetLabel(TLabel Label, const std::string& Text) override;
    bool CheckBoxChecked(TCheckBox Box) const override;
    std::int32_t IntegerSetting(TIntegerSetting Setting) const override;
    std::string HostText() const override;
    void SetBusyIndicator(bool Enabled) override;
    void AddGraphOutcome(double Y, bool Lost) override;
    void ShowWindowStatistics(const TWindowSummary& Summary) override;
    void ShowRunStatistics(const TStatisticsSummary& Summary) override;
    void ShowLostCounts(std::int32_t TimedOut, std::int32_t Refused) override;
    void ShowAlert(const TAlertEvent& Event, const std::string& Host) override;
    void OfferDiagnosis(const std::string& Error) override;

    // The diagnosis dialog for the host and settings in the ribbon, opened
    // (and its checks run) by "Tools" > "Diagnose Ping Problems..." and by
    // the offer after a failure; Reason is the failure, if any.
    void OpenDiagnosis(const QString& Reason = {});
    TDiagnosisDialog* Diagnosis() { return FDiagnosis; }

    // Shows an alert on the desktop; by default through the desktop's
    // notification service (nothing happens where there is none).
    std::function<void(const QString& Summary, const QString& Body)> Notify;
    // Plays an event sound of the desktop's theme, when "Sound" is checked;
    // by default through TEventSound.
    std::function<void(const std::string& EventId, const std::string& Description)> PlaySound;
    // Whether the desktop has a tray to hide the window to; by default asked
    // of the desktop.
    std::function<bool()> TrayAvailable;
    // The rules of the "Alert Rules" dialog, as Start applies them.
    std::vector<TAlertRule> AlertRules() const;
    TAlertRulesDialog& AlertRulesDialog() { return *FAlertRules; }
    TAlertTray& Tray() { return *FTray; }
    // "Test alert": one alert through every way of delivery, changing no state.
    void TestAlert();

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    // Building the window, in MainLayout.cpp.
    void BuildWindow();
    QWidget* BuildRibbon();
    void BuildToolsMenu();
    void BuildBasicSettings(QWidget* Page);
    void BuildAdvancedSettings(QWidget* Page);
    void BuildAlertSettings(QWidget* Page);
    void ShowQuality();
    void DeliverAlert(const TAlertEvent& Event, const std::string& Host);
    void ShowAlertState();
    QWidget* BuildLowerArea();
    void ConnectHandlers();
    // The update check's component, set up as the window uses it.
    TWebUpdater* NewUpdater();
    void StartUpdateCheck();
    void OfferUpdate(TWebUpdater& WebUpdater1);
    void AskStartQuestions();

    TQtAntiFreeze FNetAntiFreeze1;
    TQtIntervalTimer FTimer1;
    std::unique_ptr<TEchoClient> FNetIcmpClient1;
    TQtUserLocale FLocale;
    std::unique_ptr<TMonitorController> FController;
    TQtDatabaseDialogs FDialogs{this};
    std::unique_ptr<TLogDatabase> FDatabase;
    bool FCentred = false;
    std::deque<std::function<void()>> FStartQuestions;
    bool FReadyToAsk = false;  // shown, and the event loop has run since
    bool FAsking = false;      // a start-up question is open
    TUpdateSettings FUpdateSettings = TUpdateSettings::Defaults();
    std::unique_ptr<TWindowSettings> FWindowSettings;

    TToolBarPager* FToolBarPager1 = nullptr;
    QLineEdit* FEdit1 = nullptr;
    std::map<TLabel, TElidedLabel*> FValueLabels;
    std::map<TCheckBox, QCheckBox*> FCheckBoxes;
    std::map<TIntegerSetting, TNumberBox*> FSettings;
    TElidedLabel* FLabel_Window = nullptr;
    // The figures Label_Window leaves out and the whole run in brief.
    TElidedLabel* FLabel_Quality = nullptr;
    // "Timed out N, refused M" once any outcome was lost; empty before.
    TElidedLabel* FLabel_LostCounts = nullptr;
    TWindowSummary FShownWindow;
    TStatisticsSummary FShownRun;
    TNumberBox* FEdit_SlowThreshold = nullptr;
    TDiagnosisDialog* FDiagnosis = nullptr;  // made when first opened
    TAlertRulesDialog* FAlertRules = nullptr;
    TAlertTray* FTray = nullptr;
    std::unique_ptr<TEventSound> FSound;  // made at the first sound
    QCheckBox* FCheckBox_AlertSound = nullptr;
    QCheckBox* FCheckBox_HideToTray = nullptr;
    QToolButton* FButton_AlertRules = nullptr;
    bool FQuitting = false;  // closing for good, not to the tray
    THistoryPage* FHistory = nullptr;
    TPathPage* FPath = nullptr;
    std::unique_ptr<TRouteLog> FRouteLog;  // opened with the first route change to log
    TNumberBox* FSpinEdit_Xmin = nullptr;
    TNumberBox* FSpinEdit_Xmax = nullptr;
    TNumberBox* FSpinEdit_Ymin = nullptr;
    TNumberBox* FSpinEdit_Ymax = nullptr;
    TRingProgressBar* FRingProgressBar1 = nullptr;
    QTabWidget* FOfficePager1 = nullptr;
    TLiveChart* FChart1 = nullptr;
    QPlainTextEdit* FMemo1 = nullptr;
    QPlainTextEdit* FMemo2 = nullptr;
    QSplitter* FSplitter1 = nullptr;
};

}  // namespace harrowmark::app
