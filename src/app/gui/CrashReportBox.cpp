#include "app/gui/CrashReportBox.h"

#include "app/crash/FatalSignalReport.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <fstream>

namespace harrowmark::app {

namespace {

// Asks where to save Report and saves it; false when the operator cancelled
// or the file could not be written (which is then said).
bool SaveReportAs(QWidget* Parent, const std::string& Report)
{
    QFileDialog Dialog(Parent, "Save Crash Report", "harrowmark-crash-report.txt", "Text files (*.txt)");
    Dialog.setObjectName("SaveCrashReport");
    Dialog.setAcceptMode(QFileDialog::AcceptSave);
    Dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) return false;
    const QString Path = Dialog.selectedFiles().first();
    std::ofstream File(Path.toStdString(), std::ios::binary | std::ios::trunc);
    File << Report;
    File.close();
    if (!File) {
        QMessageBox::warning(Parent, QApplication::applicationName(),
                             "The crash report could not be saved to " + Path + ".");
        return false;
    }
    return true;
}

// Shows Box with a "Save Report..." button; true when the report was saved.
bool ExecWithSave(QMessageBox& Box, const std::string& Report, QMessageBox::StandardButton Other)
{
    QPushButton* Save = Box.addButton("Save Report...", QMessageBox::AcceptRole);
    Box.addButton(Other);
    Box.setDefaultButton(Save);
    Box.exec();
    return Box.clickedButton() == Save && SaveReportAs(Box.parentWidget(), Report);
}

}  // namespace

void ShowCrashReportBox(QWidget* Parent, const QString& Message, const std::string& Report)
{
    QMessageBox Box(QMessageBox::Critical, QApplication::applicationName(), Message, QMessageBox::NoButton, Parent);
    Box.setObjectName("CrashReportBox");
    Box.setInformativeText("A crash report with the details can be saved for the maker.");
    ExecWithSave(Box, Report, QMessageBox::Close);
}

void OfferFatalReport(QWidget* Parent, const std::string& Folder)
{
    const std::optional<std::string> Report = PendingFatalReport(Folder);
    if (!Report) return;
    QMessageBox Box(QMessageBox::Warning, QApplication::applicationName(),
                    "Harrowmark ended unexpectedly the last time it ran.", QMessageBox::NoButton, Parent);
    Box.setObjectName("FatalReportBox");
    Box.setInformativeText("A crash report was kept. Save it for the maker?");
    const bool Saved = ExecWithSave(Box, *Report, QMessageBox::Discard);
    // A save that was cancelled or failed keeps the report for the next start.
    if (Saved || Box.clickedButton() != Box.defaultButton()) RemovePendingFatalReport(Folder);
}

}  // namespace harrowmark::app
