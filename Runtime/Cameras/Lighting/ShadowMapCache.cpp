/*
 * Keeps shadow-map records by light key and gives their render textures back to the temporary pool
 * when cleared.
 */
#include "Runtime/Cameras/Lighting/ShadowMapCache.h"

#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"

CachedShadowMap* ShadowMapCache::Find(std::uint32_t lightKey)
{
    auto found = m_Records.find(lightKey);
    return found != m_Records.end() ? &found->second : nullptr;
}

void ShadowMapCache::Insert(const CachedShadowMap& record, std::uint32_t lightKey)
{
    // emplace keeps an existing record: a second insert under the same key changes nothing.
    m_Records.emplace(lightKey, record);
}

void ShadowMapCache::Clear()
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    for (auto& [key, record] : m_Records)
        if (record.shadowMap != nullptr && pool != nullptr)
            pool->ReleaseTempBuffer(record.shadowMap);
    m_Records.clear();
}
