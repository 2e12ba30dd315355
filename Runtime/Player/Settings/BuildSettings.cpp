#include "Runtime/Player/Settings/BuildSettings.h"

#include <algorithm>

#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/CoreServices/Utilities/EngineVersion.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/CoreServices/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/Types/TypeRegistry.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

OMBRA_BIND_OBJECT_CLASS(BuildSettings, nullptr, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(BuildSettings);

namespace
{
bool ClassHashLess(const ClassHashEntry& a, const ClassHashEntry& b)
{
    if (a.first != b.first)
        return a.first < b.first;
    return a.second < b.second;
}

bool ScriptHashLess(const BuildSettings::ScriptHashEntry& a, const BuildSettings::ScriptHashEntry& b)
{
    return a.first < b.first;
}

const core::string kEmpty;
}  // namespace

const TypeRecord* ResolveStoredClassID(int32_t classID)
{
    if (classID == -1 || GetTypeRegistry() == nullptr)
        return nullptr;
    if (const TypeRecord* type = GetTypeRegistry()->FindTypeByClassID(classID))
        return type;
    return GetTypeRegistry()->GetUnregisteredType(classID);
}

BuildSettings::BuildSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_AuthToken(label), m_Version(kDefaultVersion, label), m_GraphicsAPIs(label)
{
}

void BuildSettings::AfterRead()
{
    EngineVersion stored;
    stored.Parse(m_Version.c_str());  // a malformed text is reported; the fields parsed so far count
    EngineVersion oldest;
    oldest.Parse(kOldestCompatibleVersion);
    m_Compatible = !stored.IsLess(oldest);
    if (!m_Compatible)
        ErrorString("Incompatible build settings.");

    std::sort(runtimeClassHashes.entries.begin(), runtimeClassHashes.entries.end(), &ClassHashLess);
    std::sort(scriptHashes.entries.begin(), scriptHashes.entries.end(), &ScriptHashLess);
}

void BuildSettings::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    m_LevelNames.clear();
    for (size_t i = 0; i < scenes.size(); ++i)
        m_LevelNames.push_back(Format("level%d", int(i)));
}

core::string BuildSettings::GetLevelPathName(int index) const
{
    if (index < 0 || size_t(index) >= scenes.size())
        return core::string();
    return scenes[size_t(index)];
}

const core::string& BuildSettings::GetLevelFileName(int index) const
{
    if (index < 0 || size_t(index) >= m_LevelNames.size())
        return kEmpty;
    return m_LevelNames[size_t(index)];
}

int BuildSettings::GetSceneIndex(const core::string& name) const
{
    ASSERT_MAIN_THREAD();
    const bool hasFolder = std::find(name.begin(), name.end(), '/') != name.end();
    if (!hasFolder)
    {
        for (size_t i = 0; i < scenes.size(); ++i)
            if (StrICmp(DeletePathNameExtension(GetLastPathNameComponent(scenes[i])).c_str(), name.c_str()) == 0)
                return int(i);
        return -1;
    }
    for (size_t i = 0; i < scenes.size(); ++i)
        if (StrICmp(scenes[i].c_str(), name.c_str()) == 0)
            return int(i);
    for (size_t i = 0; i < scenes.size(); ++i)
        if (StrICmp(GetScenePathWithoutAssetsFolder(scenes[i]).c_str(), name.c_str()) == 0)
            return int(i);
    return -1;
}

Hash128 BuildSettings::GetClassHash(const TypeRecord* type) const
{
    const auto& entries = runtimeClassHashes.entries;
    auto found = std::lower_bound(entries.begin(), entries.end(), type,
                                  [](const ClassHashEntry& entry, const TypeRecord* key) { return entry.first < key; });
    return found != entries.end() && found->first == type ? found->second : Hash128();
}

Hash128 BuildSettings::GetScriptHash(const Hash128& key) const
{
    const auto& entries = scriptHashes.entries;
    auto found = std::lower_bound(entries.begin(), entries.end(), key,
                                  [](const ScriptHashEntry& entry, const Hash128& k) { return entry.first < k; });
    return found != entries.end() && found->first == key ? found->second : Hash128();
}

BuildSettings* GetBuildSettingsPtr()
{
    return static_cast<BuildSettings*>(GetGameManagerPtr(ManagerIndex::BuildSettings));
}

core::string GetScenePathWithoutAssetsFolder(const core::string& path)
{
    core::string result = DeletePathNameExtension(path);
    if (StrNICmp(result.c_str(), "Assets/", 7) == 0)
        result = core::string(result.c_str() + 7, result.size() - 7);
    return result;
}
