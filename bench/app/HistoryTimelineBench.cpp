// The History timeline over a year at one probe a second (31,536,000
// outcomes, filled into the page's compact store and summary directly, not
// read from a table): one paint of the timeline (1016 x 480) showing the
// year, a week, a day, an hour and a minute; a pan step (the view moved by a
// tenth, then painted) at year and hour zoom; the exact figures of the
// whole year; and the memory the year takes, against the 24 bytes an
// outcome the page kept before (a stamp and a sample per outcome), for
// three kinds of link. Run with --benchmark_repetitions for min/median/max.
//
// HistoryYearTable (only when HARROWMARK_BENCH_YEAR_DIR names a folder: the
// table is about 3 GB and takes minutes to make, once; it is kept there):
// the History page over a log table of a year at one probe a second (the
// eight-column row takes 127 bytes, so the data file's 4,000,000,000-byte
// limit ends the filling at 31.25 million rows, 361 days), from
// Show to the first picture, to the whole year read, the page's bytes and
// the process's peak resident memory, a paint of the year and a pan step.

#include "app/gui/HistoryPage.h"
#include "app/gui/HistoryTimeline.h"
#include "app/history/HistoryTable.h"
#include "app/history/HistoryReader.h"
#include "app/history/RangeStatistics.h"

#include "BenchApplication.h"

#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <sys/resource.h>

