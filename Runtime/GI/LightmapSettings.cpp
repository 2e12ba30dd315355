#include "Runtime/GI/LightmapSettings.h"

#include "Runtime/Persistence/Transfer/TransferBackends.h"

OMBRA_BIND_OBJECT_CLASS(LightmapSettings, nullptr, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(LightmapSettings);

namespace
{
// Visits the renderer of every record, under `metaFlags` when they are set;
// the field name plays no part in this backend.
void RemapRendererInformationArray(PPtrRemapTransfer& transfer, dynamic_array<EnlightenRendererInformation>& records,
                                   const char* /*name*/, TransferMetaFlags metaFlags)
{
    if (metaFlags != 0)
        transfer.PushMetaFlag(metaFlags);
    for (EnlightenRendererInformation& record : records)
        transfer.Transfer(record.renderer, "renderer");
    if (metaFlags != 0)
        transfer.PopMetaFlag();
}
}  // namespace

void LightmapData::TransferRemapPPtrs(PPtrRemapTransfer& transfer)
{
    transfer.Transfer(m_Lightmap, "m_Lightmap");
    transfer.Transfer(m_DirLightmap, "m_DirLightmap");
    transfer.Transfer(m_ShadowMask, "m_ShadowMask");
}

LightmapSettings::LightmapSettings(MemoryLabel label, ObjectCreationMode mode)
    : LevelGameManager(label, mode), m_Lightmaps(label), m_SharedData(OMBRA_NEW(SharedLightmapSettingsData, label)())
{
}

LightmapSettings::~LightmapSettings()
{
    ReleaseSharedObject(m_SharedData, GetMemoryLabel());
}

void LightmapSettings::UnshareSharedData()
{
    if (m_SharedData->GetRefCount() == 1)
        return;
    SharedLightmapSettingsData* copy = OMBRA_NEW(SharedLightmapSettingsData, GetMemoryLabel())(*m_SharedData);
    ReleaseSharedObject(m_SharedData, GetMemoryLabel());
    m_SharedData = copy;
}

void LightmapSettings::TransferRemapPPtrs(PPtrRemapTransfer& transfer)
{
    if (transfer.IsWritingBack())
        UnshareSharedData();
    Super::Transfer(transfer);
    RemapRendererInformationArray(transfer, m_EnlightenSceneMapping.m_Renderers, "m_Renderers", 0);
    transfer.Transfer(m_LightProbes, "m_LightProbes");
    for (LightmapData& lightmap : m_Lightmaps)
        lightmap.TransferRemapPPtrs(transfer);
    ApplyOlderFlags();
}

void LightmapSettings::ApplyOlderFlags()
{
    if (m_SharedData->m_SettingsWord != 2)
        return;
    // The block changes: it is copied first when another owner shares it.
    UnshareSharedData();
    m_SharedData->m_SettingsWord = 1;
    m_GISettings.m_EnableBakedLightmaps = true;
    m_GISettings.m_EnableRealtimeLightmaps = false;
}

LightmapSettings* GetLightmapSettings()
{
    return static_cast<LightmapSettings*>(GetGameManagerPtr(ManagerIndex::LightmapSettings));
}
