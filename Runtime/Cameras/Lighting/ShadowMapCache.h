#pragma once
// ShadowMapCache: the shadow maps one camera has rendered during its current
// render, keyed by light. The render loops look a light up before rendering
// its shadow map and reuse the cached one (a second pass of the same camera),
// and insert the map after rendering it.
//
// Contract:
// - Main thread only; owned by its camera (Camera::GetShadowMapCache).
// - Clear gives every cached shadow map back to the temporary render-texture
//   pool; the camera clears its cache at the end of each render.
// - Destruction frees the records without touching their textures (the
//   camera has cleared the cache before it goes).
// - The cache interprets nothing of a record but its key and its texture:
//   the rest is a copy of what the shadow set-up produced for the light.

#include <cstdint>
#include <functional>
#include <map>

#include "Runtime/CoreServices/Containers/stl_allocator.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"

class RenderTexture;

struct CachedShadowMap
{
    std::uint32_t lightKey = 0;
    RenderTexture* shadowMap = nullptr;  // a temporary of the pool, or null
    Matrix4x4f worldToShadow[4];         // one per cascade
    float splitDistances[5] = {};        // the cascades' near distances, then the last far one
    std::int32_t setupValue0 = 0;        // the cascade count
    float splitSpheres[4][4] = {};       // centre and squared radius per cascade
    std::int32_t setupValue1 = 0;
};

class ShadowMapCache
{
public:
    ShadowMapCache() = default;
    ShadowMapCache(const ShadowMapCache&) = delete;
    ShadowMapCache& operator=(const ShadowMapCache&) = delete;

    // The cached record of the light, or null.
    CachedShadowMap* Find(std::uint32_t lightKey);
    // Stores a copy under the key unless the key is present: the first map
    // rendered for a light in a render is the one kept.
    void Insert(const CachedShadowMap& record, std::uint32_t lightKey);
    // Gives every non-null shadow map back to the pool and empties the cache.
    void Clear();

    bool IsEmpty() const { return m_Records.empty(); }
    std::size_t GetCount() const { return m_Records.size(); }

private:
    using Allocator = stl_allocator<std::pair<const std::uint32_t, CachedShadowMap>, kMemShadow, 16>;
    std::map<std::uint32_t, CachedShadowMap, std::less<std::uint32_t>, Allocator> m_Records;
};
