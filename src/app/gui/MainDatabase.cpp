// T_Main's log-table handlers: closing the table with the window and the two
// database commands.

#include "app/gui/Main.h"

#include <QCheckBox>
#include <QCloseEvent>

namespace harrowmark::app {

void T_Main::closeEvent(QCloseEvent* Event)
{
    // To the tray only where there is one to come back from.
    if (!FQuitting && FCheckBox_HideToTray->isChecked() && TrayAvailable && TrayAvailable()) {
        hide();
        Event->ignore();
        return;
    }
    FormClose();
    QWidget::closeEvent(Event);
}

void T_Main::FormClose()
{
    if (FDatabase) FDatabase->Close();
}

void T_Main::Button_CreateDBClick()
{
    if (FDatabase) FDatabase->CreateOrEmpty();
}

void T_Main::GlowButton1Click()
{
    if (FDatabase) FDatabase->Export();
}

}  // namespace harrowmark::app
