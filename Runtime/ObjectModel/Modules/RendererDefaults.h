#pragma once
// The default bodies that the renderer classes (Renderer, MeshRenderer,
// LineRenderer) share for their material queries, and the static-batch
// record they keep. The renderer classes call these from their overrides;
// the renderer's second interface answers the same three questions.

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Serialize/SerializeTraits.h"

// Which sub-meshes of a statically batched mesh a renderer draws.
struct StaticBatchInfo
{
    uint16_t firstSubMesh = 0;
    uint16_t subMeshCount = 0;

    DECLARE_SERIALIZE_WITH_TYPE_NAME("StaticBatchInfo")
};

template <class TransferFunction>
void StaticBatchInfo::Transfer(TransferFunction& transfer)
{
    TRANSFER(firstSubMesh);
    TRANSFER(subMeshCount);
}

// The sub-mesh drawn with material `materialIndex`: firstSubMesh + i, where
// materials beyond the batched sub-meshes reuse the last one (when the
// renderer is batched: subMeshCount not 0).
inline int GetStaticBatchSubMeshIndex(const StaticBatchInfo& info, int materialIndex)
{
    int offset = materialIndex;
    if (info.subMeshCount != 0 && materialIndex >= int(info.subMeshCount))
        offset = int(info.subMeshCount) - 1;
    return int(info.firstSubMesh) + offset;
}

inline int GetRendererMaterialCount(const dynamic_array<int32_t>& materials)
{
    return int(materials.size());
}

// The material instance id at `index`; the index must be below the count.
inline int32_t GetRendererMaterial(const dynamic_array<int32_t>& materials, int index)
{
    return materials[size_t(index)];
}
