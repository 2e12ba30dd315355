#pragma once
// The analytics client's values kept across runs, and the cloud user id.
//
// PersistentValues is one JSON object, its keys written and read in the
// order of the fields below; the client stores its text as the file
// "values" of the service folder, or as the preference
// "ombra.analytics_values" when there is no persistent data path. Reading
// leaves absent keys as they are; text that is not a JSON object reads
// nothing. Reset keeps "engine_ver" and "app_ver".
//
// The cloud user id (GetCloudUserId): the settings' cache, else the
// preference "ombra.cloud_userid" unless it is 32 zeros, else the user id
// found in the values file of an earlier analytics folder (accepted only as
// exactly 32 hexadecimal digits), else a new GUID in its 32-digit text form,
// stored and synchronised at once. Without settings the answer is empty.
//
// Main thread, except that the client's restore may run while the main
// thread does not touch the values.

#include <cstdint>

#include "Runtime/CoreServices/Strings/CoreString.h"

class JsonReadTransfer;
class JsonWriteTransfer;

namespace OmbraEngine::Connect
{
struct OmbraConnectSettings;

inline constexpr const char* kAnalyticsValuesPreference = "ombra.analytics_values";
inline constexpr const char* kCloudUserIdPreference = "ombra.cloud_userid";
inline constexpr const char* kSessionIdPreference = "ombra.player_sessionid";
inline constexpr const char* kSessionElapsedPreference = "ombra.player_session_elapsed_time";
inline constexpr const char* kSessionBackgroundPreference = "ombra.player_session_background_time";
inline constexpr const char* kValuesFileName = "values";
inline constexpr const char* kZeroUserId = "00000000000000000000000000000000";

class BasePersistentValues
{
public:
    virtual ~BasePersistentValues() = default;
    virtual void Reset();
    virtual void Read(JsonReadTransfer& transfer);
    virtual void Write(JsonWriteTransfer& transfer);

    core::string configEtag;
    uint32_t appInfoHash = 0;
    bool appInstalled = false;
    core::string engineVersion;
    core::string appVersion;
};

class PersistentValues final : public BasePersistentValues
{
public:
    void Reset() override;
    void Read(JsonReadTransfer& transfer) override;
    void Write(JsonWriteTransfer& transfer) override;

    // The JSON text of every value.
    core::string ToJson();
    // Reads a text (a non-empty one only); false when it did not parse.
    bool FromJson(const core::string& text);

    uint64_t customEventTime = 0;
    uint32_t customEventCount = 0;
};

core::string GetCloudUserId(OmbraConnectSettings* settings);

// The user id of a values text: the text after the first "userid":" up to
// the next double quote; empty without a match or a closing quote.
core::string FindUserIdInValuesText(const core::string& text);
// The user id of the "values" file below "<persistent>/Ombra/<project>/Analytics",
// else ".../Cloud/Analytics"; empty when neither opens or the id is not 32
// hexadecimal digits.
core::string ReadEarlierUserId(const core::string& persistentDataPath, const core::string& cloudProjectId);
bool IsHexUserId(const core::string& id);
}  // namespace OmbraEngine::Connect
