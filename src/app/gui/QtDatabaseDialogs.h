#pragma once
// The log table's dialogs on Qt: the Yes/No box, the application-wide busy
// cursor and the plain message box, each captioned with the application name.
// User-interface thread only.

#include "app/core/LogDatabase.h"

namespace harrowmark::app {

class TQtDatabaseDialogs final : public TDatabaseDialogs {
public:
    bool ConfirmYesNo(const std::string& Text) override;
    void SetBusyCursor(bool Busy) override;
    void ShowMessage(const std::string& Text) override;
};

}  // namespace harrowmark::app
