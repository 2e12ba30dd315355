/*
 * Converts the analytics values to and from JSON and settles the cloud user id. ToJson and
 * FromJson wrap a transfer around the virtual Write and Read, where the derived class runs the
 * base part first and so keeps the key order fixed. GetCloudUserId is separate from them: it tries
 * its sources in turn and keeps the result in the settings, so later calls return early. An id
 * taken from an earlier values file or newly generated is also written to the preferences for the
 * next run.
 */
#include "Runtime/OnlineServices/Analytics/PersistentValues.h"

#include <string>

#include "Platform/System/StoredFiles.h"
#include "Runtime/CoreServices/Hashing/Identifiers.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/FileSystem/Utilities/ApplicationFolders.h"
#include "Runtime/OnlineServices/Analytics/OmbraConnectSettings.h"
#include "Runtime/Persistence/Transfer/JsonReadTransfer.h"
#include "Runtime/Persistence/Transfer/JsonWriteTransfer.h"
#include "Runtime/Player/Platform/PlayerPrefs.h"
#include "Runtime/Player/Settings/PlayerSettings.h"

namespace OmbraEngine::Connect
{
namespace
{
// Earlier values files are small; anything larger is not one.
constexpr size_t kMaxEarlierValuesFile = size_t(1) << 20;
}  // namespace

void BasePersistentValues::Reset()
{
    appInfoHash = 0;
    appInstalled = false;
    configEtag.clear();
}

void BasePersistentValues::Read(JsonReadTransfer& transfer)
{
    transfer.Transfer(configEtag, "config_etag");
    transfer.Transfer(appInfoHash, "app_info_hash");
    transfer.Transfer(appInstalled, "app_installed");
    transfer.Transfer(engineVersion, "engine_ver");
    transfer.Transfer(appVersion, "app_ver");
}

// The key names must match those in Read; a name changed on one side only would read as absent and
// leave its field unchanged.
void BasePersistentValues::Write(JsonWriteTransfer& transfer)
{
    transfer.Transfer(configEtag, "config_etag");
    transfer.Transfer(appInfoHash, "app_info_hash");
    transfer.Transfer(appInstalled, "app_installed");
    transfer.Transfer(engineVersion, "engine_ver");
    transfer.Transfer(appVersion, "app_ver");
}

void PersistentValues::Reset()
{
    BasePersistentValues::Reset();
    customEventTime = 0;
    customEventCount = 0;
}

void PersistentValues::Read(JsonReadTransfer& transfer)
{
    BasePersistentValues::Read(transfer);
    transfer.Transfer(customEventTime, "custom_event_time");
    transfer.Transfer(customEventCount, "custom_event_count");
}

void PersistentValues::Write(JsonWriteTransfer& transfer)
{
    BasePersistentValues::Write(transfer);
    transfer.Transfer(customEventTime, "custom_event_time");
    transfer.Transfer(customEventCount, "custom_event_count");
}

core::string PersistentValues::ToJson()
{
    JsonWriteTransfer transfer(0);
    Write(transfer);
    core::string text;
    transfer.WriteToString(text);
    return text;
}

bool PersistentValues::FromJson(const core::string& text)
{
    // Empty text is a success that changes nothing, so a caller can tell it from text that failed
    // to parse.
    if (text.empty())
        return true;
    JsonReadTransfer transfer(text.c_str(), text.size(), 0);
    // Tested before Read, so that text with a parse error leaves every field untouched.
    if (transfer.HasParseError())
        return false;
    Read(transfer);
    return true;
}

// --- the cloud user id ---------------------------------------------------------------------------

bool IsHexUserId(const core::string& id)
{
    // With the length fixed at 32, a GUID written with hyphens is refused, as is an empty id; both
    // letter cases pass.
    if (id.size() != 32)
        return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

core::string FindUserIdInValuesText(const core::string& text)
{
    static constexpr const char kKey[] = "\"userid\":\"";
    // This is a literal search and not a JSON parse: a space after the colon prevents a match.
    const size_t at = text.find(kKey);
    if (at == core::string::npos)
        return core::string();
    // sizeof counts the terminating null, hence the minus 1. In {"userid":"ab"} the key is found
    // at 1, begin is 11, end is 13 and the result is ab.
    const size_t begin = at + sizeof(kKey) - 1;
    const size_t end = text.find('"', begin);
    if (end == core::string::npos)
        return core::string();
    return text.substr(begin, end - begin);
}

core::string ReadEarlierUserId(const core::string& persistentDataPath, const core::string& cloudProjectId)
{
    const char* const folders[] = {"%s/Ombra/%s/Analytics", "%s/Ombra/%s/Cloud/Analytics"};
    for (const char* folder : folders)
    {
        // For "/data" and project "p1" the first try is /data/Ombra/p1/Analytics/values, the
        // second /data/Ombra/p1/Cloud/Analytics/values.
        const core::string path = Format(folder, persistentDataPath.c_str(), cloudProjectId.c_str()) + "/values";
        std::string data;
        std::string error;
        const StoredFileRead result = ReadFileBounded(path.c_str(), kMaxEarlierValuesFile, data, error);
        // Only a missing or failed file leads on to the next folder; any other outcome short of a
        // full read ends the search without an id.
        if (result == StoredFileRead::Missing || result == StoredFileRead::Failed)
            continue;
        if (result != StoredFileRead::Read)
            return core::string();
        // A file that opened ends the search, whatever it holds; an id that
        // is not one the client could have drawn (and that would go into
        // requests) is no id.
        const core::string id = FindUserIdInValuesText(core::string(data.data(), data.size()));
        return IsHexUserId(id) ? id : core::string();
    }
    return core::string();
}

core::string GetCloudUserId(OmbraConnectSettings* settings)
{
    if (settings == nullptr)
        return core::string();
    if (!settings->cloudUserId.empty())
        return settings->cloudUserId;
    // The cache is filled before the value is judged. A rejected value does not stay there,
    // because the earlier-file lookup below overwrites it.
    settings->cloudUserId = PrefsGetString(core::string(kCloudUserIdPreference), core::string());
    if (!settings->cloudUserId.empty() && settings->cloudUserId != kZeroUserId)
        return settings->cloudUserId;

    const PlayerSettings* player = GetPlayerSettingsPtr();
    const core::string persistent = GetPersistentDataPath();
    // An empty persistent path must skip the lookup, since the folder patterns would otherwise
    // yield a path starting at the file system root. Without player settings the project part is
    // empty.
    settings->cloudUserId = persistent.empty()
                                ? core::string()
                                : ReadEarlierUserId(persistent, player != nullptr ? player->GetCloudProjectId() : "");
    if (!settings->cloudUserId.empty())
    {
        // Copied to the preferences so that the next run finds the id there and need not search
        // the files.
        PrefsSetString(core::string(kCloudUserIdPreference), settings->cloudUserId);
        return settings->cloudUserId;
    }

    uint8_t guid[kUUIDByteCount];
    GenerateUUID(guid);
    settings->cloudUserId = UUIDToHexString(guid);
    PrefsSetString(core::string(kCloudUserIdPreference), settings->cloudUserId);
    // A generated id exists nowhere else, so it is saved at once; if it were lost, the next run
    // would draw a different one. An id taken from a file could be found there again.
    PrefsSave();
    return settings->cloudUserId;
}
}  // namespace OmbraEngine::Connect
