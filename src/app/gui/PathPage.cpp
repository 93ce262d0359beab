/*
 * Probes the path to a host in repeated rounds and shows each hop as a table row with its figures
 * and a small graph. The button calls Start, which launches Run on a worker thread; Run resolves
 * the host, probes, and queues a copy of each round's hops to the window's thread, where Show
 * fills the table and the callbacks follow. Widgets are touched on the window's thread alone. A
 * joinable FWorker is what counts as running, so both ways a run ends, Stop and ShowError, join
 * it.
 */
#include "app/gui/PathPage.h"

#include "app/core/HostFamily.h"
#include "app/core/PathTable.h"
#include "icmp/Icmp.h"
#include "platform/Platform.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace harrowmark::app {
namespace {

// The order is shared with the cells array in Show, the two column constants below and the address
// column, written as 1; change them together.
const QStringList Columns{"Hop", "Address", "Sent", "Loss %", "Last", "Min", "Mean", "Max", "Jitter", "Graph", "Note"};
constexpr int GraphColumn = 9;
constexpr int NoteColumn = 10;
constexpr int GraphWidth = 120;
constexpr int GraphHeight = 18;

// The hop's recent round trips as a line scaled to their highest, each lost
// probe a red stroke from the top edge.
QPixmap HopGraph(const std::deque<std::optional<std::int64_t>>& Recent)
{
    constexpr int Width = GraphWidth, Height = GraphHeight;
    QPixmap graph(Width, Height);
    graph.fill(Qt::transparent);
    // Starting at 1 keeps the division below from being by zero when every probe was lost or took
    // 0.
    std::int64_t highest = 1;
    for (const auto& us : Recent) highest = std::max(highest, us.value_or(0));
    QPainter painter(&graph);
    // Spaced for a full history, not for the rounds so far, so the graph grows from the left at a
    // constant scale and entry RecentRounds - 1 lands on x = 119.
    const double step = static_cast<double>(Width - 1) / static_cast<double>(icmp::TPathHop::RecentRounds - 1);
    QPolygonF line;
    for (std::size_t i = 0; i < Recent.size(); ++i) {
        const double x = static_cast<double>(i) * step;
        // A lost probe adds no point, so the line runs straight between the answers on either side
        // of its stroke.
        if (!Recent[i]) {
            painter.setPen(QPen(Qt::red, 1));
            painter.drawLine(QPointF(x, 0), QPointF(x, Height / 3.0));
            continue;
        }
        // With a height of 18, the highest time lands on y = 1, half of it on 9 and zero on 17.
        line << QPointF(x, Height - 1 - static_cast<double>(*Recent[i]) / static_cast<double>(highest) * (Height - 2));
    }
    // Set here because a lost probe in the loop leaves the red pen behind.
    painter.setPen(QPen(QColor(32, 96, 192), 1));
    painter.drawPolyline(line);
    return graph;
}

}  // namespace

