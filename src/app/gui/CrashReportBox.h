#pragma once
// The error reporter's dialogs: the box that shows an error and offers its
// crash report, and the one at start-up that offers the report a fatal
// signal left behind. Saving asks for a file name with the toolkit's own
// save dialog (object name "SaveCrashReport").
//
// User-interface thread only.

#include <QString>

#include <string>

class QWidget;

namespace harrowmark::app {

// Shows Message in a critical box (object name "CrashReportBox") with a
// "Save Report..." button that saves Report.
void ShowCrashReportBox(QWidget* Parent, const QString& Message, const std::string& Report);

// When a fatal signal left a report in Folder, offers it in a box (object
// name "FatalReportBox") and removes it once saved or discarded.
void OfferFatalReport(QWidget* Parent, const std::string& Folder);

}  // namespace harrowmark::app
