/*
 * Routes the GI kit's memory and errors into the engine while at least one install is outstanding:
 * the first install registers both hooks and the last uninstall clears them.
 */
#include "Runtime/GI/GIKitServices.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace
{
GIKitAllocator s_Allocator;
int s_InstallCount = 0;

void ReportKitError(const char* message)
{
    ErrorString(message);
}
}  // namespace

void* GIKitAllocator::Allocate(size_t size, size_t alignment, const char*)
{
    // The kit handles a refusal itself: no out-of-memory report here.
    return AllocateMemory(size, alignment, kMemGI, kAllocateOptionsCanFail);
}

void GIKitAllocator::Free(void* block, const char*)
{
    FreeMemory(block, kMemGI);
}

void InstallGIKitServices()
{
    if (s_InstallCount++ != 0)
        return;
    Geo::SetMemoryAllocator(&s_Allocator);
    Geo::SetErrorHandler(&ReportKitError);
}

void UninstallGIKitServices()
{
    // At 0 the count is not lowered, so a surplus uninstall cannot upset the next install.
    if (s_InstallCount == 0 || --s_InstallCount != 0)
        return;
    Geo::SetErrorHandler(nullptr);
    Geo::SetMemoryAllocator(nullptr);
}
