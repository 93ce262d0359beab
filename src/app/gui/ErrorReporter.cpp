/*
 * Turns an error into a stored crash report and a message for the current sink, by default a
 * message box. ReportError takes the present stack, ReportCurrentError the one kept at the throw,
 * and both pass through Deliver. The application's notify sends exceptions that escape an event
 * down the same path.
 */
#include "app/gui/ErrorReporter.h"

#include "app/crash/CrashReport.h"
#include "app/crash/StackTrace.h"
#include "app/gui/CrashReportBox.h"

#include <cstdio>
#include <ctime>
#include <exception>

namespace harrowmark::app {

namespace {

std::string& LastReport()
{
    static std::string Report;
    return Report;
}

void ShowErrorBox(const std::string& Message)
{
    ShowCrashReportBox(QApplication::activeWindow(), QString::fromStdString(Message), LastReport());
}

TErrorSink& Sink()
{
    static TErrorSink Current = ShowErrorBox;
    return Current;
}

}  // namespace

TErrorSink SetErrorSink(TErrorSink NewSink)
{
    // The old sink is moved out before its place is overwritten. An empty NewSink restores the
    // default box.
    TErrorSink Previous = std::move(Sink());
    Sink() = NewSink ? std::move(NewSink) : TErrorSink(ShowErrorBox);
    return Previous;
}

const std::string& LastCrashReport()
{
    return LastReport();
}

namespace {

void Deliver(const std::string& Message, const TStackTrace& Trace) noexcept
{
    try {
        // Stored before the sink runs, because ShowErrorBox reads the report from LastReport.
        LastReport() = CrashReportText(Message, Trace.Text(), std::time(nullptr));
        Sink()(Message);
    } catch (...) {
        // The handler itself failed (out of memory, a broken box): the error
        // must not be lost, and must not unwind into the toolkit either.
        std::fprintf(stderr, "harrowmark: %s\n", Message.c_str());
    }
}

}  // namespace

void ReportError(const std::string& Message) noexcept
{
    Deliver(Message, TStackTrace::Capture());
}

void ReportCurrentError() noexcept
{
    try {
        // Rethrowing recovers the exception's type. It does not go through __cxa_throw, so
        // TraceOfLastThrow still gives the stack of the original throw.
        throw;
    } catch (const std::exception& Error) {
        Deliver(Error.what(), TraceOfLastThrow());
    } catch (...) {
        Deliver("Unknown error", TraceOfLastThrow());
    }
}

THarrowmarkApplication::THarrowmarkApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName("Harrowmark");
}

bool THarrowmarkApplication::notify(QObject* Receiver, QEvent* Event)
{
    try {
        return QApplication::notify(Receiver, Event);
    } catch (...) {
        ReportCurrentError();
        return true;
    }
}

}  // namespace harrowmark::app
