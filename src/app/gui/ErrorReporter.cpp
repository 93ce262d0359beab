#include "app/gui/ErrorReporter.h"

#include <QMessageBox>

#include <cstdio>
#include <exception>

namespace harrowmark::app {

namespace {

void ShowErrorBox(const std::string& Message)
{
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(),
                          QString::fromStdString(Message));
}

TErrorSink& Sink()
{
    static TErrorSink Current = ShowErrorBox;
    return Current;
}

}  // namespace

TErrorSink SetErrorSink(TErrorSink NewSink)
{
    TErrorSink Previous = std::move(Sink());
    Sink() = NewSink ? std::move(NewSink) : TErrorSink(ShowErrorBox);
    return Previous;
}

void ReportError(const std::string& Message) noexcept
{
    try {
        Sink()(Message);
    } catch (...) {
        // The handler itself failed (out of memory, a broken box): the error
        // must not be lost, and must not unwind into the toolkit either.
        std::fprintf(stderr, "harrowmark: %s\n", Message.c_str());
    }
}

void ReportCurrentError() noexcept
{
    try {
        throw;
    } catch (const std::exception& Error) {
        ReportError(Error.what());
    } catch (...) {
        ReportError("Unknown error");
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
