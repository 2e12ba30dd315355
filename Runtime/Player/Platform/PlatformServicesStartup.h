#pragma once
// What the platform services' start-up row makes that others read (the row
// itself registers from PlatformServicesStartup.cpp).

#include <cstdint>

// The platform layer's shader property id of "_MainTex": -1 (unset) until the
// row has run, and again after it was removed.
int32_t GetPlatformMainTexPropertyId();
