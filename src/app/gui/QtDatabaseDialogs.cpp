/*
 * Puts the log table's questions, messages and busy state on screen through Qt's modal message
 * boxes and override cursor.
 */
#include "app/gui/QtDatabaseDialogs.h"

#include <QApplication>
#include <QMessageBox>

namespace harrowmark::app {

namespace {

// Message texts end their lines with CR LF; a label breaks at LF alone.
QString BoxText(const std::string& Text)
{
    return QString::fromStdString(Text).replace("\r\n", "\n");
}

}  // namespace

bool TQtDatabaseDialogs::ConfirmYesNo(const std::string& Text)
{
    // Escape or closing the box counts as No, so only a click on Yes confirms.
    return QMessageBox::question(FWindow, QApplication::applicationName(), BoxText(Text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void TQtDatabaseDialogs::SetBusyCursor(bool Busy)
{
    // Qt stacks override cursors, so each call with true needs one with false.
    if (Busy) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
}

void TQtDatabaseDialogs::ShowMessage(const std::string& Text)
{
    QMessageBox::information(FWindow, QApplication::applicationName(), BoxText(Text),
                             QMessageBox::Ok);
}

}  // namespace harrowmark::app
