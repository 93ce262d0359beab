#include "app/runtime/QtAntiFreeze.h"

#include <QCoreApplication>

namespace harrowmark::app {

TQtAntiFreeze::TQtAntiFreeze()
{
    FAntiFreeze.ProcessMessages = [](bool) {
        // Qt offers no "one message only"; with the default of processing
        // everything pending the difference never shows.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    };
}

}  // namespace harrowmark::app
