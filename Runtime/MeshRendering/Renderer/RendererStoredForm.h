#pragma once
// The stored form every renderer class shares (the fields after the
// component's; see Renderer.h). Included by the units that instantiate the
// transfers of Renderer and of its subclasses.

#include "Runtime/CoreServices/Serialize/MathTransfer.h"
#include "Runtime/MeshRendering/Renderer/Renderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/ShadersMaterials/Material/Material.h"

namespace renderer_stored_form
{
// Meta flags of the lightmap fields.
constexpr TransferMetaFlags kLightmapFieldFlags = 0x800001;
constexpr TransferMetaFlags kReceiveShadowsFlags = 0x100;

// One setting byte packed into the flags word: a read replaces only the
// field's own bits (a wider stored value keeps its low bits); a field the
// stored layout lacks leaves them as they are.
template <class TransferFunction>
void TransferFlagBits(TransferFunction& transfer, Renderer& renderer, const char* name, int shift, uint32_t bits,
                      TransferMetaFlags flags)
{
    uint8_t value = uint8_t((renderer.GetRendererFlags() >> shift) & bits);
    transfer.Transfer(value, name, flags);
    if (transfer.IsReading())
        renderer.SetRendererFlagBits(bits << shift, (uint32_t(value) & bits) << shift);
}
}  // namespace renderer_stored_form

template <class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    using namespace renderer_stored_form;
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask);
    TransferFlagBits(transfer, *this, "m_CastShadows", kCastShadowsShift, 3, kNoTransferFlags);
    TransferFlagBits(transfer, *this, "m_ReceiveShadows", 8, 1, kReceiveShadowsFlags);
    TransferFlagBits(transfer, *this, "m_MotionVectors", kMotionVectorsShift, 3, kNoTransferFlags);
    TransferFlagBits(transfer, *this, "m_LightProbeUsage", kLightProbeUsageShift, 3, kNoTransferFlags);
    TransferFlagBits(transfer, *this, "m_ReflectionProbeUsage", kReflectionProbeUsageShift, 3, kNoTransferFlags);
    transfer.Align();
    transfer.Transfer(m_Settings.lightmapIndex, "m_LightmapIndex", kLightmapFieldFlags);
    transfer.Transfer(m_Settings.lightmapIndexDynamic, "m_LightmapIndexDynamic", kLightmapFieldFlags);
    transfer.Transfer(m_Settings.lightmapST, "m_LightmapTilingOffset", kLightmapFieldFlags);
    transfer.Transfer(m_Settings.lightmapSTDynamic, "m_LightmapTilingOffsetDynamic", kLightmapFieldFlags);

    // The list as references (the type tree names "PPtr<Material>"), copied
    // back after a read or a remap.
    dynamic_array<PPtr<Material>> materials(kMemTempAlloc);
    materials.resize_initialized(m_Materials.size());
    for (size_t i = 0; i < m_Materials.size(); ++i)
        materials[i] = PPtr<Material>(m_Materials[i]);
    transfer.Transfer(materials, "m_Materials");
    if (transfer.IsReading() || transfer.IsRemapPPtrTransfer())
    {
        m_Materials.resize_initialized(materials.size());
        for (size_t i = 0; i < materials.size(); ++i)
            m_Materials[i] = materials[i].GetInstanceID();
    }

    StaticBatchInfo batch = GetStaticBatchInfo();
    transfer.Transfer(batch, "m_StaticBatchInfo", kHideInEditorMask);
    m_Settings.firstSubMesh = batch.firstSubMesh;
    m_Settings.subMeshCount = batch.subMeshCount;

    PPtr<Transform> batchRoot(m_StaticBatchRoot);
    transfer.Transfer(batchRoot, "m_StaticBatchRoot", kHideInEditorMask);
    m_StaticBatchRoot = batchRoot.GetInstanceID();
    PPtr<Transform> probeAnchor(m_ProbeAnchor);
    transfer.Transfer(probeAnchor, "m_ProbeAnchor");
    m_ProbeAnchor = probeAnchor.GetInstanceID();
    PPtr<GameObject> volumeOverride(m_LightProbeVolumeOverride);
    transfer.Transfer(volumeOverride, "m_LightProbeVolumeOverride");
    m_LightProbeVolumeOverride = volumeOverride.GetInstanceID();
    transfer.Align();

    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kLightmapFieldFlags);
    transfer.Transfer(m_SortingLayer, "m_SortingLayer", kHideInEditorMask);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", kHideInEditorMask);
    transfer.Align();
}
