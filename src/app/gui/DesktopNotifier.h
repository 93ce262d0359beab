#pragma once
// A notification on the desktop through its notification service on the
// session bus. Sent without waiting for an answer: where there is no session
// bus or no service, nothing happens and nothing waits.

#include <QString>

namespace harrowmark::app {

// False when no session bus could be reached.
bool NotifyDesktop(const QString& Summary, const QString& Body);

}  // namespace harrowmark::app
