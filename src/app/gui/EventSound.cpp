#include "app/gui/EventSound.h"

#include <canberra.h>

namespace harrowmark::app {

const char* AlertSoundId(const TAlertEvent& Event)
{
    if (Event.Change == TAlertChange::Test) return "bell";
    if (Event.Change == TAlertChange::Cleared) return "complete";
    return Event.Level == TAlertLevel::Critical ? "dialog-error" : "dialog-warning";
}

namespace {

// The library's sound backends play each sound on a thread of their own and
// unload their code when a context is destroyed, also while such a thread
// still runs: destroying a context right after a play crashed now and then.
// One context for the process, never destroyed, leaves the threads their code.
ca_context* ProcessContext()
{
    static ca_context* const Context = [] {
        ca_context* Made = nullptr;
        if (ca_context_create(&Made) != CA_SUCCESS) return static_cast<ca_context*>(nullptr);
        ca_context_change_props(Made, CA_PROP_APPLICATION_NAME, "Harrowmark", nullptr);
        return Made;
    }();
    return Context;
}

}  // namespace

TEventSound::TEventSound() : FContext(ProcessContext()) {}

int TEventSound::Play(const std::string& EventId, const std::string& Description)
{
    if (!FContext) return CA_ERROR_NOTAVAILABLE;
    return ca_context_play(FContext, 0, CA_PROP_EVENT_ID, EventId.c_str(), CA_PROP_EVENT_DESCRIPTION,
                           Description.c_str(), nullptr);
}

}  // namespace harrowmark::app
