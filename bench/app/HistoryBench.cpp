// The history page over a log table of 1,000,000 rows (11.6 days at one ping
// a second): the time from Show to the first graph drawn on screen, and to
// the whole range read and drawn. And one update of the running statistics
// at a window of 10,000 outcomes. The full-range picture is saved beside the
// build's test artifacts. And the evidence pack of one day.

#include "app/core/WindowStatistics.h"
#include "app/evidence/EvidencePack.h"
#include "app/gui/HistoryPage.h"
#include "app/history/HistoryTable.h"
#include "app/history/HostLog.h"

#include "BenchApplication.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace harrowmark::app {
namespace {

constexpr std::size_t TableRows = 1'000'000;

// The folder with the filled table, made once per run and removed at exit.
const std::string& TableFolder()
{
    static const struct TFolder {
        std::string Path;
        TFolder()
            : Path((std::filesystem::temp_directory_path() / ("harrowmark-history-bench-" + std::to_string(::getpid())))
                       .string() +
                   "/")
        {
            std::filesystem::create_directories(Path);
            testing::THistoryTable(Path).Create(TableRows, testing::GeneratedRow);
        }
        ~TFolder() { std::filesystem::remove_all(Path); }
    } Folder;
    return Folder.Path;
}

// Time from Show to the first graph (Full: the whole range) painted.
void HistoryOpen(benchmark::State& State, bool Full)
{
    BenchApplication();
    const std::string& Folder = TableFolder();
    for (auto _ : State) {
        THistoryPage Page;
        Page.resize(1016, 480);
        Page.SetFolder(Folder);
        Page.findChild<QLineEdit*>("Edit_HistoryHost")->setText("a.example");
        const QDateTime Day(QDate(2026, 12, 14), QTime(0, 0));
        Page.findChild<QDateTimeEdit*>("Edit_HistoryFrom")->setDateTime(Day);
        Page.findChild<QDateTimeEdit*>("Edit_HistoryTo")->setDateTime(Day.addDays(12));
        Page.show();
        bool Drawn = false;
        QObject::connect(&Page, Full ? &THistoryPage::Finished : &THistoryPage::FirstDrawn, [&] { Drawn = true; });
        QElapsedTimer Clock;
        Clock.start();
        Page.Show();
        while (!Drawn) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const QPixmap Picture = Page.grab();  // paints the chart
        State.SetIterationTime(static_cast<double>(Clock.nsecsElapsed()) / 1e9);
        State.counters["Outcomes"] = static_cast<double>(Page.PointCount());
        if (Full && QDir().mkpath(HARROWMARK_ARTIFACTS)) {
            Picture.save(QString(HARROWMARK_ARTIFACTS) + "/history-view-1000000-rows.png");
        }
    }
}

BENCHMARK_CAPTURE(HistoryOpen, FirstGraphDrawn, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(HistoryOpen, WholeRangeDrawn, true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// One more outcome into a full window and its new summary, as each reply costs.
void StatisticsUpdate(benchmark::State& State)
{
    TWindowStatistics Window(static_cast<std::size_t>(State.range(0)));
    for (std::int64_t I = 0; I < State.range(0); ++I) Window.Add({I % 50 != 49, 20 + static_cast<double>(I * 7 % 100) / 10});
    std::int64_t I = 0;
    for (auto _ : State) {
        Window.Add({++I % 50 != 49, 20 + static_cast<double>(I * 7 % 100) / 10});
        benchmark::DoNotOptimize(Window.Summary());
    }
}

// The evidence pack of the table's first day: its rows read out of the
// whole table (no index on time: every row is looked at), the outages found,
// and the four files written.
void EvidencePackOfADay(benchmark::State& State)
{
    BenchApplication();
    const std::string& Folder = TableFolder();
    const std::string Pack = Folder + "pack";
    const double Day = testing::DayStart();
    for (auto _ : State) {
        THostLog Log = ReadHostLog(Folder, {"a.example", Day, Day + MsPerDay});
        TEvidence Evidence{"a.example", Log.Address, "bench", Day, Day + MsPerDay, std::move(Log.Points),
                           std::move(Log.Outages)};
        WriteEvidencePack(Pack, Evidence);
        State.counters["Outcomes"] = static_cast<double>(Evidence.Points.size());
    }
}

BENCHMARK(EvidencePackOfADay)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK(StatisticsUpdate)->Arg(100)->Arg(10'000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace harrowmark::app
