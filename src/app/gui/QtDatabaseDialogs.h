#pragma once
// The log table's dialogs on Qt: the Yes/No box, the application-wide busy
// cursor and the plain message box, each captioned with the application name
// and shown over the window given (which must outlive the dialogs).
// User-interface thread only.

#include "app/core/LogDatabase.h"

class QWidget;

namespace harrowmark::app {

class TQtDatabaseDialogs final : public TDatabaseDialogs {
public:
    explicit TQtDatabaseDialogs(QWidget* Window) : FWindow(Window) {}
    bool ConfirmYesNo(const std::string& Text) override;
    void SetBusyCursor(bool Busy) override;
    void ShowMessage(const std::string& Text) override;

private:
    QWidget* FWindow;
};

}  // namespace harrowmark::app
