#pragma once
// The "Path" page: the path to a host hop by hop, as harrowmark-term --path
// shows it, in a table of its own: hop, address (with its reverse name once
// known), sent, loss %, last, min, mean, max, jitter, a small graph of the
// last rounds' times (lost probes as red strokes), and a note for a hop that
// only declines some answers ("rate-limited").
//
// Rounds run on a worker thread of the page, one a second, over the path
// prober's own socket, so the echo exchanges on the window's thread keep
// their timing; each round's figures come to the window's thread as a copy.
// Reverse names are looked up on the name worker's thread. Stop (and the
// destructor) waits for the round under way, at most the round's timeout.

#include "icmp/Icmp.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace harrowmark::app {

class TPathPage final : public QWidget {
    Q_OBJECT
public:
    explicit TPathPage(QWidget* Parent = nullptr);
    ~TPathPage() override;

    // The host the Start button probes (the window's host field).
    std::function<std::string()> HostOf;
    // Each route change of the host probed, on the window's thread.
    std::function<void(const std::string& Host, const icmp::TRouteChange& Change)> OnRouteChange;
    // Called after each round, Changed when the route changed in it.
    std::function<void(const std::string& Host, bool Changed)> OnRound;

    // Starts probing Host, stopping a run under way first; the worker thread
    // belongs to the calling thread's network namespace.
    void Start(const std::string& Host);
    void Stop();
    bool Running() const noexcept { return FWorker.joinable(); }

    static constexpr std::int32_t RoundTimeoutMs = 1000;
    static constexpr std::int32_t RoundIntervalMs = 1000;

private:
    QPushButton* FButton;
    QLabel* FStatus;
    QTableWidget* FGrid;
    icmp::TReverseNames FNames;
    std::jthread FWorker;

    void Run(std::stop_token Stop, std::string Host);
    void Show(const std::vector<icmp::TPathHop>& Hops, int Round);
    void ShowError(const std::string& Text);
};

}  // namespace harrowmark::app
