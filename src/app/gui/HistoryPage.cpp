#include "app/gui/HistoryPage.h"

#include "app/evidence/EvidencePack.h"
#include "app/history/HistoryTime.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QSysInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace harrowmark::app {

namespace {

// The Julian day of 0001-01-01, day 1 of the table's day numbers.
constexpr qint64 JulianDayOfDayOne = 1721426;

double StampOf(const QDateTime& When)
{
    const auto Day = static_cast<std::int32_t>(When.date().toJulianDay() - JulianDayOfDayOne + 1);
    return HistoryStamp(Day, When.time().msecsSinceStartOfDay());
}

// Where a table stamp lies on the time axis, read as a local date and time.
qint64 AxisTimeOf(double Stamp)
{
    const auto Day = static_cast<qint64>(Stamp / MsPerDay);
    const auto Ms = static_cast<int>(Stamp - static_cast<double>(Day) * MsPerDay);
    return QDateTime(QDate::fromJulianDay(Day - 1 + JulianDayOfDayOne), QTime::fromMSecsSinceStartOfDay(Ms))
        .toMSecsSinceEpoch();
}

template <typename TWidget>
TWidget* Named(const char* Name, TWidget* Widget)
{
    Widget->setObjectName(Name);
    return Widget;
}

}  // namespace

THistoryPage::THistoryPage(QWidget* Parent)
    : QWidget(Parent), FFolder(QCoreApplication::applicationDirPath().toStdString() + "/"),
      FSliceTimer(new QTimer(this)), FHost(Named("Edit_HistoryHost", new QLineEdit)),
      FFrom(Named("Edit_HistoryFrom", new QDateTimeEdit(QDateTime::currentDateTime().addDays(-1)))),
      FTo(Named("Edit_HistoryTo", new QDateTimeEdit(QDateTime::currentDateTime()))),
      FStatus(Named("Label_HistoryStatus", new QLabel)), FStatistics(Named("Label_HistoryStatistics", new QLabel)),
      FSpanStatistics(Named("Label_HistorySpanStatistics", new QLabel)),
      FOutageList(Named("List_HistoryOutages", new QListWidget)),
      FChart(Named("Chart_History", new QChartView)), FLine(new QLineSeries), FLossMarks(new QScatterSeries),
      FTimeAxis(new QDateTimeAxis), FRoundTripAxis(new QValueAxis)
{
    auto* Bar = new QHBoxLayout;
    Bar->addWidget(new QLabel("Host : "));
    Bar->addWidget(FHost, 1);
    for (QDateTimeEdit* Edit : {FFrom, FTo}) Edit->setDisplayFormat("yyyy-MM-dd HH:mm:ss");
    Bar->addWidget(new QLabel("From : "));
    Bar->addWidget(FFrom);
    Bar->addWidget(new QLabel("To : "));
    Bar->addWidget(FTo);
    auto* ShowButton = Named("Button_HistoryShow", new QPushButton("Show"));
    Bar->addWidget(ShowButton);
    auto* EvidenceButton = Named("Button_HistoryEvidence", new QPushButton("Evidence ..."));
    Bar->addWidget(EvidenceButton);
    connect(EvidenceButton, &QPushButton::clicked, this, [this] {
        const QString Folder = QFileDialog::getExistingDirectory(this, "Folder for the evidence pack");
        if (!Folder.isEmpty()) WriteEvidence(Folder.toStdString());
    });
    Bar->addWidget(FStatus, 1);
    connect(ShowButton, &QPushButton::clicked, this, [this] { Show(); });
    connect(FTo, &QDateTimeEdit::dateTimeChanged, this, [this] { FToSet = true; });
    connect(FHost, &QLineEdit::textEdited, this, [this] { FHostSet = true; });

    FLine->setPen(QPen(Qt::red, 1));
    FLossMarks->setObjectName("HistoryLossMarks");
    FLossMarks->setColor(QColor(0, 70, 200));
    FLossMarks->setBorderColor(QColor(0, 70, 200));
    FLossMarks->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    FLossMarks->setMarkerSize(6);
    auto* Chart = new QChart;
    Chart->legend()->hide();
    Chart->setAnimationOptions(QChart::NoAnimation);
    FTimeAxis->setFormat("HH:mm:ss");
    FRoundTripAxis->setLabelFormat("%g");
    Chart->addAxis(FTimeAxis, Qt::AlignBottom);
    Chart->addAxis(FRoundTripAxis, Qt::AlignLeft);
    for (QXYSeries* Series : std::initializer_list<QXYSeries*>{FLine, FLossMarks}) {
        Chart->addSeries(Series);
        Series->attachAxis(FTimeAxis);
        Series->attachAxis(FRoundTripAxis);
    }
    FBrokenLine = new TBrokenLine(*Chart, *FLine);
    FChart->setChart(Chart);

    auto* Layout = new QVBoxLayout(this);
    Layout->addLayout(Bar);
    Layout->addWidget(FChart, 1);
    Layout->addWidget(FStatistics);
    Layout->addWidget(FSpanStatistics);
    FOutageList->setMaximumHeight(6 * FOutageList->fontMetrics().height() + 8);
    Layout->addWidget(FOutageList);
    connect(FOutageList, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* Item) { ShowOutage(static_cast<std::size_t>(FOutageList->row(Item))); });
    connect(FOutageList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* Item) { ShowOutage(static_cast<std::size_t>(FOutageList->row(Item))); });
    connect(FSliceTimer, &QTimer::timeout, this, [this] { ReadSlice(); });
}

