#pragma once
// The remote configuration of the analytics client: the parsed "connect"
// section (ConfigValue with its defaults), the listeners of the document's
// sections (ConfigListenerMap), the store of the "prefs" section
// (RemoteSettingsStore) and the request that fetches the document.
//
// Parsing rules (a section is read only when it is a JSON object; every key
// is optional and an absent key leaves its field as it was; ConfigValue is
// never reset between documents):
// - booleans: true/false; a string only when it is "true"; a number when
//   not 0; any other kind false. Strings as they stand.
// - "protocol_version" and the grouping values through the engine's JSON
//   conversions (a number, decimal text; other kinds 0).
// - Lists: of the first 20 entries the non-zero ones replace the list; with
//   none the list keeps its content.
// - "resume_timeout_in_sec" replaces its field only when not 0.
// - "prefs": the store is emptied, then each member stored by kind (32-bit
//   integer 0, other number 1, bool 2, string 3; other kinds skipped with a
//   debug line); a name met twice keeps its first value. Then the managed
//   OmbraEngine.RemoteSettings.CallOnUpdate is posted to the main thread.
//
// Threads: Dispatch runs on the cloud job thread (the parse into a
// ConfigValue the client hands in, the store under its lock); the listener
// map is changed on the main thread while no dispatch runs; the posted
// managed call runs on the main thread.

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/CoreServices/Callbacks/CallbackArray.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/OnlineServices/CloudService/RestClient.h"

class JsonReadTransfer;

namespace OmbraEngine::Connect
{
struct GroupingConfig
{
    uint32_t maxNumInQueue = 300;
    uint32_t maxNumInGroup = 30;
    uint32_t minWaitNumInGroup = 1;
    uint32_t maxTimeoutInSec = 300;
    uint32_t archivedSessionExpiryTimeInSec = 2592000;
    uint32_t maxContinuousRequest = 20;
    uint32_t maxContinuousRequestTimeoutInSec = 60;
};

struct SessionConfig
{
    int32_t resumeTimeoutInSec = 1800;
    std::vector<int32_t> dispatchRetryInSec{1, 2, 30, 60, 120, 300};
    GroupingConfig grouping;
};

struct ConfigValue
{
    static constexpr size_t kMaxListEntries = 20;

    bool enabled = true;
    core::string eventsEndPoint;
    core::string eventsNewEndPoint;
    core::string configEndPoint;  // not in the document: the base of the request
    int32_t protocolVersion = -1;
    std::vector<int32_t> appRunningTimeoutInSec{60, 120, 120, 300, 600, 900};
    SessionConfig session;
};

// The defaults with the end points of the given hosts ("" : no end point).
ConfigValue MakeDefaultConfigValue(const core::string& configurationHost, const core::string& eventsHost,
                                   const core::string& newEventsHost);

inline constexpr const char* kConnectSection = "connect";
inline constexpr const char* kPrefsSection = "prefs";
inline constexpr const char* kConfigFileName = "config";

// A section listener: user data, the section name, the reader on the
// document's root.
using ConfigSectionListener = CallbackArray<const char*, JsonReadTransfer&>::CallbackWithUserData;

// The "connect" listener; user data: the ConfigValue to fill.
void ReadConnectSection(void* target, const char* section, JsonReadTransfer& reader);

class ConfigListenerMap
{
public:
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    bool Register(const char* section, ConfigSectionListener listener, void* userData);
    void Unregister(const char* section, ConfigSectionListener listener, void* userData);
    bool IsRegistered(const char* section, ConfigSectionListener listener, void* userData) const;
    // Parses the text and calls the listeners of every section it holds, in
    // section-name order; false when the text is no JSON object.
    bool Dispatch(const core::string& text);

private:
    std::map<core::string, CallbackArray<const char*, JsonReadTransfer&>> m_Sections;
    std::atomic<int32_t> m_RefCount{1};
};

struct RemoteSettingValue
{
    enum Kind : int32_t
    {
        kInt = 0,
        kFloat = 1,
        kBool = 2,
        kString = 3,
    };
    int32_t kind = kInt;
    union {
        int32_t intValue;
        double floatValue;
        uint8_t boolValue;
        uint64_t bits = 0;
    };
    core::string text;
};

class RemoteSettingsStore
{
public:
    // The "prefs" listener; user data: the store.
    static void ReadPrefsSection(void* store, const char* section, JsonReadTransfer& reader);

    // A copy of the settings (any thread).
    std::map<core::string, RemoteSettingValue> GetSettings() const;
    size_t GetCount() const;

    bool listenerRegistered = false;

private:
    mutable Mutex m_Mutex;
    std::map<core::string, RemoteSettingValue> m_Settings;
};

// Posts OmbraEngine.RemoteSettings.CallOnUpdate to the main-thread queue (a
// call that does nothing while no such managed class exists).
void PostRemoteSettingsUpdate();

// The request of the remote configuration.
struct ConfigurationRequest
{
    core::string url;
    CloudWebService::WWWRestHeaderMap headers;
};
struct ConfigurationRequestValues
{
    core::string baseUrl;  // the configuration end point or its override
    core::string appid;
    core::string cloudProjectId;
    core::string cloudUserId;  // the common header's "clouduserid" (empty)
    core::string userId;       // the cloud user id
    core::string deviceId;
    core::string localProjectId;
    core::string buildGuid;
    core::string entityTag;
    uint64_t sessionId = 0;
    bool debugBuild = false;
};
ConfigurationRequest MakeConfigurationRequest(const ConfigurationRequestValues& values);
}  // namespace OmbraEngine::Connect
