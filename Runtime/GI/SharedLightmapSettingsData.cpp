/*
 * Allocates, copies and refills the block of lightmap texture ids that render jobs share. Each id
 * array is kept in step with its count, so an empty array is null with count 0. GetRenderingData
 * lends out the arrays without copying them, so a reader must hold its count on the block for as
 * long as it uses them.
 */
#include "Runtime/GI/SharedLightmapSettingsData.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"

SharedLightmapSettingsData* SharedLightmapSettingsData::Create()
{
    return OMBRA_NEW(SharedLightmapSettingsData, kMemDefault)();
}

SharedLightmapSettingsData* SharedLightmapSettingsData::Clone(const SharedLightmapSettingsData& other)
{
    return OMBRA_NEW(SharedLightmapSettingsData, kMemDefault)(other);
}

// The base is default-constructed rather than copied, so the new block starts with its own count
// and not with the number of holders of the other one.
SharedLightmapSettingsData::SharedLightmapSettingsData(const SharedLightmapSettingsData& other)
    : SharedObject(), m_LightmapsMode(other.m_LightmapsMode), m_HasShadowMask(other.m_HasShadowMask),
      m_BakedLightmaps(CopyEntries(other.m_BakedLightmaps, other.m_BakedLightmapCount)),
      m_BakedLightmapCount(other.m_BakedLightmapCount),
      m_RealtimeLightmaps(CopyEntries(other.m_RealtimeLightmaps, other.m_RealtimeLightmapCount)),
      m_RealtimeLightmapCount(other.m_RealtimeLightmapCount)
{
}

SharedLightmapSettingsData::~SharedLightmapSettingsData()
{
    delete[] m_BakedLightmaps;
    delete[] m_RealtimeLightmaps;
}

void SharedLightmapSettingsData::operator delete(void* block)
{
    FreeMemory(block, kMemDefault);
}

LightmapTextureEntry* SharedLightmapSettingsData::CopyEntries(const LightmapTextureEntry* entries, uint32_t count)
{
    if (entries == nullptr || count == 0)
        return nullptr;
    LightmapTextureEntry* copy = new LightmapTextureEntry[count]();
    for (uint32_t i = 0; i < count; ++i)
        copy[i] = entries[i];
    return copy;
}

LightmapTextureEntry* SharedLightmapSettingsData::ResetBakedLightmaps(uint32_t count)
{
    // This frees the array answered by an earlier call, so a pointer kept from that call must not
    // be used any more.
    delete[] m_BakedLightmaps;
    m_BakedLightmaps = count != 0 ? new LightmapTextureEntry[count]() : nullptr;
    m_BakedLightmapCount = count;
    return m_BakedLightmaps;
}

void SharedLightmapSettingsData::SetRealtimeLightmaps(const LightmapTextureEntry* triples, uint32_t count)
{
    // The old array goes before the new one is copied, so the source must not point into this
    // block's own realtime array.
    delete[] m_RealtimeLightmaps;
    m_RealtimeLightmaps = CopyEntries(triples, count);
    // Null triples with a count of 3 give count 0, so no reader indexes a null array.
    m_RealtimeLightmapCount = m_RealtimeLightmaps != nullptr ? count : 0;
}

LightmapRenderingData SharedLightmapSettingsData::GetRenderingData() const
{
    LightmapRenderingData data;
    data.lightmapsMode = m_LightmapsMode;
    data.directionalMode = m_LightmapsMode;
    data.baked = m_BakedLightmaps;
    data.bakedCount = m_BakedLightmapCount;
    data.realtime = m_RealtimeLightmaps;
    data.realtimeCount = m_RealtimeLightmapCount;
    return data;
}