namespace harrowmark::app {
namespace {

constexpr std::size_t YearOutcomes = 365ull * 86400;
constexpr double AnchorBytes = sizeof(double) + sizeof(TOutcomeSample);  // the former stamps and samples

struct TYear {
    TOutcomeStore Store;
    TOutcomeSummary Summary;
    std::vector<std::size_t> Gaps;
    double Start = HistoryStamp(739617, 0);  // 2026-01-01
};

// Kind 0: a quiet LAN (0 to 2 ms), 1: a broadband line (15 to 45 ms, 1 % lost),
// 2: a jittery mobile link (30 to 900 ms, 5 % lost, bursts).
const TYear& Year(int Kind)
{
    static std::unique_ptr<TYear> Years[3];
    if (Years[Kind]) return *Years[Kind];
    Years[Kind] = std::make_unique<TYear>();
    TYear& Y = *Years[Kind];
    std::mt19937 Random(static_cast<unsigned>(Kind + 1));
    std::lognormal_distribution<double> Mobile(4.5, 0.7);
    for (std::size_t I = 0; I < YearOutcomes; ++I) {
        const unsigned Pick = Random() % 1000;
        double Ms = Kind == 0 ? Random() % 3 : (Kind == 1 ? 15 + Random() % 31 : std::min(900.0, 30 + Mobile(Random)));
        const bool Lost = Kind == 1 ? Pick < 10 : (Kind == 2 ? Pick < 50 : false);
        Y.Store.Append(Y.Start + static_cast<double>(I) * 1000 + Random() % 3, {!Lost, std::round(Ms)});
        Y.Summary.Append({!Lost, std::round(Ms)});
    }
    return Y;
}

THistoryTimeline& Timeline()
{
    BenchApplication();
    static THistoryTimeline View;
    static bool Made = false;
    if (!Made) {
        const TYear& Y = Year(1);
        View.resize(1016, 480);
        View.SetLog(Y.Store, Y.Summary, Y.Gaps, 60000);
        View.SetBounds(Y.Start, Y.Start + YearOutcomes * 1000.0);
        Made = true;
    }
    return View;
}

void Paint(THistoryTimeline& View)
{
    static QImage Image(View.size(), QImage::Format_RGB32);
    QPainter Painter(&Image);
    View.render(&Painter);
}

// Span: seconds in view, from the middle of the year.
void TimelinePaint(benchmark::State& State)
{
    THistoryTimeline& View = Timeline();
    const double Middle = Year(1).Start + YearOutcomes * 500.0, Span = static_cast<double>(State.range(0)) * 1000;
    View.SetView(Middle - Span / 2, Middle + Span / 2);
    for (auto _ : State) Paint(View);
    State.counters["LastPaintMs"] = View.LastPaintMs();
}
BENCHMARK(TimelinePaint)->Arg(365 * 86400)->Arg(7 * 86400)->Arg(86400)->Arg(3600)->Arg(60)->Unit(benchmark::kMillisecond);

void TimelinePanStep(benchmark::State& State)
{
    THistoryTimeline& View = Timeline();
    const double Span = static_cast<double>(State.range(0)) * 1000, Start = Year(1).Start + 100 * 86400e3;
    View.SetView(Start, Start + Span);
    int Step = 0;
    for (auto _ : State) {
        const double From = Start + Span / 10 * (++Step % 50);
        View.SetView(From, From + Span);
        Paint(View);
    }
}
BENCHMARK(TimelinePanStep)->Arg(180 * 86400)->Arg(3600)->Unit(benchmark::kMillisecond);

void YearFigures(benchmark::State& State)
{
    const TYear& Y = Year(1);
    for (auto _ : State) benchmark::DoNotOptimize(SummarizeRange(Y.Store, 0, Y.Store.Count()));
}
BENCHMARK(YearFigures)->Unit(benchmark::kMillisecond)->Iterations(3);

void YearMemory(benchmark::State& State)
{
    const TYear& Y = Year(static_cast<int>(State.range(0)));
    for (auto _ : State) benchmark::DoNotOptimize(Y.Store.MemoryBytes());
    const double Bytes = static_cast<double>(Y.Store.MemoryBytes() + Y.Summary.MemoryBytes());
    State.counters["MB"] = Bytes / 1e6;
    State.counters["BytesPerOutcome"] = Bytes / YearOutcomes;
    State.counters["RatioToAnchor"] = Bytes / YearOutcomes / AnchorBytes;
}
BENCHMARK(YearMemory)->Arg(0)->Arg(1)->Arg(2)->Iterations(1);

void HistoryYearTable(benchmark::State& State)
{
    const char* Dir = std::getenv("HARROWMARK_BENCH_YEAR_DIR");
    if (!Dir) {
        State.SkipWithError("HARROWMARK_BENCH_YEAR_DIR is not set");
        return;
    }
    BenchApplication();
    const std::string Folder = std::string(Dir) + "/";
    const double Start = HistoryStamp(739617, 0);  // 2026-01-01
    if (!QFile::exists(QString::fromStdString(Folder + "made"))) {
        try {
            testing::THistoryTable(Folder).Create(YearOutcomes, [Start](std::size_t I) {
                const bool Lost = I % 100 == 99 || (I / 3600) % 1000 == 500;
                return testing::THistoryRow{Start + static_cast<double>(I) * 1000, "a.example",
                                            Lost ? "TimeOut" : "Echo", Lost ? 4000 : 15 + static_cast<std::int32_t>(I * 7 % 31)};
            });
        } catch (const std::exception& Full) {
            std::fprintf(stderr, "the table took what it could: %s\n", Full.what());
        }
        QFile(QString::fromStdString(Folder + "made")).open(QIODevice::WriteOnly);
    }
    for (auto _ : State) {
        THistoryPage Page;
        Page.resize(1016, 560);
        Page.SetFolder(Folder);
        Page.findChild<QLineEdit*>("Edit_HistoryHost")->setText("a.example");
        Page.findChild<QDateTimeEdit*>("Edit_HistoryFrom")->setDateTime(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
        Page.findChild<QDateTimeEdit*>("Edit_HistoryTo")->setDateTime(QDateTime(QDate(2027, 1, 1), QTime(0, 0)));
        Page.show();
        bool First = false, Done = false;
        QObject::connect(&Page, &THistoryPage::FirstDrawn, [&] { First = true; });
        QObject::connect(&Page, &THistoryPage::Finished, [&] { Done = true; });
        QElapsedTimer Clock;
        Clock.start();
        Page.Show();
        while (!First) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        (void)Page.Timeline().grab();
        const double FirstMs = static_cast<double>(Clock.nsecsElapsed()) / 1e6;
        while (!Done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        State.SetIterationTime(FirstMs / 1000);
        State.counters["FirstPictureMs"] = FirstMs;
        State.counters["WholeYearReadS"] = static_cast<double>(Clock.nsecsElapsed()) / 1e9;
        State.counters["Outcomes"] = static_cast<double>(Page.PointCount());
        State.counters["PageMB"] = static_cast<double>(Page.MemoryBytes()) / 1e6;
        (void)Page.Timeline().grab();
        State.counters["YearPaintMs"] = Page.Timeline().LastPaintMs();
        const double Span = Page.Timeline().ViewTo() - Page.Timeline().ViewFrom();
        Page.Timeline().SetView(Start + 100 * 86400e3, Start + 100 * 86400e3 + Span / 2);
        QElapsedTimer Step;
        Step.start();
        Page.Timeline().SetView(Start + 110 * 86400e3, Start + 110 * 86400e3 + Span / 2);
        (void)Page.Timeline().grab();
        State.counters["PanStepMs"] = static_cast<double>(Step.nsecsElapsed()) / 1e6;
        rusage Usage{};
        getrusage(RUSAGE_SELF, &Usage);
        State.counters["PeakRssMB"] = static_cast<double>(Usage.ru_maxrss) / 1024;
        QCoreApplication::processEvents();  // the view's figures
    }
}
BENCHMARK(HistoryYearTable)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace harrowmark::app
