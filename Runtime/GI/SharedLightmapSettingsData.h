#pragma once
// SharedLightmapSettingsData: the published snapshot of a scene's lightmap
// settings that render jobs and the render thread read -- the lightmaps
// mode, the shadow-mask flag and the texture ids of every baked lightmap set
// and of every realtime GI atlas.
//
// Contract:
// - A counted block (SharedObject, count 1 when made) that is never changed
//   while shared: its owner (LightmapSettings) replaces a shared block by a
//   private copy before it writes (copy on write), and the other holders go
//   on reading the block they took.
// - Made with Create or Clone, always under label "Default" with alignment
//   16. A holder that took a count releases it with
//   ReleaseSharedObjectVirtual (the deleting destructor frees the block with
//   its label); the owner may also use ReleaseSharedObject(block, kMemDefault).
// - Readers only read and release; blocks are made, copied and written on the
//   main thread. The id arrays belong to the block.

#include <cstdint>

#include "Runtime/Cameras/Lighting/LightingState.h"
#include "Runtime/CoreServices/Memory/SharedObject.h"

class SharedLightmapSettingsData final : public SharedObject
{
public:
    // A block with mode 1 (directional), no id arrays and no shadow mask.
    static SharedLightmapSettingsData* Create();
    // A private copy (count 1) of `other`, its arrays copied entry by entry.
    static SharedLightmapSettingsData* Clone(const SharedLightmapSettingsData& other);

    SharedLightmapSettingsData() = default;
    SharedLightmapSettingsData(const SharedLightmapSettingsData& other);
    SharedLightmapSettingsData& operator=(const SharedLightmapSettingsData&) = delete;
    ~SharedLightmapSettingsData() override;
    // The deleting destructor frees the block with the label it was made with.
    static void operator delete(void* block);

    // Replaces the baked triples by `count` zeroed ones (none for 0) and
    // answers them for the caller to fill.
    LightmapTextureEntry* ResetBakedLightmaps(uint32_t count);
    // Replaces the realtime triples by a copy of `count` triples.
    void SetRealtimeLightmaps(const LightmapTextureEntry* triples, uint32_t count);

    const LightmapTextureEntry* GetBakedLightmaps() const { return m_BakedLightmaps; }
    uint32_t GetBakedLightmapCount() const { return m_BakedLightmapCount; }
    const LightmapTextureEntry* GetRealtimeLightmaps() const { return m_RealtimeLightmaps; }
    uint32_t GetRealtimeLightmapCount() const { return m_RealtimeLightmapCount; }

    // What the render loops read: the lightmaps mode and the second mode
    // value are both the stored lightmaps mode (never 2 or more once read:
    // reading converts such values to 1), with the two id arrays.
    LightmapRenderingData GetRenderingData() const;

    int32_t m_LightmapsMode = 1;   // 0 non-directional, 1 directional
    bool m_HasShadowMask = false;  // some baked set has a shadow-mask texture

private:
    static LightmapTextureEntry* CopyEntries(const LightmapTextureEntry* entries, uint32_t count);

    LightmapTextureEntry* m_BakedLightmaps = nullptr;  // colour, directional, shadow mask per set
    uint32_t m_BakedLightmapCount = 0;
    LightmapTextureEntry* m_RealtimeLightmaps = nullptr;  // the GI runtime's three outputs per atlas
    uint32_t m_RealtimeLightmapCount = 0;
};
