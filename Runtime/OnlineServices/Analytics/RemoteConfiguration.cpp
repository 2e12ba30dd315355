/*
 * Builds the request for the remote configuration and distributes the fetched document to its
 * section listeners. Dispatch parses the text once and lends the same reader to the listeners of
 * each registered section that the root contains. ReadConnectSection fills a ConfigValue through
 * nested reader structs, and ReadPrefsSection replaces the contents of the settings store, then
 * posts the managed update. The connect readers combine the engine's transfer, which converts
 * values, with the raw JSON node, which shows a value's kind. The listener map has no lock of its
 * own, so registration must not overlap a dispatch.
 */
#include "Runtime/OnlineServices/Analytics/RemoteConfiguration.h"

#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Jobs/BackgroundJobQueue.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Serialize/SerializeTraits.h"
#include "Runtime/CoreServices/Utilities/EngineVersion.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/CoreServices/Utilities/StringUtilities.h"
#include "Runtime/Persistence/Transfer/JsonDocument.h"
#include "Runtime/Persistence/Transfer/JsonReadTransfer.h"
#include "Runtime/Player/System/PlatformIdentity.h"
#include "Runtime/Scripting/Invocation/ManagedInvocation.h"

namespace OmbraEngine::Connect
{
namespace
{
// A null node, a node that is no object, an absent member and a member of another kind all give
// null, so callers need one test. The result points into the reader's document and is valid only
// as long as that is.
const JsonValue* ChildObject(const JsonValue* node, const char* name)
{
    if (node == nullptr || !node->IsObject())
        return nullptr;
    const auto found = node->FindMember(name);
    if (found == node->MemberEnd() || !found->value.IsObject())
        return nullptr;
    return &found->value;
}

// The section's own boolean rule (stricter than the engine reader's about
// text: only "true" counts).
void ReadBool(const JsonValue& object, const char* name, bool& out)
{
    // An absent key keeps the current value, but a present one always sets it: 0.5 gives true,
    // while "TRUE", "1" and null give false.
    const auto found = object.FindMember(name);
    if (found == object.MemberEnd())
        return;
    const JsonValue& value = found->value;
    if (value.IsBool())
        out = value.GetBool();
    else if (value.IsString())
        out = std::strcmp(value.GetString(), "true") == 0;
    else if (value.IsNumber())
        out = value.GetDouble() != 0.0;
    else
        out = false;
}

// Reads a list through the engine's conversions; its non-zero entries
// among the first 20 replace `out` when there is one.
void ReadList(JsonReadTransfer& reader, const char* name, std::vector<int32_t>& out)
{
    // Read into a local list first, so that an absent key or a list without usable entries cannot
    // disturb the current content.
    std::vector<int32_t> read;
    reader.Transfer(read, name);
    // This reports on the transfer just above; another transfer placed between them would change
    // the answer.
    if (!reader.DidReadLastField())
        return;
    std::vector<int32_t> kept;
    // The limit counts positions, not kept entries, so zeros use up places too. [0, 5, 0, 7] gives
    // {5, 7}; [0, 0] leaves the list as it was.
    for (size_t i = 0; i < read.size() && i < ConfigValue::kMaxListEntries; ++i)
        if (read[i] != 0)
            kept.push_back(read[i]);
    if (!kept.empty())
        out = kept;
}

// Lets the transfer write straight into an existing GroupingConfig. The target is borrowed for the
// length of one transfer, and a key that is absent leaves its field alone.
struct GroupingReader
{
    DECLARE_SERIALIZE(GroupingConfig)
    GroupingConfig* target;
};
template <class TransferFunction>
void GroupingReader::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(target->maxNumInQueue, "max_num_in_queue");
    transfer.Transfer(target->maxNumInGroup, "max_num_in_group");
    transfer.Transfer(target->minWaitNumInGroup, "min_wait_num_in_group");
    transfer.Transfer(target->maxTimeoutInSec, "max_timeout_in_sec");
    transfer.Transfer(target->archivedSessionExpiryTimeInSec, "archived_session_expiry_time_in_sec");
    transfer.Transfer(target->maxContinuousRequest, "max_continuous_request");
    transfer.Transfer(target->maxContinuousRequestTimeoutInSec, "max_continuous_request_timeout_in_sec");
}

// The node must be the very object the transfer enters for this section: values come through the
// transfer, while the kind checks look at the node.
struct SessionReader
{
    DECLARE_SERIALIZE(SessionConfig)
    SessionConfig* target;
    const JsonValue* node;
};
template <class TransferFunction>
void SessionReader::Transfer(TransferFunction& transfer)
{
    // Starts at 0 so that an absent key and an explicit 0 look alike; both keep the current
    // timeout.
    int32_t resume = 0;
    transfer.Transfer(resume, "resume_timeout_in_sec");
    if (resume != 0)
        target->resumeTimeoutInSec = resume;
    ReadList(transfer, "dispatch_retry_in_sec", target->dispatchRetryInSec);
    // The kind is checked first, so a "grouping" that is a list, text or null is skipped and the
    // current grouping values stay.
    if (ChildObject(node, "grouping") != nullptr)
    {
        GroupingReader grouping{&target->grouping};
        transfer.Transfer(grouping, "grouping");
    }
}

struct ConnectReader
{
    DECLARE_SERIALIZE(ConfigValue)
    ConfigValue* target;
    const JsonValue* node;
};
template <class TransferFunction>
void ConnectReader::Transfer(TransferFunction& transfer)
{
    // Read from the node and not through the transfer, because the engine's own boolean conversion
    // accepts more text than this section allows.
    ReadBool(*node, "enabled", target->enabled);
    transfer.Transfer(target->eventsEndPoint, "events_end_point");
    transfer.Transfer(target->eventsNewEndPoint, "events_new_end_point");
    transfer.Transfer(target->protocolVersion, "protocol_version");
    ReadList(transfer, "app_running_timeout_in_sec", target->appRunningTimeoutInSec);
    if (const JsonValue* session = ChildObject(node, "session"))
    {
        SessionReader reader{&target->session, session};
        transfer.Transfer(reader, "session");
    }
}

// An empty host must stay an empty URL; formatting it would give non-empty text that looks like an
// end point but names no host.
core::string EventsUrl(const core::string& host)
{
    return host.empty() ? core::string() : Format("https://%s/v1/events", host.c_str());
}
}  // namespace

