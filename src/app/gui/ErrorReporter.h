#pragma once
// The application-wide error handler: every error that escapes a window event
// handler or the window's creation ends up here and is shown to the operator,
// who can save its crash report (version, time, system, the error and the
// stack where it was thrown). Handlers run their body through RunHandler;
// THarrowmarkApplication catches what still slips through an event so that it
// never unwinds through the toolkit.
//
// Thread safety: user-interface thread only.

#include <QApplication>

#include <functional>
#include <string>

namespace harrowmark::app {

using TErrorSink = std::function<void(const std::string& Message)>;

// Replaces the handler (the default shows the error in a box with the
// application name as caption and offers LastCrashReport) and returns the
// previous one. Tests install a recorder.
TErrorSink SetErrorSink(TErrorSink Sink);

// Hands a message to the handler; never throws.
void ReportError(const std::string& Message) noexcept;

// Hands the error in flight to the handler; call only inside a catch block.
void ReportCurrentError() noexcept;

// The crash report of the error last handed to the handler; empty before.
const std::string& LastCrashReport();

// Runs an event handler; an error leaving it goes to the handler.
template <typename THandler>
void RunHandler(THandler&& Handler) noexcept
{
    try {
        Handler();
    } catch (...) {
        ReportCurrentError();
    }
}

class THarrowmarkApplication final : public QApplication {
public:
    THarrowmarkApplication(int& argc, char** argv);
    bool notify(QObject* Receiver, QEvent* Event) override;
};

}  // namespace harrowmark::app
