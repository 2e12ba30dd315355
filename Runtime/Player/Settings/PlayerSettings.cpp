#include "Runtime/Player/Settings/PlayerSettings.h"

#include "Runtime/Persistence/Transfer/TransferBackends.h"

OMBRA_BIND_OBJECT_CLASS(PlayerSettings, nullptr, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(PlayerSettings);

PlayerSettings::PlayerSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), companyName(label), productName(label)
{
}

void PlayerSettings::Reset()
{
    Super::Reset();
    productGUID = StoredGUID();
    AndroidProfiler = false;
    defaultScreenOrientation = 4;
    targetDevice = 2;
    useOnDemandResources = false;
    accelerometerFrequency = 60;
    companyName.clear();
    productName.clear();
}

PlayerSettings* GetPlayerSettingsPtr()
{
    return static_cast<PlayerSettings*>(GetGameManagerPtr(ManagerIndex::PlayerSettings));
}