ConfigValue MakeDefaultConfigValue(const core::string& configurationHost, const core::string& eventsHost,
                                   const core::string& newEventsHost)
{
    // Fields other than the three end points keep their member initialisers, so a document with
    // few keys still leaves a complete configuration. The configuration end point gets no path, as
    // MakeConfigurationRequest appends a slash and the file name.
    ConfigValue value;
    value.eventsEndPoint = EventsUrl(eventsHost);
    value.eventsNewEndPoint = EventsUrl(newEventsHost);
    value.configEndPoint = configurationHost.empty() ? core::string() : Format("https://%s", configurationHost.c_str());
    return value;
}

void ReadConnectSection(void* target, const char* section, JsonReadTransfer& reader)
{
    // A "connect" that is not an object ends here, before anything in the target has been written.
    const JsonValue* node = ChildObject(AsJsonValue(reader.GetCurrentNode()), section);
    if (node == nullptr)
        return;
    ConnectReader connect{static_cast<ConfigValue*>(target), node};
    reader.Transfer(connect, section);
}

// --- the listener map ---------------------------------------------------------------------------

void ConfigListenerMap::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The count starts at 1 for the creator, and the object must come from new. The
    // acquire-release order lets the deleting thread see what other holders wrote before they
    // released.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

bool ConfigListenerMap::Register(const char* section, ConfigSectionListener listener, void* userData)
{
    // The index operator creates the section's array on first use. Unregister and IsRegistered use
    // find instead, so asking about an unknown section adds no entry.
    return m_Sections[core::string(section)].Register(listener, userData);
}

void ConfigListenerMap::Unregister(const char* section, ConfigSectionListener listener, void* userData)
{
    const auto found = m_Sections.find(core::string(section));
    if (found != m_Sections.end())
        found->second.Unregister(listener, userData);
}

bool ConfigListenerMap::IsRegistered(const char* section, ConfigSectionListener listener, void* userData) const
{
    const auto found = m_Sections.find(core::string(section));
    return found != m_Sections.end() && found->second.IsRegistered(listener, userData);
}

bool ConfigListenerMap::Dispatch(const core::string& text)
{
    // The reader lives on this stack frame, so listeners must not keep it or any node obtained
    // from it.
    JsonReadTransfer reader(text.c_str(), text.size(), 0);
    const JsonValue* root = AsJsonValue(reader.GetCurrentNode());
    // Checked before the first listener runs, so a broken document reaches none of them and leaves
    // earlier values in place.
    if (reader.HasParseError() || root == nullptr || !root->IsObject())
        return false;
    // The walk follows the registered sections, so unknown ones in the document are ignored and
    // the result is still true. The map's order puts "connect" before "prefs".
    for (const auto& [section, listeners] : m_Sections)
        if (root->HasMember(section.c_str()))
            listeners.Invoke(section.c_str(), reader);
    return true;
}

