#pragma once
// The lens-flare manager: the list of flares drawn after a camera's scene.
// The engine has no flare asset class, so no light's flare ever resolves and
// nothing is ever drawn; the manager keeps only the handle rules the light
// code relies on: a new entry gets a handle of 0 or more, -1 is none.
//
// Contract: main thread; created and destroyed with the light classes
// (GetLensFlareManager is null outside).

#include <cstdint>

class LensFlareManager
{
public:
    // A new entry's handle.
    std::int32_t AddFlare() { return m_NextHandle++; }
    // Nothing is kept per entry, so there is nothing to remove.
    void RemoveFlare(std::int32_t) {}

    static void Create();
    static void Destroy();

private:
    std::int32_t m_NextHandle = 0;
};

LensFlareManager* GetLensFlareManager();
