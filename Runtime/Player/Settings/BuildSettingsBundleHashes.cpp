#include "Runtime/Player/Settings/BuildSettingsBundleHashes.h"

#include "Runtime/FileSystem/AssetBundles/AssetBundleBuildHashes.h"
#include "Runtime/Player/Settings/BuildSettings.h"

namespace
{
// Zero hashes while the build settings are not loaded.
class BuildSettingsHashes final : public AssetBundleBuildHashes
{
public:
    Hash128 GetClassHash(const TypeRecord* type) override
    {
        const BuildSettings* settings = GetBuildSettingsPtr();
        return settings != nullptr ? settings->GetClassHash(type) : Hash128();
    }
    Hash128 GetScriptHash(const Hash128& scriptID) override
    {
        const BuildSettings* settings = GetBuildSettingsPtr();
        return settings != nullptr ? settings->GetScriptHash(scriptID) : Hash128();
    }
};

BuildSettingsHashes s_Hashes;
}  // namespace

void InstallBuildSettingsBundleHashes()
{
    g_AssetBundleBuildHashes.Set(&s_Hashes);
}

void RemoveBuildSettingsBundleHashes()
{
    if (g_AssetBundleBuildHashes.GetInstalled() == &s_Hashes)
        g_AssetBundleBuildHashes.Set(nullptr);
}
