#pragma once
// PlayerSettings: the build-time settings of the player, entry 0 of the
// manager table. It is read from "globalgamemanagers" with the first group
// of managers at start-up and never written by the player.
//
// Contract:
// - Stored form version 11. This class carries the leading fields of that
//   form, through productName; data stored with the later fields is read by
//   the checked reader, which skips what this class does not have (the
//   fields after productName come with the rest of the player settings).
// - Passive: other parts read its fields. Main thread.

#include <cstdint>

#include "Runtime/CoreServices/Serialize/SerializeTraits.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"

// A 128-bit identifier stored as four words.
struct StoredGUID
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("GUID")
    uint32_t data[4] = {0, 0, 0, 0};
};

template <class TransferFunction>
void StoredGUID::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(data[0], "data[0]");
    transfer.Transfer(data[1], "data[1]");
    transfer.Transfer(data[2], "data[2]");
    transfer.Transfer(data[3], "data[3]");
}

class PlayerSettings final : public GlobalGameManager
{
public:
    OMBRA_OBJECT_CLASS(PlayerSettings, GlobalGameManager)

    static constexpr int kStoredVersion = 11;

    PlayerSettings(MemoryLabel label, ObjectCreationMode mode);

    OMBRA_DECLARE_TRANSFER_SLOTS(PlayerSettings)

    // Every stored field to its default.
    void Reset() override;

    const StoredGUID& GetProductGUID() const { return productGUID; }
    int GetDefaultScreenOrientation() const { return defaultScreenOrientation; }
    int GetTargetDevice() const { return targetDevice; }
    int GetAccelerometerFrequency() const { return accelerometerFrequency; }
    const core::string& GetCompanyName() const { return companyName; }
    const core::string& GetProductName() const { return productName; }

    // For the tools that write the global managers file.
    void SetCompanyName(const core::string& name) { companyName = name; }
    void SetProductName(const core::string& name) { productName = name; }

private:
    StoredGUID productGUID;
    bool AndroidProfiler = false;
    int32_t defaultScreenOrientation = 4;
    int32_t targetDevice = 2;
    bool useOnDemandResources = false;
    int32_t accelerometerFrequency = 60;
    core::string companyName;
    core::string productName;
};

template <class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    // The manager bases store nothing of their own.
    transfer.SetVersion(kStoredVersion);
    TRANSFER(productGUID);
    TRANSFER(AndroidProfiler);
    transfer.Align();
    TRANSFER(defaultScreenOrientation);
    TRANSFER(targetDevice);
    TRANSFER(useOnDemandResources);
    transfer.Align();
    TRANSFER(accelerometerFrequency);
    transfer.Align();
    TRANSFER(companyName);
    TRANSFER(productName);
}

// Entry 0 of the manager table, or null while it is not loaded.
PlayerSettings* GetPlayerSettingsPtr();
