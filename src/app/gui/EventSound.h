#pragma once
// Event sounds from the desktop's sound theme ("dialog-warning",
// "dialog-error", "complete", ...), played through the desktop's event
// sound library, so the user's theme, volume and mute settings apply and no
// sound file ships with the program. Playing never waits for the sound.
// Where no sound can be played (no audio device, no theme) nothing happens.
// User-interface thread only.

#include "app/core/AlertEvent.h"

#include <string>

struct ca_context;

namespace harrowmark::app {

// The theme's sound for an alert: "dialog-error" for critical,
// "dialog-warning" for warning, "complete" for a clear, "bell" for a test.
const char* AlertSoundId(const TAlertEvent& Event);

class TEventSound {
public:
    TEventSound();
    TEventSound(const TEventSound&) = delete;
    TEventSound& operator=(const TEventSound&) = delete;

    // 0 when the sound was handed to the sound system, else its error code.
    int Play(const std::string& EventId, const std::string& Description);

private:
    // The process's one context (never destroyed); none when the library
    // could not start.
    ca_context* FContext = nullptr;
};

}  // namespace harrowmark::app
