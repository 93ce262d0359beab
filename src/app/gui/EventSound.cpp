#include "app/gui/EventSound.h"

#include <canberra.h>

namespace harrowmark::app {

const char* AlertSoundId(const TAlertEvent& Event)
{
    if (Event.Change == TAlertChange::Test) return "bell";
    if (Event.Change == TAlertChange::Cleared) return "complete";
    return Event.Level == TAlertLevel::Critical ? "dialog-error" : "dialog-warning";
}

TEventSound::TEventSound()
{
    if (ca_context_create(&FContext) != CA_SUCCESS) FContext = nullptr;
    if (FContext) ca_context_change_props(FContext, CA_PROP_APPLICATION_NAME, "Harrowmark", nullptr);
}

TEventSound::~TEventSound()
{
    if (FContext) ca_context_destroy(FContext);
}

int TEventSound::Play(const std::string& EventId, const std::string& Description)
{
    if (!FContext) return CA_ERROR_NOTAVAILABLE;
    return ca_context_play(FContext, 0, CA_PROP_EVENT_ID, EventId.c_str(), CA_PROP_EVENT_DESCRIPTION,
                           Description.c_str(), nullptr);
}

}  // namespace harrowmark::app