TPathPage::TPathPage(QWidget* Parent)
    : QWidget(Parent), FButton(new QPushButton("Start")), FStatus(new QLabel), FGrid(new QTableWidget(0, static_cast<int>(Columns.size())))
{
    FButton->setObjectName("Button_Path");
    FStatus->setObjectName("Label_PathStatus");
    FGrid->setObjectName("Grid_Path");
    FGrid->setHorizontalHeaderLabels(Columns);
    FGrid->verticalHeader()->hide();
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The address takes the room the figures leave; the graph its own width.
    FGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    FGrid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    FGrid->horizontalHeader()->setSectionResizeMode(GraphColumn, QHeaderView::Fixed);
    FGrid->setColumnWidth(GraphColumn, GraphWidth + 8);
    FGrid->setIconSize(QSize(GraphWidth, GraphHeight));
    auto* bar = new QHBoxLayout;
    bar->addWidget(FButton);
    bar->addWidget(FStatus, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(FGrid);
    // The host is read at each click; with no HostOf set, a click while idle does nothing.
    connect(FButton, &QPushButton::clicked, this, [this] {
        if (Running()) Stop();
        else if (HostOf) Start(HostOf());
    });
}

TPathPage::~TPathPage()
{
    // The worker uses FNames and posts to this object, so it has to end before the members go.
    Stop();
}

void TPathPage::Start(const std::string& Host)
{
    Stop();
    FGrid->setRowCount(0);
    FStatus->setText(QString::fromStdString("Path to " + Host));
    FButton->setText("Stop");
    FWorker = std::jthread([this, Host](std::stop_token Token) { Run(Token, Host); });
}

// Returns at once when nothing runs. Otherwise the join blocks the window's thread, which cannot
// deadlock because Run queues its calls and does not wait for them.
void TPathPage::Stop()
{
    if (!FWorker.joinable()) return;
    FWorker.request_stop();
    FWorker.join();
    FButton->setText("Start");
}

void TPathPage::Run(std::stop_token Stop, std::string Host)
{
    platform::TSocketLayer& sockets = platform::SystemSocketLayer();
    icmp::TPathProber prober(sockets);
    try {
        // Done on the worker, so a slow name lookup does not freeze the window, and inside the
        // try, so a failure reaches ShowError.
        const TPingTarget target = ResolvePingTarget(sockets, Host, TAddressFamily::Any);
        prober.SetHost(target.Address, target.Version);
        prober.SetTimeout(RoundTimeoutMs);
        for (int round = 1; !Stop.stop_requested(); ++round) {
            const std::optional<icmp::TRouteChange> change = prober.Round();
            // Hops without an address have no name to look up.
            for (const icmp::TPathHop& hop : prober.Hops()) {
                if (!hop.Address.empty()) FNames.Request(hop.Address);
            }
            QMetaObject::invokeMethod(
                this, [this, hops = prober.Hops(), round, change, Host] {
                    Show(hops, round);
                    if (change && OnRouteChange) OnRouteChange(Host, *change);
                    if (OnRound) OnRound(Host, change.has_value());
                },
                Qt::QueuedConnection);
            // Waits in slices of 50 ms, 20 of them for the full interval, so a stop request is
            // noticed within about one slice.
            for (std::int32_t waited = 0; waited < RoundIntervalMs && !Stop.stop_requested(); waited += 50) {
                platform::SystemClock().Sleep(50);
            }
        }
    } catch (const std::exception& Error) {
        QMetaObject::invokeMethod(
            this, [this, text = std::string(Error.what())] { ShowError(text); },
            Qt::QueuedConnection);
    }
}

void TPathPage::Show(const std::vector<icmp::TPathHop>& Hops, int Round)
{
    std::vector<icmp::THopStatistics> figures;
    for (const icmp::TPathHop& hop : Hops) figures.push_back(hop.Statistics);
    // Judged over the whole path at once, hence the separate list of figures.
    const std::vector<bool> limited = icmp::RateLimitedHops(figures);
    const TNameOf nameOf = [this](const std::string& Address) { return FNames.Name(Address); };
    FGrid->setRowCount(static_cast<int>(Hops.size()));
    for (std::size_t i = 0; i < Hops.size(); ++i) {
        const icmp::THopStatistics& s = Hops[i].Statistics;
        const bool answered = s.Received() > 0;
        // A hop that never answered has no times, so it shows "-" rather than a misleading figure.
        const auto time = [answered](std::int64_t Us) { return answered ? MillisecondsText(Us) : std::string("-"); };
        const std::string cells[] = {std::to_string(i + 1), HopAddressText(Hops[i], nameOf), std::to_string(s.Sent()),
                                     QString::number(s.LossPercent(), 'f', 1).toStdString(), time(s.LastUs()),
                                     time(s.MinUs()), time(s.MeanUs()), time(s.MaxUs()), time(s.JitterUs()),
                                     "", limited[i] ? "rate-limited" : ""};
        for (int column = 0; column < static_cast<int>(Columns.size()); ++column) {
            auto* item = new QTableWidgetItem(QString::fromStdString(cells[column]));
            if (column == GraphColumn) item->setData(Qt::DecorationRole, HopGraph(Hops[i].Recent));
            else if (column != 1 && column != NoteColumn) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table owns the item and deletes the one it replaces, so refilling each round
            // leaks nothing.
            FGrid->setItem(static_cast<int>(i), column, item);
        }
    }
    // Keeps the text before the first comma and adds the round anew: "Path to host, round 3"
    // becomes "Path to host, round 4".
    FStatus->setText(FStatus->text().section(',', 0, 0) + QString(", round %1").arg(Round));
}

void TPathPage::ShowError(const std::string& Text)
{
    FStatus->setText(QString::fromStdString(Text));
    if (FWorker.joinable()) {
        FWorker.join();  // the worker ended after posting this
        FButton->setText("Start");
    }
}

}  // namespace harrowmark::app
