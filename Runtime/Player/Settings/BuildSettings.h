#pragma once
// BuildSettings: entry 10 of the manager table -- the build the player runs:
// its scene list (a scene's build index is its position), plug-ins, build
// tags and identity, build-wide switches, the version of the engine that
// made it, the layout hashes asset bundles are checked against and the
// graphics interfaces. Read from "globalgamemanagers", read-only afterwards.
//
// Contract:
// - Stored form version 2 (BuildSettings::Transfer has the field list).
// - A build made by an engine older than "5.0.0a1" (a missing m_Version
//   counts as "1.6.0") is reported once as "Incompatible build settings." when
//   it is read, and IsCompatible answers false: start-up refuses to go on and
//   the player exits with status 1 from the main thread. Reading never ends
//   the process.
// - After every read the class hashes are sorted by type record (ties by
//   hash) and the script hashes by key; lookups are binary searches.
// - Main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Files/ScenePathNames.h"
#include "Runtime/CoreServices/Hashing/Hash128.h"
#include "Runtime/CoreServices/Serialize/Hash128Transfer.h"
#include "Runtime/CoreServices/Serialize/StoredMap.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/Player/Settings/StoredGUID.h"

// One entry of the class hashes: a class (stored as its class id, type
// name "Type*") and the hash of its stored layout.
struct ClassHashEntry
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("pair")
    const TypeRecord* first = nullptr;
    Hash128 second;
};

// The record of a stored class id: -1 is none; an id no class has maps to
// the registry's placeholder for it.
const TypeRecord* ResolveStoredClassID(int32_t classID);

template <class TransferFunction>
void ClassHashEntry::Transfer(TransferFunction& transfer)
{
    int32_t classID = first != nullptr ? first->classId : -1;
    transfer.TransferWithTypeString(classID, "first", "Type*", kNoTransferFlags);
    if (transfer.IsReading())
        first = ResolveStoredClassID(classID);
    transfer.Transfer(second, "second");
}

class BuildSettings final : public GlobalGameManager
{
public:
    OMBRA_OBJECT_CLASS(BuildSettings, GlobalGameManager)

    static constexpr int kStoredVersion = 2;
    static constexpr const char* kOldestCompatibleVersion = "5.0.0a1";
    static constexpr const char* kDefaultVersion = "1.6.0";

    using ScriptHashEntry = StoredPair<Hash128, Hash128>;

    BuildSettings(MemoryLabel label, ObjectCreationMode mode);

    OMBRA_DECLARE_TRANSFER_SLOTS(BuildSettings)

    // Rebuilds the level names ("level0", "level1", ...).
    void AwakeFromLoad(int awakeMode) override;

    // A copy of the scene path; empty outside the list.
    core::string GetLevelPathName(int index) const;
    const core::string& GetLevelFileName(int index) const;
    int GetSceneCount() const { return int(scenes.size()); }
    // The build index of a scene named by its name, its path without the
    // first folder and extension, or its full path (ASCII case ignored); -1.
    int GetSceneIndex(const core::string& name) const;
    Hash128 GetClassHash(const TypeRecord* type) const;
    Hash128 GetScriptHash(const Hash128& key) const;

    // False for a build made by an engine older than the oldest one read.
    bool IsCompatible() const { return m_Compatible; }
    bool GetIsDebugBuild() const { return isDebugBuild; }
    bool GetUsesOnMouseEvents() const { return usesOnMouseEvents; }
    bool GetEnableDynamicBatching() const { return enableDynamicBatching; }
    bool GetHasShadows() const { return hasShadows; }
    bool GetHasSoftShadows() const { return hasSoftShadows; }
    bool GetHasLocalLightShadows() const { return hasLocalLightShadows; }
    bool GetHasClusterRendering() const { return hasClusterRendering; }
    const core::string& GetVersion() const { return m_Version; }
    const core::string& GetAuthToken() const { return m_AuthToken; }
    const StoredGUID& GetBuildGUID() const { return buildGUID; }
    const dynamic_array<int32_t>& GetGraphicsAPIs() const { return m_GraphicsAPIs; }
    const std::vector<core::string>& GetScenes() const { return scenes; }
    const std::vector<core::string>& GetPreloadedPlugins() const { return preloadedPlugins; }

    // For the tools that write the global managers file and for tests.
    std::vector<core::string> scenes;
    std::vector<core::string> preloadedPlugins;
    std::vector<core::string> enabledVRDevices;
    std::vector<core::string> buildTags;
    StoredGUID buildGUID;
    bool unusedFlags[7] = {};  // read and carried, never used by the player
    bool enableDynamicBatching = true;
    bool hasShadows = true;
    bool hasSoftShadows = true;
    bool hasLocalLightShadows = true;
    bool isDebugBuild = true;
    bool usesOnMouseEvents = true;
    bool hasClusterRendering = false;
    core::string m_AuthToken;
    core::string m_Version;
    StoredMap<ClassHashEntry> runtimeClassHashes;
    StoredMap<ScriptHashEntry> scriptHashes;
    dynamic_array<int32_t> m_GraphicsAPIs;

private:
    void AfterRead();

    std::vector<core::string> m_LevelNames;
    bool m_Compatible = true;
};

// The stored names of the flags the player carries without using them.
inline constexpr const char* kBuildSettingsUnusedFlagNames[7] = {"reservedFlag1", "reservedFlag2", "reservedFlag3",
                                                                 "reservedFlag4", "reservedFlag5", "reservedFlag6",
                                                                 "reservedFlag7"};

template <class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    // The manager bases store nothing of their own.
    transfer.SetVersion(kStoredVersion);
    TRANSFER(scenes);
    TRANSFER(preloadedPlugins);
    TRANSFER(enabledVRDevices);
    TRANSFER(buildTags);
    TRANSFER(buildGUID);
    for (int i = 0; i < 6; ++i)
        transfer.Transfer(unusedFlags[i], kBuildSettingsUnusedFlagNames[i]);
    TRANSFER(hasShadows);
    TRANSFER(hasSoftShadows);
    TRANSFER(hasLocalLightShadows);
    transfer.Transfer(unusedFlags[6], kBuildSettingsUnusedFlagNames[6]);
    TRANSFER(enableDynamicBatching);
    TRANSFER(isDebugBuild);
    TRANSFER(usesOnMouseEvents);
    TRANSFER(hasClusterRendering);
    transfer.Align();
    TRANSFER(m_Version);
    transfer.Align();
    TRANSFER(m_AuthToken);
    transfer.Align();
    TRANSFER(runtimeClassHashes);
    TRANSFER(scriptHashes);
    TRANSFER(m_GraphicsAPIs);
    if (transfer.IsReading())
        AfterRead();
}

// Entry 10 of the manager table, or null while it is not loaded.
BuildSettings* GetBuildSettingsPtr();
// The path without its extension and, when it starts with "Assets/" (ASCII
// case ignored), without that folder.
core::string GetScenePathWithoutAssetsFolder(const core::string& path);
// ConvertToScenePath comes with Runtime/CoreServices/Files/ScenePathNames.h.