THistoryPage::~THistoryPage() = default;

void THistoryPage::SetFolder(const std::string& Folder)
{
    if (Folder == FFolder) return;
    FSliceTimer->stop();
    FReader.reset();
    FFolder = Folder;
}

void THistoryPage::SetMonitoredHost(const std::string& Host)
{
    if (!FHostSet) FHost->setText(QString::fromStdString(Host));
}

void THistoryPage::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    if (!FToSet) SetTo(QDateTime::currentDateTime());
}

void THistoryPage::SetTo(const QDateTime& When)
{
    const QSignalBlocker Quiet(FTo);
    FTo->setDateTime(When);
}

void THistoryPage::Show()
{
    // The box shows whole seconds; the reading goes up to this very moment,
    // so the outcome logged a moment ago is in it.
    const QDateTime Now = QDateTime::currentDateTime();
    if (!FToSet) SetTo(Now);
    const QDateTime To = FToSet ? FTo->dateTime() : Now;
    FSliceTimer->stop();
    FReader.reset();
    FStamps.clear();
    FOutcomes.clear();
    FPoints = TGraphPoints();
    FSlowest = 0;
    FFinder = TOutageFinder();
    FGaps.clear();
    FAddress.clear();
    FOutages.clear();
    FOutageList->clear();
    FFirstDrawn = false;
    FStatistics->clear();
    FSpanStatistics->clear();
    FShownHost = FHost->text().trimmed().toStdString();
    FShownFrom = StampOf(FFrom->dateTime());
    FShownTo = StampOf(To);
    try {
        FReader = std::make_unique<THistoryReader>(FFolder, "harrowmark", THistoryQuery{FShownHost, FShownFrom, FShownTo});
    } catch (const std::exception& Error) {
        ShowError(Error.what());
        return;
    }
    FStatus->setText("Reading ...");
    FSliceTimer->start(0);
}

void THistoryPage::ShowError(const std::string& Text)
{
    FReader.reset();
    FStatus->setText(QString::fromStdString(Text));
    Redraw();
    emit Finished();
}

void THistoryPage::ReadSlice()
{
    bool More = true;
    QElapsedTimer Slice;
    Slice.start();
    try {
        while (More && !Slice.hasExpired(SliceMs)) {
            FSlice.clear();
            More = FReader->ReadSlice(StepRows, FSlice);
            Take(FSlice);
        }
    } catch (const std::exception& Error) {
        FSliceTimer->stop();
        ShowError(Error.what());
        return;
    }
    FStatus->setText(QString("%1 rows read, %2 outcomes%3")
                         .arg(FReader->RowsRead())
                         .arg(FOutcomes.size())
                         .arg(More ? " ..." : ""));
    if (!FFirstDrawn || !More || FSinceRedraw.hasExpired(RedrawMs)) {
        Redraw();
        FSinceRedraw.start();
    }
    if (!FFirstDrawn) {
        FFirstDrawn = true;
        emit FirstDrawn();
    }
    if (More) return;
    FSliceTimer->stop();
    FAddress = FReader->Address();
    FReader.reset();
    FStatistics->setText(QString::fromStdString(WindowSummaryText(TWindowStatistics::Summarize(FOutcomes))));
    emit Finished();
}

void THistoryPage::Take(const std::vector<THistoryPoint>& Points)
{
    for (const THistoryPoint& Point : Points) {
        FStamps.push_back(Point.Stamp);
        FOutcomes.push_back(Point.Outcome);
        FPoints.Append(Point.Outcome.RoundTripMs, !Point.Outcome.Received);
        FFinder.Add(Point);
        if (FStamps.size() > 1 && Point.Stamp - FStamps[FStamps.size() - 2] > TOutageRules{}.GapMs) {
            FGaps.push_back(FStamps.size() - 1);
        }
        if (Point.Outcome.Received) FSlowest = std::max(FSlowest, Point.Outcome.RoundTripMs);
    }
}

void THistoryPage::Redraw()
{
    ListOutages();
    DrawSpan({0, FPoints.Count()});
    if (!FStamps.empty()) {
        // Over more than a day the time of day alone would name several days.
        FTimeAxis->setFormat(FStamps.back() - FStamps.front() > MsPerDay ? "MM-dd HH:mm" : "HH:mm:ss");
        FTimeAxis->setRange(QDateTime::fromMSecsSinceEpoch(AxisTimeOf(FStamps.front())),
                            QDateTime::fromMSecsSinceEpoch(AxisTimeOf(FStamps.back()) + 1000));
    }
}

