/*
 * Binds the PreloadData class to the object system and publishes a function that copies out its
 * asset ids, installed at class setup and removed at cleanup.
 */
#include "Runtime/Player/Scenes/PreloadData.h"

#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

namespace
{
// The global managers' loading reads the asset list through this.
void ListPreloadAssets(Object& preloadData, dynamic_array<int32_t>& instanceIDs)
{
    // Another class adds nothing. The check has to precede the cast, and ids are appended to what
    // the array holds.
    if (!preloadData.Is<PreloadData>())
        return;
    for (const PPtr<Object>& asset : static_cast<PreloadData&>(preloadData).m_Assets)
        instanceIDs.push_back(asset.GetInstanceID());
}

void InitializePreloadDataClass()
{
    SetPreloadAssetListFunction(&ListPreloadAssets);
}

void CleanupPreloadDataClass()
{
    SetPreloadAssetListFunction(nullptr);
}
}  // namespace

OMBRA_BIND_OBJECT_CLASS(PreloadData, &InitializePreloadDataClass, nullptr, &CleanupPreloadDataClass);
OMBRA_INSTANTIATE_TRANSFER(PreloadData);

PreloadData::PreloadData(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_Assets(label) {}
