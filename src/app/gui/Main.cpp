#include "app/gui/Main.h"

#include "app/core/PathTable.h"
#include "app/core/ProbeClient.h"
#include "app/core/ProbeTarget.h"
#include "app/core/RouteLog.h"
#include "app/runtime/AlertCommand.h"
#include "app/gui/AlertRulesDialog.h"
#include "app/gui/AlertTray.h"
#include "app/gui/ElidedLabel.h"
#include "app/gui/EventSound.h"
#include "app/gui/DesktopNotifier.h"
#include "app/gui/DiagnosisDialog.h"
#include "app/gui/ErrorReporter.h"
#include "app/gui/HistoryPage.h"
#include "app/gui/LiveChart.h"
#include "app/gui/PathPage.h"
#include "app/gui/NumberBox.h"
#include "app/gui/RingProgressBar.h"
#include "app/gui/ToolBarPager.h"
#include "app/runtime/HttpProbeClient.h"
#include "app/update/UpdateKey.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QAbstractButton>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <stdexcept>

namespace harrowmark::app {

T_Main::T_Main(std::unique_ptr<TEchoClient> Client, const std::string& LogFolder, QWidget* Parent)
    : QWidget(Parent), Notify(NotifyDesktop),
      FNetIcmpClient1(Client ? std::move(Client) : std::make_unique<TProbeClient>(std::make_unique<THttpProbeClient>()))
{
    PlaySound = [this](const std::string& EventId, const std::string& Description) {
        if (!FSound) FSound = std::make_unique<TEventSound>();
        FSound->Play(EventId, Description);
    };
    TrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    BuildWindow();
    FTray = new TAlertTray(this);
    connect(FTray, &TAlertTray::ShowWindowAsked, this, [this] {
        showNormal();
        raise();
        activateWindow();
    });
    connect(FTray, &TAlertTray::QuitAsked, this, [this] {
        FQuitting = true;
        close();
    });
    FController = std::make_unique<TMonitorController>(TControllerParts{*this, *FNetIcmpClient1, FTimer1, FLocale});
    if (!LogFolder.empty()) FDatabase = std::make_unique<TLogDatabase>(FDialogs, LogFolder);
    if (!LogFolder.empty()) FHistory->SetFolder(LogFolder);
    ConnectHandlers();
    ShowAlertState();
    // The history of what is being monitored, unless the operator asks for another host.
    connect(FOfficePager1, &QTabWidget::currentChanged, this, [this] {
        if (FOfficePager1->currentWidget() != FHistory) return;
        FHistory->SetMonitoredHost(FNetIcmpClient1->Host());
        FHistory->SetAlertLevel(LatencyAlertLevel(AlertRules()));
    });
    // The path page probes the host in the host field (a probe target's
    // host); its route changes join the log memo, the live graph as a mark
    // and, beside the log table, the route-change table.
    FPath->HostOf = [this] { return ProbedHost(HostText()); };
    // Rounds to the monitored host step the route rule.
    FPath->OnRound = [this](const std::string& Host, bool Changed) {
        if (Host == FNetIcmpClient1->Host()) FController->RouteRound(Changed);
    };
    FPath->OnRouteChange = [this](const std::string& Host, const icmp::TRouteChange& Change) {
        AppendLogMemo(RouteChangeLine(Change));
        if (CheckBoxChecked(TCheckBox::UpdateGraph)) FChart1->AddRouteMark();
        if (!FDatabase || !CheckBoxChecked(TCheckBox::UpdateDB)) return;
        RunHandler([this, &Host, &Change] {
            if (!FRouteLog) {
                auto Log = std::make_unique<TRouteLog>(FDatabase->Folder());
                Log->Open();
                FRouteLog = std::move(Log);
            }
            FRouteLog->Append(Host, Change);
        });
    };
    RunHandler([this] { FormCreate(); });
    FWindowSettings = std::make_unique<TWindowSettings>(*this);
    connect(findChild<QAbstractButton*>("Button_Defaults"), &QAbstractButton::clicked, this,
            [this] { FWindowSettings->RestoreDefaults(); });
}

T_Main::~T_Main() = default;

void T_Main::FormCreate()
{
    FController->ShowInitialStatistics();
    StartUpdateCheck();
    FToolBarPager1->Pages()->setCurrentIndex(0);
    FOfficePager1->setCurrentIndex(0);
    if (FDatabase) {
        FController->SetLogTable(FDatabase.get());
        // Once the window is there, so a missing table is asked about over it.
        AskAtStart([this] {
            try {
                FDatabase->OpenAtStart();
            } catch (const ETableDamaged& Damage) {
                // Nothing has crashed: the window monitors on and says why no
                // row is logged, and how to mend it.
                AppendErrorMemo(Damage.what());
                AppendErrorMemo(Damage.Hint());
            }
        });
    }
}

void T_Main::AskAtStart(std::function<void()> Question)
{
    FStartQuestions.push_back(std::move(Question));
    AskStartQuestions();
}

void T_Main::AskStartQuestions()
{
    // A question that arises while another is open (the update check ends
    // during the table's prompt) waits for it: this loop asks it next.
    if (!FReadyToAsk || FAsking) return;
    FAsking = true;
    while (!FStartQuestions.empty()) {
        const std::function<void()> Question = std::move(FStartQuestions.front());
        FStartQuestions.pop_front();
        RunHandler(Question);
    }
    FAsking = false;
}

namespace {

// An axis box's value. Text that is no whole number is refused rather than
// read as the box's minimum, the smallest integer, which would flatten the line.
double AxisValue(const TNumberBox& Box, const char* What)
{
    const std::optional<std::int32_t> Value = Box.WholeNumber();
    if (!Value) {
        throw EChartError(std::string(What) + " '" + Box.text().trimmed().toStdString() +
                          "' is not a whole number");
    }
    return *Value;
}

}  // namespace

void T_Main::Button4Click()
{
    // All four are read before any is applied, so a refused box changes nothing.
    const TAxisSettings Settings{AxisValue(*FSpinEdit_Xmin, "X minimum"), AxisValue(*FSpinEdit_Xmax, "X maximum"),
                                 AxisValue(*FSpinEdit_Ymin, "Y minimum"), AxisValue(*FSpinEdit_Ymax, "Y maximum")};
    ApplyAxisRanges(*FChart1, Settings);
}

TWebUpdater* T_Main::NewUpdater()
{
    // Owned by the window, as every check's component is, until it closes.
    auto* WebUpdater1 = new TWebUpdater(this);
    WebUpdater1->ApplySettings(FUpdateSettings);
    WebUpdater1->UpdateType = httpUpdate;
    WebUpdater1->UpdateUpdate = wuuSilent;
    WebUpdater1->ShowDownloadProgress = true;
    return WebUpdater1;
}

void T_Main::Button_UpdateAppClick()
{
    if (!FUpdateSettings.PublicKey) {
        QMessageBox::information(this, windowTitle(), NoUpdateKeyText);
        return;
    }
    TWebUpdater* WebUpdater1 = NewUpdater();
    if (WebUpdater1->NewVersionAvailable()) OfferUpdate(*WebUpdater1);
}

void T_Main::StartUpdateCheck()
{
    // A slow or silent update server must not hold the window up: the check
    // at start-up runs while the window is shown and used, and asks only
    // once it knows of a newer build. A build without the maker's key
    // checks nothing and says nothing until the operator asks.
    if (!FUpdateSettings.PublicKey) return;
    TWebUpdater* WebUpdater1 = NewUpdater();
    // The package manager updates a packaged program, from its own sources:
    // the web can offer nothing for it to install, so it is not asked.
    if (WebUpdater1->InstalledByPackageManager()) return;
    connect(WebUpdater1, &TWebUpdater::Checked, this, [this, WebUpdater1](bool NewVersion) {
        if (NewVersion) AskAtStart([this, WebUpdater1] { OfferUpdate(*WebUpdater1); });
    });
    WebUpdater1->CheckInBackground();
}

void T_Main::OfferUpdate(TWebUpdater& WebUpdater1)
{
    if (WebUpdater1.InstalledByPackageManager()) {
        // Replacing a packaged program behind the package manager's back
        // would leave the two disagreeing about what is installed.
        QMessageBox::information(this, windowTitle(),
                                 "New version is available\r\nHarrowmark was installed by the system's package "
                                 "manager: update it there (apt-get install --only-upgrade harrowmark).");
        return;
    }
    if (QMessageBox::information(this, windowTitle(), "New version is available\r\nDo you wish to update now?",
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
        WebUpdater1.DoUpdate();
    }
}

void T_Main::RingProgressBar1DblClick(Qt::KeyboardModifiers Modifiers)
{
    // A deliberate error, so the operator can see the error handler at work.
    if (Modifiers & Qt::ControlModifier) throw std::runtime_error("Error happened");
}

void T_Main::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    if (FCentred) return;
    FCentred = true;
    // After the first paint, so the questions appear over a window drawn.
    QTimer::singleShot(0, this, [this] {
        FReadyToAsk = true;
        AskStartQuestions();
    });
    if (const QScreen* Screen = screen()) {
        QRect Frame = frameGeometry();
        Frame.moveCenter(Screen->availableGeometry().center());
        move(Frame.topLeft());
    }
}

void T_Main::SetWindowCaption(const std::string& Text)
{
    setWindowTitle(QString::fromStdString(Text));
}

void T_Main::SetRibbonCaption(const std::string& Text)
{
    FToolBarPager1->SetCaption(QString::fromStdString(Text));
}

void T_Main::AppendLogMemo(const std::string& Line)
{
    FMemo1->appendPlainText(QString::fromStdString(Line));
}

void T_Main::AppendErrorMemo(const std::string& Line)
{
    FMemo2->appendPlainText(QString::fromStdString(Line));
}

void T_Main::AddGraphPoint(double Y)
{
    FChart1->AddPoint(Y);
}

void T_Main::AddGraphOutcome(double Y, bool Lost)
{
    FChart1->AddPoint(Y, Lost);
}

void T_Main::ShowWindowStatistics(const TWindowSummary& Summary)
{
    FLabel_Window->SetFullText(QString::fromStdString(WindowSummaryText(Summary, '\n')));
    FShownWindow = Summary;
    // A new host's empty window comes without a run of its own.
    if (Summary.Outcomes == 0) FShownRun = {};
    ShowQuality();
    ShowAlertState();
}

void T_Main::ShowRunStatistics(const TStatisticsSummary& Summary)
{
    FShownRun = Summary;
    ShowQuality();
}

void T_Main::ShowLostCounts(std::int32_t TimedOut, std::int32_t Refused)
{
    const bool Any = TimedOut > 0 || Refused > 0;
    FLabel_LostCounts->SetFullText(Any ? QString("Timed out %1, refused %2").arg(TimedOut).arg(Refused) : QString());
}

void T_Main::ShowQuality()
{
    // Five short lines, so the column beside the counters holds them at
    // the default size.
    const std::vector<std::string> P = QualityPieces(FShownWindow);
    const std::string Window = P.empty() ? "\n\n" : P[0] + ' ' + P[1] + '\n' + P[2] + ", " + P[4] + '\n' + P[3];
    FLabel_Quality->SetFullText(QString::fromStdString(Window + '\n' + RunBriefText(FShownRun, '\n')));
}

void T_Main::ShowAlert(const TAlertEvent& Event, const std::string& Host)
{
    DeliverAlert(Event, Host);
    ShowAlertState();
}

void T_Main::OfferDiagnosis(const std::string& Error)
{
    // Not modal: the tick that failed is still under way, and monitoring
    // goes on while the operator decides.
    auto* Offer = new QMessageBox(QMessageBox::Warning, windowTitle(),
                                  "Harrowmark cannot ping " + QString::fromStdString(HostText()) + ":\n" +
                                      QString::fromStdString(Error) +
                                      "\n\nThe diagnosis checks what a ping needs and says what to try.",
                                  QMessageBox::Close, this);
    Offer->setObjectName("Box_OfferDiagnosis");
    Offer->setAttribute(Qt::WA_DeleteOnClose);
    Offer->setModal(false);
    QPushButton* Diagnose = Offer->addButton("Diagnose ...", QMessageBox::AcceptRole);
    Diagnose->setObjectName("Button_Diagnose");
    connect(Diagnose, &QPushButton::clicked, this, [this, Error] { OpenDiagnosis(QString::fromStdString(Error)); });
    Offer->show();
}

void T_Main::OpenDiagnosis(const QString& Reason)
{
    if (!FDiagnosis) FDiagnosis = new TDiagnosisDialog(this);
    // ICMP to a probe target's host tells why its probes fail too.
    const std::string Host = ProbedHost(HostText());
    // The window offers no choice of IP version.
    FDiagnosis->Check({Host, TAddressFamily::Any, std::max(0, IntegerSetting(TIntegerSetting::TimeOut)),
                       IntegerSetting(TIntegerSetting::PacketSize)},
                      Reason.isEmpty() ? QString() : "Monitoring failed: " + Reason);
    FDiagnosis->show();
    FDiagnosis->raise();
}

void T_Main::DeliverAlert(const TAlertEvent& Event, const std::string& Host)
{
    const std::string Text = AlertText(Event, Host);
    if (Notify) Notify("Harrowmark", QString::fromStdString(Text));
    if (PlaySound && FCheckBox_AlertSound->isChecked()) PlaySound(AlertSoundId(Event), Text);
    if (const std::string Program = FAlertRules->Program(); !Program.empty() && !RunAlertCommand(Program, Event, Host))
        AppendErrorMemo("Alert command could not be started: " + Program);
}

void T_Main::TestAlert()
{
    TAlertEvent Test;
    Test.Change = TAlertChange::Test;
    DeliverAlert(Test, HostText());
    if (FTray->Icon().isSystemTrayAvailable())
        FTray->Icon().showMessage("Harrowmark", QString::fromStdString(AlertText(Test, HostText())));
}

void T_Main::ShowAlertState()
{
    const TAlertEngine& Alerts = FController->Alerts();
    const std::string Host = FNetIcmpClient1->Host().empty() ? HostText() : FNetIcmpClient1->Host();
    std::string Tip = "Harrowmark: " + Host + " " + AlertLevelName(Alerts.Level());
    for (const TAlertEvent& Held : Alerts.Held()) Tip += "\n" + AlertText(Held, Host);
    const TAlertLevel Before = FTray->Level();
    FTray->Show(Alerts.Level(), QString::fromStdString(Tip));
    if (Before != Alerts.Level() || FButton_AlertRules->toolTip().isEmpty()) FButton_AlertRules->setIcon(FTray->Icon().icon());
    FButton_AlertRules->setToolTip(FTray->ToolTip());
}

std::vector<TAlertRule> T_Main::AlertRules() const
{
    return FAlertRules->Rules();
}

void T_Main::SetLabel(TLabel Label, const std::string& Text)
{
    FValueLabels.at(Label)->SetFullText(QString::fromStdString(Text));
}

bool T_Main::CheckBoxChecked(TCheckBox Box) const
{
    return FCheckBoxes.at(Box)->isChecked();
}

std::int32_t T_Main::IntegerSetting(TIntegerSetting Setting) const
{
    return FSettings.at(Setting)->Value();
}

std::string T_Main::HostText() const
{
    return FEdit1->text().toStdString();
}

void T_Main::SetBusyIndicator(bool Enabled)
{
    FRingProgressBar1->setEnabled(Enabled);
}

}  // namespace harrowmark::app