void THistoryPage::DrawSpan(const TIndexSpan& Span)
{
    const double Top = std::max(1.0, FSlowest * 1.1);
    QList<QPointF> Line, Marks;
    std::vector<bool> Breaks;
    std::size_t Previous = 0;
    for (const TGraphPoint& P : FPoints.Select(Span, DrawBudget)) {
        const auto X = static_cast<std::size_t>(P.X);
        Line.append({static_cast<double>(AxisTimeOf(FStamps[X])), P.Y});
        // A gap in the log breaks the line as a loss does, but without a mark.
        const auto Gap = std::upper_bound(FGaps.begin(), FGaps.end(), Previous);
        const bool Gapped = Line.size() > 1 && Gap != FGaps.end() && *Gap <= X;
        Breaks.push_back(P.BreakBefore || Gapped);
        Previous = X;
    }
    for (const TGraphMark& M : FPoints.SelectMarks(Span, DrawBudget, Top)) {
        if (M.Kind == TGraphMarkKind::Lost) {
            Marks.append({static_cast<double>(AxisTimeOf(FStamps[static_cast<std::size_t>(M.X)])), Top});
        }
    }
    FBrokenLine->Replace(Line, std::move(Breaks));
    FLossMarks->replace(Marks);
    FRoundTripAxis->setRange(0, Top);
}

void THistoryPage::ListOutages()
{
    FOutages = FFinder.Finished();
    // Ended outages stay as they are: only the last line may change.
    while (FOutageList->count() > 0 && static_cast<std::size_t>(FOutageList->count()) >= FOutages.size()) {
        delete FOutageList->takeItem(FOutageList->count() - 1);
    }
    for (auto I = static_cast<std::size_t>(FOutageList->count()); I < FOutages.size(); ++I) {
        const TOutage& O = FOutages[I];
        const QString Worst = O.WorstRoundTripMs > 0 ? QString("%1 ms").arg(O.WorstRoundTripMs) : QString("-");
        FOutageList->addItem(QString("%1  to  %2   %3   %4 lost   worst %5")
                                 .arg(QString::fromStdString(HistoryTimeText(O.Start)),
                                      QString::fromStdString(HistoryTimeText(O.End)),
                                      QString::fromStdString(DurationText(O.DurationMs())))
                                 .arg(O.Lost)
                                 .arg(Worst));
    }
}

void THistoryPage::ShowOutage(std::size_t Index)
{
    if (Index >= FOutages.size()) return;
    const TOutage& O = FOutages[Index];
    const double Margin = std::max(O.DurationMs(), 60000.0);
    // The points of that stretch alone, so it is drawn probe by probe.
    const auto At = [this](double Stamp) {
        return static_cast<std::size_t>(std::lower_bound(FStamps.begin(), FStamps.end(), Stamp) - FStamps.begin());
    };
    const TIndexSpan Span{At(O.Start - Margin), At(O.End + Margin + 1)};
    DrawSpan(Span);
    const std::vector<TOutcomeSample> Shown(FOutcomes.begin() + static_cast<std::ptrdiff_t>(Span.First),
                                            FOutcomes.begin() + static_cast<std::ptrdiff_t>(Span.Last));
    FSpanStatistics->setText(QString::fromStdString("shown " + HistoryTimeText(O.Start - Margin) + " to " +
                                                    HistoryTimeText(O.End + Margin) + ": " +
                                                    WindowSummaryText(TWindowStatistics::Summarize(Shown))));
    FTimeAxis->setFormat("HH:mm:ss");
    FTimeAxis->setRange(QDateTime::fromMSecsSinceEpoch(AxisTimeOf(O.Start - Margin)),
                        QDateTime::fromMSecsSinceEpoch(AxisTimeOf(O.End + Margin)));
}

void THistoryPage::WriteEvidence(const std::string& Folder)
{
    if (Reading()) {
        FStatus->setText("Wait until the reading ends, then write the evidence");
        return;
    }
    if (FStamps.empty()) {
        FStatus->setText("No rows to write: Show a range with some first");
        return;
    }
    TEvidence Evidence{FShownHost, FAddress, QSysInfo::machineHostName().toStdString(), FShownFrom, FShownTo, {}, FOutages};
    Evidence.Points.reserve(FStamps.size());
    for (std::size_t I = 0; I < FStamps.size(); ++I) Evidence.Points.push_back({FStamps[I], FOutcomes[I]});
    try {
        WriteEvidencePack(Folder, Evidence);
    } catch (const std::exception& Error) {
        FStatus->setText(QString::fromStdString(Error.what()));
        return;
    }
    FStatus->setText(QString("Evidence of %1 outcomes written to %2").arg(FStamps.size()).arg(QString::fromStdString(Folder)));
}

}  // namespace harrowmark::app
