#pragma once
// What the engine installs into the GI kit: its memory (every kit
// allocation goes to the engine's memory manager under the label "GI", so it
// counts in the engine's statistics and leak reports) and its error channel
// (the kit's messages become engine error reports).
//
// Contract: install on the main thread before the first kit object is made;
// uninstall after the last one is gone. Installing twice keeps one
// installation; every install is paired with one uninstall.

#include "Platform/GIKit/GeoCore.h"

class GIKitAllocator final : public Geo::IGeoMemoryAllocator
{
public:
    void* Allocate(size_t size, size_t alignment, const char* description) override;
    void Free(void* block, const char* description) override;
};

void InstallGIKitServices();
void UninstallGIKitServices();

// While it lives, the kit's services are installed (tests and tools).
class GIKitServicesScope
{
public:
    GIKitServicesScope() { InstallGIKitServices(); }
    ~GIKitServicesScope() { UninstallGIKitServices(); }
    GIKitServicesScope(const GIKitServicesScope&) = delete;
    GIKitServicesScope& operator=(const GIKitServicesScope&) = delete;
};
