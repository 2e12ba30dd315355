#pragma once
// What the platform services' start-up row makes that others read (the row
// itself registers from PlatformServicesStartup.cpp).

#include <cstdint>

#include "Runtime/CoreServices/Startup/InstalledSlot.h"

// The platform layer's shader property id of "_MainTex": -1 (unset) until the
// row has run, and again after it was removed.
int32_t GetPlatformMainTexPropertyId();

// Makes the analytics client when the row installs (the platform layer's
// listener of the play-session states is what first asks for it): the
// analytics subsystem installs the function at runtime initialisation.
using CreateAnalyticsClientFunction = void (*)();
extern InstalledFunctionSlot<CreateAnalyticsClientFunction> g_CreateAnalyticsClient;