// --- the remote settings ------------------------------------------------------------------------

void RemoteSettingsStore::ReadPrefsSection(void* userData, const char* section, JsonReadTransfer& reader)
{
    const JsonValue* prefs = ChildObject(AsJsonValue(reader.GetCurrentNode()), section);
    // A "prefs" of another kind leaves the store as it was and posts no update.
    if (prefs == nullptr)
        return;
    RemoteSettingsStore& store = *static_cast<RemoteSettingsStore*>(userData);
    {
        // One lock covers both the clearing and the refilling, so a reader on another thread sees
        // the old set or the new one, never a partial one. It is released before the update is
        // posted.
        Mutex::AutoLock lock(store.m_Mutex);
        store.m_Settings.clear();
        for (const auto& member : prefs->GetObject())
        {
            RemoteSettingValue value;
            const JsonValue& node = member.value;
            // The narrowest number kind is tested first: 7 is stored as an integer, 7.5 as a
            // float.
            if (node.IsInt())
            {
                value.kind = RemoteSettingValue::kInt;
                value.intValue = node.GetInt();
            }
            else if (node.IsDouble())
            {
                value.kind = RemoteSettingValue::kFloat;
                value.floatValue = node.GetDouble();
            }
            else if (node.IsBool())
            {
                value.kind = RemoteSettingValue::kBool;
                value.boolValue = node.GetBool() ? 1 : 0;
            }
            else if (node.IsString())
            {
                value.kind = RemoteSettingValue::kString;
                // The explicit length keeps text that contains a null character whole.
                value.text.assign(node.GetString(), node.GetStringLength());
            }
            else
            {
                // Null, lists, objects and integers beyond 32 bits have no
                // stored kind.
                LogStringFormat("Remote settings: '%s' is of a kind that is not stored", member.name.GetString());
                continue;
            }
            // emplace does not overwrite, so {"a":1,"a":2} stores 1.
            store.m_Settings.emplace(core::string(member.name.GetString(), member.name.GetStringLength()), value);
        }
    }
    PostRemoteSettingsUpdate();
}

std::map<core::string, RemoteSettingValue> RemoteSettingsStore::GetSettings() const
{
    Mutex::AutoLock lock(m_Mutex);
    // The copy is made while the lock is held; the caller can then walk it without blocking a
    // dispatch.
    return m_Settings;
}

size_t RemoteSettingsStore::GetCount() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Settings.size();
}

void PostRemoteSettingsUpdate()
{
    BackgroundJobQueue* queue = GetBackgroundJobQueue();
    // Without a job queue the notification is dropped; the settings already stored remain
    // readable.
    if (queue == nullptr)
        return;
    // The job captures nothing and takes no user data, so it does not depend on the store still
    // existing when it runs. The managed method is looked up inside the job, on the main thread.
    queue->ScheduleMainThreadJob(
        [](void*) {
            ManagedInvocation invocation("OmbraEngine.dll", "OmbraEngine", "RemoteSettings", "CallOnUpdate");
            if (invocation.GetMethod() != nullptr)
                invocation.Invoke();
        },
        nullptr);
}

// --- the request --------------------------------------------------------------------------------

ConfigurationRequest MakeConfigurationRequest(const ConfigurationRequestValues& values)
{
    ConfigurationRequest request;
    // The project id only decides which form is used; the file name comes from the appid. With
    // appid "a1" the path ends in /a1.json, and without a project id it ends in
    // /localproject.json.
    request.url = values.cloudProjectId.empty() ? Format("%s/localproject.json", values.baseUrl.c_str())
                                                : Format("%s/%s.json", values.baseUrl.c_str(), values.appid.c_str());
    CloudWebService::WWWRestHeaderMap& headers = request.headers;
    headers["platform"] = GetPlatformName();
    headers["clouduserid"] = values.cloudUserId;
    headers["userid"] = values.userId;
    headers["debug_device"] = values.debugBuild ? "true" : "false";
    headers["platformid"] = IntToString(GetRuntimePlatform());
    headers["deviceid"] = values.deviceId;
    headers["sdk_ver"] = Format("u%s", kEngineVersionString);
    headers["localprojectid"] = values.localProjectId;
    headers["appid"] = values.appid;
    headers["sessionid"] = UInt64ToString(values.sessionId);
    headers["build_guid"] = values.buildGuid;
    // The tag makes the request conditional: a server whose document still matches can answer 304
    // without a body. Without a stored tag the header is left out, so the full document is
    // requested.
    if (!values.entityTag.empty())
        headers["If-None-Match"] = values.entityTag;
    return request;
}
}  // namespace OmbraEngine::Connect
