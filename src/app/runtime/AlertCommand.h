#pragma once
// Runs the operator's alert command for one alert: the program itself, with
// no arguments and never through a shell, so nothing in a host name or an
// alert text can change what runs; the alert's details travel in its
// environment (AlertEnvironment). The command runs detached: a slow or
// hanging one never holds up the monitoring.

#include "app/core/AlertEvent.h"

#include <string>

namespace harrowmark::app {

// False when the program could not be started.
bool RunAlertCommand(const std::string& Program, const TAlertEvent& Event, const std::string& Host);

}  // namespace harrowmark::app
