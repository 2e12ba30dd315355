/*
 * Holds the one LensFlareManager: Create builds it unless it exists, and Destroy deletes it and
 * resets the pointer, so GetLensFlareManager returns null outside that span.
 */
#include "Runtime/Cameras/Lighting/LensFlares.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace
{
LensFlareManager* s_LensFlareManager = nullptr;
}  // namespace

void LensFlareManager::Create()
{
    if (s_LensFlareManager == nullptr)
        s_LensFlareManager = OMBRA_NEW(LensFlareManager, kMemDefault)();
}

void LensFlareManager::Destroy()
{
    OMBRA_DELETE(s_LensFlareManager, kMemDefault);
    s_LensFlareManager = nullptr;
}

LensFlareManager* GetLensFlareManager()
{
    return s_LensFlareManager;
}
