#pragma once
// OmbraConnectSettings: what the analytics client is allowed to do and where
// it may talk to. The player ships without a record, so the client stays
// idle and opens no connection; a record is installed by whoever configures
// analytics (tests install theirs through g_OmbraConnectSettingsSlot).
//
// Contract:
// - Analytics is opt-in: nothing starts unless `analyticsEnabled` is set,
//   and not without end points: a configuration address (the override URL,
//   else "https://" + configurationHost) and an events address (the
//   override URL, else "https://" + eventsHost + "/v1/events"). Every
//   default is empty.
// - The record is read on the main thread when the client initialises;
//   `cloudUserId` is the process's cache of the cloud user id, written by
//   the client. Install and remove the record on the main thread while the
//   client is idle or stopped.

#include <cstdint>

#include "Runtime/CoreServices/Startup/InstalledSlot.h"
#include "Runtime/CoreServices/Strings/CoreString.h"

namespace OmbraEngine::Connect
{
struct OmbraConnectSettings
{
    // The player's consent to analytics; off unless the player turns it on.
    bool analyticsEnabled = false;

    // The override: its URLs and mode are taken as they stand, and the
    // client starts in a non-interactive run too.
    bool testMode = false;
    core::string configUrl;
    core::string eventUrl;
    int32_t testInitMode = 0;

    // The hosts of the default end points ("" : none).
    core::string configurationHost;
    core::string eventsHost;
    core::string newEventsHost;

    // The advertising sub-settings; the identifier is asked for only when set.
    bool adsEnabled = false;

    core::string cloudUserId;
};

extern InstalledSlot<OmbraConnectSettings> g_OmbraConnectSettingsSlot;
// The installed record, null when none.
inline OmbraConnectSettings* GetOmbraConnectSettingsPtr()
{
    return g_OmbraConnectSettingsSlot.GetInstalled();
}
}  // namespace OmbraEngine::Connect
