// The analytics client. Sections: the state filter and the common header;
// construction and the session handler; initialisation from the settings;
// the transitions (initialise, configure, run, pause, stop); the remote
// configuration and the file callbacks; events and the device-info check;
// the persistent values; OmbraConnectClient (handler, advertising id, the
// per-frame step); the process-wide objects and their start-up entries.

#include "Runtime/OnlineServices/Analytics/OmbraConnectClient.h"

#include <algorithm>
#include <cstring>

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Hashing/Identifiers.h"
#include "Runtime/CoreServices/Jobs/BackgroundJobQueue.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"
#include "Runtime/CoreServices/Serialize/SerializeTraits.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/CoreServices/Utilities/CommandLine.h"
#include "Runtime/CoreServices/Utilities/EngineVersion.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/FileSystem/Utilities/ApplicationFolders.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsEvents.h"
#include "Runtime/OnlineServices/Analytics/OmbraConnectService.h"
#include "Runtime/OnlineServices/Analytics/OmbraConnectSettings.h"
#include "Runtime/OnlineServices/CloudService/CloudServiceEvent.h"
#include "Runtime/OnlineServices/CloudService/EventRecord.h"
#include "Runtime/Persistence/Transfer/JsonWriteTransfer.h"
#include "Runtime/Player/Loop/PlayerLoopOrder.h"
#include "Runtime/Player/Platform/ApplicationInfo.h"
#include "Runtime/Player/Platform/DeviceInfo.h"
#include "Runtime/Player/Platform/PlatformServicesStartup.h"
#include "Runtime/Player/Platform/PlayerPrefs.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/System/PlatformIdentity.h"

namespace OmbraEngine::Connect
{
using CloudWebService::CloudServiceEvent;
using CloudWebService::CloudServiceHandler;
using CloudWebService::EventRecord;

InstalledSlot<OmbraConnectSettings> g_OmbraConnectSettingsSlot;

namespace
{
constexpr const char* kServiceName = "analytics";
// Seconds between periodic reports when the configuration lists no intervals.
constexpr int32_t kDefaultTickInterval = 3600;

// The process-wide client (GetOmbraConnectClient).
OmbraConnectClient* s_Client = nullptr;
// Clients alive now; work posted to the main thread checks it (main thread only).
std::vector<const BaseOmbraConnectClient*> s_LiveClients;

// The bytes are copied out of the stored form first, so UUIDToHexString works on a plain byte
// array.
core::string GuidText(const StoredGUID& guid)
{
    uint8_t bytes[kUUIDByteCount];
    std::memcpy(bytes, guid.data, sizeof(bytes));
    return UUIDToHexString(bytes);
}

// Empty without build settings, in which case the common header leaves "build_guid" out.
core::string BuildGuidText()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    return build != nullptr ? GuidText(build->GetBuildGUID()) : core::string();
}

bool IsDebugBuild()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    return build != nullptr && build->GetIsDebugBuild();
}

core::string ApplicationVersion()
{
    ApplicationInfoRecord record;
    return GetApplicationVersion(record);
}

// The copy gives Transfer an object it may modify, while the caller's text stays const.
void WriteOptional(JsonWriteTransfer& transfer, const core::string& text, const char* name)
{
    if (text.empty())
        return;
    core::string copy(text);
    transfer.Transfer(copy, name);
}
}  // namespace

// --- the state filter and the common header ------------------------------------------------------

int32_t FilterStateRequest(int32_t current, int32_t request, bool enabled, bool configurationApplied,
                           bool sessionChanged)
{
    // The result is the state to enter, or -1 to ignore the request. The tests run in order, and
    // each relies on the earlier ones having returned. The range test needs idle to be the lowest
    // state number and stopped the highest.
    if (request == current || request < kClientIdle || request > kClientStopped)
        return -1;
    // Idle and stopped clients can only be initialised; asking one to run or pause does nothing.
    if (current == kClientIdle || current == kClientStopped)
        return request == kClientInitialized ? kClientInitialized : -1;
    // Before the first configuration there is nothing to pause.
    if (current == kClientInitialized && request == kClientPaused)
        return -1;
    // A first run goes through the configuring state; ApplyConfiguration asks for running again
    // once the document is in.
    if (current == kClientInitialized && request == kClientRunning)
        return kClientConfiguring;
    // The configuration has arrived by now: if it switched analytics off, the client parks in the
    // paused state instead of running.
    if (current == kClientConfiguring && request == kClientRunning)
        return enabled ? kClientRunning : kClientPaused;
    // A resume within the same session runs at once. A new session, or a pause that came before
    // the configuration was applied, goes through configuring again.
    if (current == kClientPaused && request == kClientRunning)
        return !configurationApplied || sessionChanged ? kClientConfiguring : kClientRunning;
    // What remains is taken as asked, for example running to paused, or paused to stopped.
    return request;
}

core::string CommonHeader::ToJson() const
{
    JsonWriteTransfer transfer(0);
    // The method is const, so Transfer gets local copies. The indices used below follow this
    // order: appid, userid, platform, sdkVersion.
    core::string text[] = {appid, userid, platform, sdkVersion};
    uint64_t session = sessionid;
    uint32_t platformCode = platformid;
    transfer.Transfer(text[0], "appid");
    transfer.Transfer(text[1], "userid");
    transfer.Transfer(session, "sessionid");
    transfer.Transfer(text[2], "platform");
    transfer.Transfer(platformCode, "platformid");
    transfer.Transfer(text[3], "sdk_ver");
    // The key appears only for debug devices; its absence stands for false.
    if (debugDevice)
    {
        bool debug = true;
        transfer.Transfer(debug, "debug_device");
    }
    WriteOptional(transfer, clouduserid, "clouduserid");
    WriteOptional(transfer, cloudprojectid, "cloudprojectid");
    WriteOptional(transfer, organizationid, "organizationid");
    WriteOptional(transfer, localprojectid, "localprojectid");
    WriteOptional(transfer, buildGuid, "build_guid");
    WriteOptional(transfer, machineid, "machineid");
    WriteOptional(transfer, deviceid, "deviceid");
    core::string out;
    transfer.WriteToString(out);
    return out;
}

// --- construction and the session handler -------------------------------------------------------

BaseOmbraConnectClient::BaseOmbraConnectClient() : m_ConfigListeners(new ConfigListenerMap())
{
    // Jobs posted to the main thread carry a bare client pointer and test it against this list
    // before use.
    s_LiveClients.push_back(this);
}

BaseOmbraConnectClient::~BaseOmbraConnectClient()
{
    // Leaving the list means that a job still queued for this client finds it gone and only frees
    // its own data.
    s_LiveClients.erase(std::remove(s_LiveClients.begin(), s_LiveClients.end(), this), s_LiveClients.end());
    DiscardPendingEvents();
    m_ConfigListeners->Release();
}

// Only the address is compared and nothing is read through it, so the pointer may belong to a
// client already destroyed. Main thread only, like the list.
bool BaseOmbraConnectClient::IsLive(const BaseOmbraConnectClient* client)
{
    return std::find(s_LiveClients.begin(), s_LiveClients.end(), client) != s_LiveClients.end();
}

void BaseOmbraConnectClient::OnSessionStateChanged(int32_t state, uint64_t sessionId, uint64_t elapsed)
{
    // The comparison must come before the new id is stored. The flag stays set until OnRun has
    // handled the session, and FilterStateRequest reads it in between.
    m_SessionChanged = sessionId != m_SessionId;
    m_SessionId = sessionId;
    m_SessionElapsed = elapsed;
    switch (state)
    {
    case kSessionPaused: RequestState(kClientPaused); return;
    case kSessionStopped:
        // A stop during a transition has to end here: RequestState would refuse it, yet the lines
        // below would still release the handler that the transition is using.
        if (GetState() == kClientIdle || m_ServiceHandler == nullptr || m_TransitionBusy)
            return;
        // The stop comes first because OnStop sends and flushes through the handler, which is
        // released only afterwards.
        RequestState(kClientStopped);
        if (m_ConnectListenerRegistered)
            m_ConfigListeners->Unregister(kConnectSection, &ReadConnectSection, &m_ParseTarget);
        m_ConnectListenerRegistered = false;
        // Balances the AddRef in OnInitialize. The null pointer makes the next initialisation
        // fetch the handler again.
        m_ServiceHandler->Release();
        m_ServiceHandler = nullptr;
        return;
    case kSessionStarted:
    case kSessionResumed: {
        const int32_t current = GetState();
        // Initialisation is put off until a session starts or resumes; if the settings refuse it,
        // the client stays as it was and tries again at the next such change.
        if ((current == kClientIdle || current == kClientStopped) && !InitializeFromSettings())
            return;
        // The same session goes on, so the advertising identifier is not requested again.
        if (state == kSessionResumed && !m_SessionChanged)
        {
            RequestState(kClientRunning);
            return;
        }
        // True also when the client only got as far as configuring; the event made from the answer
        // then waits in the pending list.
        if (RequestState(kClientRunning))
            RequestAdsId();
        return;
    }
    default: return;
    }
}

// --- initialisation from the settings -----------------------------------------------------------

bool BaseOmbraConnectClient::InitializeFromSettings()
{
    // All checks come before the identity members are stored, so a refusal leaves the state, the
    // appid and the address overrides untouched. Default end points filled in on the way do
    // remain.
    OmbraConnectSettings* settings = GetOmbraConnectSettingsPtr();
    if (settings == nullptr || !settings->analyticsEnabled)
        return false;
    // Test mode chooses the mode and also allows non-interactive runs; otherwise the mode is 0 and
    // a non-interactive process gets no analytics.
    int32_t mode = 0;
    if (settings->testMode)
        mode = settings->testInitMode;
    else if (!IsInteractive())
        return false;
    // An out-of-range test mode falls back to 0 instead of stopping the initialisation.
    if (mode < 0 || mode > 2)
        mode = 0;

    // The address overrides count only in test mode; elsewhere they stay empty and the configured
    // end points apply.
    const core::string configUrl = settings->testMode ? settings->configUrl : core::string();
    const core::string eventUrl = settings->testMode ? settings->eventUrl : core::string();
    {
        // The default end points come from the settings' hosts; a document
        // read before keeps its own.
        Mutex::AutoLock lock(m_ConfigLock);
        const ConfigValue defaults =
            MakeDefaultConfigValue(settings->configurationHost, settings->eventsHost, settings->newEventsHost);
        // Only empty end points are filled, so addresses from a document already read survive a
        // second initialisation.
        if (m_Config.configEndPoint.empty())
            m_Config.configEndPoint = defaults.configEndPoint;
        if (m_Config.eventsEndPoint.empty())
            m_Config.eventsEndPoint = defaults.eventsEndPoint;
        if (m_Config.eventsNewEndPoint.empty())
            m_Config.eventsNewEndPoint = defaults.eventsNewEndPoint;
        // Each of the two purposes needs an address, from the override or from the configuration.
        // The newer events end point is not required.
        const bool hasConfiguration = !configUrl.empty() || !m_Config.configEndPoint.empty();
        const bool hasEvents = !eventUrl.empty() || !m_Config.eventsEndPoint.empty();
        if (!hasConfiguration || !hasEvents)
            return false;
    }

    const PlayerSettings* player = GetPlayerSettingsPtr();
    const core::string cloudProjectId = player != nullptr ? player->GetCloudProjectId() : core::string();
    const core::string localProjectId = player != nullptr ? GuidText(player->GetProductGUID()) : core::string();
    // Without a cloud project the product's GUID stands in, marked by "local." in front.
    const core::string appid = cloudProjectId.empty() ? "local." + localProjectId : cloudProjectId;
    // The appid names the service folder and goes into the configuration's
    // address: only plain name characters.
    if (!CloudServiceHandler::IsValidServiceId(appid))
    {
        WarningString(
            "Analytics: the cloud project id holds characters that cannot name a project; analytics stay off");
        return false;
    }
    if (!configUrl.empty())
        m_ConfigUrlOverride = configUrl;
    // A test address for events serves both end points, so either protocol reaches it.
    if (!eventUrl.empty())
    {
        m_EventsUrlOverride = eventUrl;
        m_NewEventsUrlOverride = eventUrl;
    }
    // These members must be set before the request below, because OnInitialize reads them.
    m_CloudProjectId = cloudProjectId;
    m_LocalProjectId = localProjectId;
    m_Appid = appid;
    m_InitMode = mode;
    // RequestState also returns false when the client is already initialised, which still counts
    // as success here.
    return RequestState(kClientInitialized) || GetState() == kClientInitialized;
}

// --- the transitions ----------------------------------------------------------------------------

bool BaseOmbraConnectClient::RequestState(int32_t request)
{
    // A request made from inside a transition is refused, not queued, so a transition runs to its
    // end before the next can begin.
    if (m_TransitionBusy)
        return false;
    const int32_t current = GetState();
    const int32_t target = FilterStateRequest(current, request, m_Enabled, m_ConfigurationApplied, m_SessionChanged);
    if (target < 0)
        return false;
    m_TransitionBusy = true;
    switch (target)
    {
    case kClientInitialized: OnInitialize(); break;
    // OnConfigure gets the former state as an argument because it overwrites the current one
    // first.
    case kClientConfiguring: OnConfigure(current); break;
    case kClientRunning: OnRun(); break;
    case kClientPaused: OnPause(); break;
    case kClientStopped: OnStop(); break;
    default: break;
    }
    m_TransitionBusy = false;
    // True means that a transition ran, not that the requested state was reached: asking an
    // initialised client to run returns true with the client configuring.
    return true;
}

void BaseOmbraConnectClient::OnInitialize()
{
    SetState(kClientInitialized);
    // Each initialisation needs a configuration applied anew before a resume may go straight to
    // running.
    m_ConfigurationApplied = false;
    m_CommonHeader.appid = m_Appid;
    m_CommonHeader.localprojectid = m_LocalProjectId;
    m_CommonHeader.sdkVersion = Format("u%s", kEngineVersionString);
    m_CommonHeader.platform = GetPlatformName();
    m_CommonHeader.platformid = uint32_t(GetRuntimePlatform());
    m_CommonHeader.debugDevice = IsDebugBuild();
    m_CommonHeader.userid = GetCloudUserId(GetOmbraConnectSettingsPtr());
    // This decides where SaveValues and RestoreValues keep the values: in a file when there is a
    // data folder, otherwise in the preferences.
    m_HasPersistentDataPath = !GetPersistentDataPath().empty();
    // The reference taken here is dropped when the session stops. Without a handler the client
    // still counts as initialised, and later steps test the pointer.
    if (m_ServiceHandler == nullptr)
    {
        m_ServiceHandler = CreateServiceHandler();
        if (m_ServiceHandler == nullptr)
            return;
        m_ServiceHandler->AddRef();
    }
    // Registered at most once until the stop handling unregisters it. The section reader gets
    // m_ParseTarget, not the live configuration, as its target.
    if (!m_ConnectListenerRegistered)
        m_ConnectListenerRegistered = m_ConfigListeners->Register(kConnectSection, &ReadConnectSection, &m_ParseTarget);
    m_ServiceHandler->Initialize(m_Appid, m_InitMode);
    m_ServiceHandler->SetListener(this);
}

void BaseOmbraConnectClient::OnConfigure(int32_t previousState)
{
    SetState(kClientConfiguring);
    // The pause interrupted an earlier configuring, so a read or download is already under way.
    // Its result finds the client configuring again and moves it on; starting a second one here
    // would only repeat the work.
    if (previousState == kClientPaused && !m_ConfigurationApplied)
        return;
    m_ConfigurationApplied = false;
    // The cached file is read once per client, and HandleFileRead then starts the download. Later
    // sessions skip the file and go to the download directly.
    if (m_CachedConfigurationRead)
        RequestRemoteConfiguration();
    else if (m_ServiceHandler != nullptr)
        m_ServiceHandler->ReadFileAsync(kConfigFileName);
}

void BaseOmbraConnectClient::OnRun()
{
    SetState(kClientRunning);
    CloudServiceHandler* handler = m_ServiceHandler;
    // Without a handler nothing is sent, and the session stays marked as changed.
    if (handler == nullptr)
        return;
    const ConfigValue config = GetConfig();
    bool newSession = false;
    // The header still holds the id of the last session that ran, so this also detects a session
    // that was never started, even if the flag is clear.
    if (m_SessionChanged || m_SessionId != m_CommonHeader.sessionid)
    {
        handler->ResetRetries();
        // The id has to be in the header before ToJson below turns it into the queue's header
        // text.
        m_CommonHeader.sessionid = m_SessionId;
        newSession = true;
    }
    const GroupingConfig& grouping = config.session.grouping;
    handler->StartEventQueue(m_CommonHeader.ToJson(), grouping.maxNumInQueue, grouping.maxTimeoutInSec);

    CloudWebService::DispatchConfig& dispatch = m_DispatchConfig;
    // Protocol version 0 selects mode 1, any other version mode 2. Both end points are passed on
    // either way, with an override taking precedence over the configuration.
    dispatch.mode = m_ProtocolVersion != 0 ? 2 : 1;
    dispatch.endPoint1 = !m_EventsUrlOverride.empty() ? m_EventsUrlOverride : config.eventsEndPoint;
    dispatch.endPoint2 = !m_NewEventsUrlOverride.empty() ? m_NewEventsUrlOverride : config.eventsNewEndPoint;
    // m_DispatchConfig is kept between runs, so without clearing, every resume would append the
    // delays once more.
    dispatch.retryList.clear();
    for (int32_t delay : config.session.dispatchRetryInSec)
        dispatch.retryList.push_back(uint32_t(delay));
    dispatch.eventsPerPost = grouping.maxNumInGroup;
    dispatch.archiveExpiry = grouping.archivedSessionExpiryTimeInSec;
    dispatch.continuousRequestLimit = grouping.maxContinuousRequest;
    dispatch.continuousRequestWait = grouping.maxContinuousRequestTimeoutInSec;
    CloudWebService::WWWRestHeaderMap headers;
    if (IsDebugBuild())
        headers["debug_device"] = "true";
    handler->SetDispatchConfig(dispatch, headers);

    PersistentValues& values = *m_PersistentValues;
    // Taken before the flag is set below: DeviceInfoCheck must know whether the app had been
    // installed before this run, or a first run could also report an update.
    const bool installed = values.appInstalled;
    // A resume within the same session sends neither event. On a first run appStart comes first,
    // then appInstall, and then deviceInfo if its hash is new.
    if (newSession)
    {
        AppStartEvent start;
        SendEvent(start, kSendAtOnce);
        if (!installed)
        {
            AppInstallEvent install;
            install.engineVersion = kEngineVersionString;
            install.appVersion = ApplicationVersion();
            SendEvent(install, kSendAtOnce);
            values.appInstalled = true;
        }
    }
    DeviceInfoCheck(installed);
    // Saved once, after both the install flag and the values of the device check are up to date.
    SaveValues();

    std::vector<EventRecord*> pending;
    {
        Mutex::AutoLock lock(m_PendingLock);
        // The list is emptied in one step under the lock, and the handler is called after the lock
        // is released. The state is already running, so new events no longer join the list.
        pending.swap(m_PendingEvents);
    }
    for (EventRecord* record : pending)
    {
        handler->QueueEvent(record);
        // Drops the reference that the list held, once the handler has been given the record.
        record->Release();
    }
    // Cleared last, so that a pause and resume in this session goes back to running without
    // configuring again.
    m_SessionChanged = false;
}

void BaseOmbraConnectClient::ReportAppRunning()
{
    SendAppRunningEvent();
    SaveValues();
}

void BaseOmbraConnectClient::OnPause()
{
    // Must precede the change of state: the report is sent only while running and would otherwise
    // land in the pending list. It does land there when the pause comes from the configuring
    // state.
    ReportAppRunning();
    SetState(kClientPaused);
    if (m_ServiceHandler == nullptr)
        return;
    // What is queued, including the report just made, is flushed before the queue is paused.
    m_ServiceHandler->Flush();
    m_ServiceHandler->PauseEventQueue(true);
}

void BaseOmbraConnectClient::OnStop()
{
    // A paused client reported when it paused, so only a running one reports here.
    if (GetState() == kClientRunning)
        ReportAppRunning();
    AppStopEvent stop;
    // Sent at once, because the client may be paused or configuring, and a pending event would
    // have no later run in this session.
    SendEvent(stop, kSendAtOnce);
    // The flush comes after appStop has been queued and before the queue and the dispatcher are
    // stopped.
    if (m_ServiceHandler != nullptr)
        m_ServiceHandler->Flush();
    SetState(kClientStopped);
    if (m_ServiceHandler == nullptr)
        return;
    m_ServiceHandler->StopEventQueue();
    m_ServiceHandler->StopDispatcher();
}

void BaseOmbraConnectClient::SendAppRunningEvent()
{
    // The members count milliseconds and the event whole seconds, rounded down: 61999 becomes 61.
    AppRunningEvent running(uint32_t(m_SessionElapsed / 1000), uint32_t(m_FocusDuration / 1000),
                            uint32_t(m_PlayDuration / 1000), uint32_t(m_UserDuration / 1000));
    running.localTimeOffset = LocalTimeOffsetMilliseconds(int64_t(OmbraConnectService::WallClockMilliseconds() / 1000));
    SendEvent(running, kSendWhenRunning);
}

void BaseOmbraConnectClient::Tick(double secondsSinceStartup)
{
    if (!m_AppRunningTimerEnabled || GetState() != kClientRunning)
        return;
    const int32_t now = int32_t(secondsSinceStartup);
    // Zero stands for no starting time yet. The first call only notes the time, so the first
    // report comes a full interval later; during the first second after start-up the noted time is
    // still 0 and is taken again.
    if (m_AppRunningTick == 0)
    {
        m_AppRunningTick = now;
        return;
    }
    if (now - m_AppRunningTick < m_TickInterval)
        return;
    const ConfigValue config = GetConfig();
    const std::vector<int32_t>& intervals = config.appRunningTimeoutInSec;
    // The index moves on with each report and stops at the last entry. With intervals 60 and 300
    // the first report is due after 60 seconds and the later ones every 300.
    if (m_TickIndex + 1 < int32_t(intervals.size()))
        ++m_TickIndex;
    m_TickInterval = intervals.empty() ? kDefaultTickInterval : intervals[size_t(m_TickIndex)];
    m_AppRunningTick = now;
    SendAppRunningEvent();
}

// --- the remote configuration and the file callbacks --------------------------------------------

ConfigValue BaseOmbraConnectClient::GetConfig() const
{
    // Callers get a copy and can work without the lock, which the cloud job thread also takes when
    // it starts to parse a document.
    Mutex::AutoLock lock(m_ConfigLock);
    return m_Config;
}

void BaseOmbraConnectClient::RequestRemoteConfiguration()
{
    if (m_ServiceHandler == nullptr)
        return;
    ConfigurationRequestValues values;
    {
        Mutex::AutoLock lock(m_ConfigLock);
        // The configuration's end point is adopted on first use. From then on the override is no
        // longer empty, so an end point in a later document does not change where this client
        // asks.
        if (m_ConfigUrlOverride.empty())
            m_ConfigUrlOverride = m_Config.configEndPoint;
    }
    if (m_ConfigUrlOverride.empty())
        return;
    values.baseUrl = m_ConfigUrlOverride;
    values.appid = m_Appid;
    values.cloudProjectId = m_CloudProjectId;
    values.cloudUserId = m_CommonHeader.clouduserid;
    values.userId = m_CommonHeader.userid;
    values.deviceId = m_CommonHeader.deviceid;
    values.localProjectId = m_LocalProjectId;
    values.buildGuid = m_CommonHeader.buildGuid;
    // The tag of the last download, restored from the saved values on a first start; RestoreValues
    // therefore has to run before this request.
    values.entityTag = m_PersistentValues->configEtag;
    values.sessionId = m_SessionId;
    values.debugBuild = IsDebugBuild();
    const ConfigurationRequest request = MakeConfigurationRequest(values);
    // The download goes under the name of the cached file, so the next start of the program reads
    // this document first.
    m_ServiceHandler->DownloadFile(request.url, kConfigFileName, request.headers);
}

void BaseOmbraConnectClient::OnConfigDownloaded(const core::string& fileName, const core::string& entityTag)
{
    // A download may finish after the session has stopped, or concern another file; neither may
    // touch the client's values.
    if (GetState() == kClientStopped || m_ServiceHandler == nullptr || fileName != kConfigFileName)
        return;
    // An answer without a tag keeps the earlier one.
    if (!entityTag.empty())
        m_PersistentValues->configEtag = entityTag;
    // The new document takes the same path as the cached one, through OnFileRead and
    // HandleFileRead, which now applies it.
    m_ServiceHandler->ReadFileAsync(kConfigFileName);
}

// Carries one read from the cloud job thread to the main thread. The client pointer may be stale
// on arrival, and parsed stays false if the read failed.
struct BaseOmbraConnectClient::FileReadResult
{
    BaseOmbraConnectClient* client = nullptr;
    bool parsed = false;
    ConfigValue config;
};

void BaseOmbraConnectClient::OnFileRead(const core::string&, const core::string& content, bool success)
{
    // The cloud job thread: the document is parsed into a copy of the
    // configuration, which the main thread takes over with the rest of the
    // work (the values, the next request).
    if (GetState() == kClientStopped)
        return;
    BackgroundJobQueue* queue = GetBackgroundJobQueue();
    // Without the queue there is no way back to the main thread, so the result is dropped.
    if (queue == nullptr)
        return;
    FileReadResult* result = new FileReadResult();
    result->client = this;
    // A failed read is posted too: on a first start there may be no cached file, and the download
    // is requested only when HandleFileRead runs.
    if (success)
    {
        {
            Mutex::AutoLock lock(m_ConfigLock);
            // Parsing starts from the present configuration, so whatever the document leaves
            // untouched keeps its value. The lock covers only this copy, not the parsing.
            m_ParseTarget = m_Config;
        }
        // Runs the registered section readers on this thread, among them the remote settings
        // reader that OmbraConnectClient adds.
        m_ConfigListeners->Dispatch(content);
        result->config = m_ParseTarget;
        result->parsed = true;
    }
    queue->ScheduleMainThreadJob(&BaseOmbraConnectClient::FinishFileRead, result);
}

void BaseOmbraConnectClient::FinishFileRead(void* userData)
{
    FileReadResult* result = static_cast<FileReadResult*>(userData);
    // The client may have been destroyed between posting and running, so nothing is read through
    // the pointer before this test.
    if (IsLive(result->client))
        result->client->HandleFileRead(*result);
    // The job owns the result and frees it whether or not the client still lives.
    delete result;
}

void BaseOmbraConnectClient::HandleFileRead(FileReadResult& result)
{
    if (GetState() == kClientStopped)
        return;
    // After a failed read the configuration stays as it was, and the steps below go on with it.
    if (result.parsed)
    {
        Mutex::AutoLock lock(m_ConfigLock);
        m_Config = result.config;
    }
    // The first result comes from the cached file and leads to the download; later ones are
    // applied. The cached document thus supplies end points and defaults, but does not start the
    // client by itself.
    if (m_CachedConfigurationRead)
    {
        ApplyConfiguration();
        return;
    }
    m_CachedConfigurationRead = true;
    // The saved values supply the entity tag for the request on the next line, so this order
    // matters.
    RestoreValues();
    RequestRemoteConfiguration();
}

void BaseOmbraConnectClient::ApplyConfiguration()
{
    const ConfigValue config = GetConfig();
    // Must be set before the request at the end, where the filter uses it to choose between
    // running and paused.
    m_Enabled = config.enabled;
    // Events collected while waiting for the configuration are dropped when it switches analytics
    // off.
    if (!m_Enabled)
        DiscardPendingEvents();
    // A negative version leaves the protocol as it is.
    if (config.protocolVersion >= 0)
        m_ProtocolVersion = config.protocolVersion;
    // The report schedule starts over from the first interval, or from 3600 seconds when the list
    // is empty.
    m_TickIndex = 0;
    m_TickInterval = config.appRunningTimeoutInSec.empty() ? kDefaultTickInterval : config.appRunningTimeoutInSec[0];
    // Set even if the client was paused in the meantime; resuming the same session can then go
    // straight to running.
    m_ConfigurationApplied = true;
    // Only a client waiting for this configuration moves on; a paused one stays paused until its
    // session resumes.
    if (GetState() == kClientConfiguring)
        RequestState(kClientRunning);
}

// --- events and the device-info check -----------------------------------------------------------

bool BaseOmbraConnectClient::QueueEventRecord(EventRecord* record, uint32_t sendFlags)
{
    // Takes over the caller's reference: it is released once the handler has the record, or kept
    // by the pending list. Without a handler even an event marked kSendAtOnce waits in the list.
    if (m_ServiceHandler != nullptr && ((sendFlags & kSendAtOnce) != 0 || GetState() == kClientRunning))
    {
        m_ServiceHandler->QueueEvent(record);
        record->Release();
        return true;
    }
    Mutex::AutoLock lock(m_PendingLock);
    m_PendingEvents.push_back(record);
    return true;
}

bool BaseOmbraConnectClient::SendEvent(CloudServiceEvent& event, uint32_t sendFlags)
{
    // Stamped now, so an event that waits in the pending list keeps the time at which it happened.
    event.SetTimeStamp(OmbraConnectService::WallClockMilliseconds());
    core::string text;
    // The text is final from here on: an event still pending when the protocol version changes
    // keeps the form it was given.
    CloudServiceEvent::ToJson(event, text, uint32_t(m_ProtocolVersion), kServiceName);
    EventRecord* record = EventRecord::Create(text, uint32_t(event.GetPriority()));
    // The reference from Create passes to QueueEventRecord, so the record must not be used or
    // released here afterwards.
    return QueueEventRecord(record, sendFlags);
}

size_t BaseOmbraConnectClient::GetPendingEventCount() const
{
    Mutex::AutoLock lock(m_PendingLock);
    return m_PendingEvents.size();
}

void BaseOmbraConnectClient::DiscardPendingEvents()
{
    std::vector<EventRecord*> pending;
    {
        Mutex::AutoLock lock(m_PendingLock);
        // Swapped out under the lock and released outside it, so no record is destroyed while the
        // lock is held.
        pending.swap(m_PendingEvents);
    }
    for (EventRecord* record : pending)
        record->Release();
}

void BaseOmbraConnectClient::DeviceInfoCheck(bool installedBefore)
{
    PersistentValues& values = *m_PersistentValues;
    // This constructor reads only the quick fields and the hash; the rest is filled in below if
    // the event will be sent.
    DeviceInfoEvent info;
    // The snapshot holds what the previous check in this process saw. If nothing differs, the
    // saved hash is not even compared.
    const bool differed = info.osVersion != m_SnapshotOsVersion || info.appVersion != m_SnapshotAppVersion ||
                          info.engineVersion != m_SnapshotEngineVersion || info.debugBuild != m_SnapshotDebugBuild;
    m_SnapshotOsVersion = info.osVersion;
    m_SnapshotAppVersion = info.appVersion;
    m_SnapshotEngineVersion = info.engineVersion;
    m_SnapshotDebugBuild = info.debugBuild;
    // Starts as the saved hash and changes only when the snapshot and the hash both differ, so
    // equality below means there is nothing to report.
    uint32_t result = values.appInfoHash;
    if (differed && info.hash != values.appInfoHash)
    {
        info.FillDeviceFields();
        result = info.hash;
    }
    if (result == values.appInfoHash)
        return;
    values.appInfoHash = result;
    bool updatePrepared = false;
    // An update is reported only for an app installed before this run, and only the versions that
    // changed are set. Going from app version 1.0 to 1.1 on the same engine gives an appUpdate
    // with "app_ver" alone; a new system version alone gives none.
    if (installedBefore)
    {
        AppUpdateEvent update;
        if (values.engineVersion != info.engineVersion)
        {
            update.engineVersion = info.engineVersion;
            updatePrepared = true;
        }
        if (values.appVersion != info.appVersion)
        {
            update.appVersion = info.appVersion;
            updatePrepared = true;
        }
        if (updatePrepared)
            SendEvent(update, kSendAtOnce);
    }
    // Sent after appUpdate, and also when neither version changed, since some other part of the
    // hash did.
    SendEvent(info, kSendAtOnce);
    // The versions are stored on a first run or after an update; in the remaining case they
    // already match. OnRun writes them out after this returns.
    if (updatePrepared || !installedBefore)
    {
        values.engineVersion = info.engineVersion;
        values.appVersion = info.appVersion;
    }
}

// --- the persistent values ----------------------------------------------------------------------

void BaseOmbraConnectClient::SaveValues()
{
    const core::string text = m_PersistentValues->ToJson();
    if (m_HasPersistentDataPath)
    {
        // Without a handler the file is not written, and the values stay in memory only.
        if (m_ServiceHandler != nullptr)
            m_ServiceHandler->WriteFile(kValuesFileName, text);
    }
    else
        PrefsSetString(core::string(kAnalyticsValuesPreference), text);
}

void BaseOmbraConnectClient::RestoreValues()
{
    core::string text;
    if (m_HasPersistentDataPath)
    {
        // If the file cannot be read, as on a first start, the values keep what they hold.
        if (m_ServiceHandler == nullptr || !m_ServiceHandler->ReadFile(kValuesFileName, text))
            return;
    }
    else
        text = PrefsGetString(core::string(kAnalyticsValuesPreference), core::string());
    m_PersistentValues->FromJson(text);
}

// --- OmbraConnectClient -------------------------------------------------------------------------

OmbraConnectClient::OmbraConnectClient()
{
    m_ServiceName = kServiceName;
    // The base reaches the values through this pointer without testing it, so it has to be set
    // before the session callback can start a transition.
    m_PersistentValues = &m_Values;
    if (m_HooksInstalled)
        return;
    // The destructor undoes the hooks only when this flag is set, so the two must stay in step.
    m_HooksInstalled = true;
    GetSessionStateCallbacks().Register(&SessionStateHandler, this);
    // The remote settings share the document and the listener map with the connect section, so one
    // Dispatch serves both.
    m_RemoteSettings.listenerRegistered =
        m_ConfigListeners->Register(kPrefsSection, &RemoteSettingsStore::ReadPrefsSection, &m_RemoteSettings);
    InstallPlayerLoopStep();
}

OmbraConnectClient::~OmbraConnectClient()
{
    if (m_HooksInstalled)
    {
        // The slot is cleared only while it still holds this step, so a step that another owner
        // has put there stays.
        if (GetPlayerLoopCallbacks().steps[PlayerLoopSlot::AnalyticsTick] == &PlayerLoopStep)
            ::InstallPlayerLoopStep(PlayerLoopSlot::AnalyticsTick, PlayerLoopOwner::Analytics, nullptr);
        // From here no session change can reach the object being destroyed; the stop is therefore
        // made by hand below.
        GetSessionStateCallbacks().Unregister(&SessionStateHandler, this);
        m_ConfigListeners->Unregister(kPrefsSection, &RemoteSettingsStore::ReadPrefsSection, &m_RemoteSettings);
        m_RemoteSettings.listenerRegistered = false;
        m_HooksInstalled = false;
    }
    // Done here and not in the base destructor, where virtual calls would no longer reach this
    // class's overrides. It sends the final events, flushes and gives up the handler.
    if (GetState() != kClientIdle && m_ServiceHandler != nullptr)
        OnSessionStateChanged(kSessionStopped, m_SessionId, m_SessionElapsed);
    // The process ends after this: the manager keeps its handler, whose
    // queued writes (the final flush of the session) must reach the disk
    // before the scheduler's thread is gone.
    if (m_Appid.empty())
        return;  // never initialised: no handler of ours
    // Asked from the manager again, because the stop above has already set m_ServiceHandler to
    // null.
    CloudServiceHandler* handler =
        CloudWebService::GetCloudWebServicesManager().GetServiceHandler(CloudWebService::kCloudServiceAnalytics);
    if (handler != nullptr && handler->IsInitialized())
        handler->Shutdown();
}

CloudServiceHandler* OmbraConnectClient::CreateServiceHandler()
{
    // The handler belongs to the manager; OnInitialize takes its own reference to it.
    return CloudWebService::GetCloudWebServicesManager().GetServiceHandler(CloudWebService::kCloudServiceAnalytics);
}

void OmbraConnectClient::OnInitialize()
{
    // Set before the base call, which fills the rest of the header and hands the client to the
    // handler as its listener.
    m_CommonHeader.deviceid = OmbraGetDeviceIdentifier();
    m_CommonHeader.buildGuid = BuildGuidText();
    BaseOmbraConnectClient::OnInitialize();
}

bool OmbraConnectClient::SendEvent(CloudServiceEvent& event, uint32_t sendFlags)
{
    return BaseOmbraConnectClient::SendEvent(event, sendFlags);
}

void OmbraConnectClient::RequestAdsId()
{
    const OmbraConnectSettings* settings = GetOmbraConnectSettingsPtr();
    // Platform 11 is allowed regardless of the setting; elsewhere adsEnabled must be on. Either
    // way the process has to be interactive.
    const bool allowed = GetRuntimePlatform() == 11 || (settings != nullptr && settings->adsEnabled);
    if (!allowed || !IsInteractive())
        return;
    // Without a provider nothing is asked and no event follows; otherwise the answer arrives in
    // OnAdvertisingId.
    if (AdvertisingIdRequest* request = GetAdvertisingIdRequest())
        request->Request(this);
}

namespace
{
// Holds copies of the texts, because the job runs after the callback that delivered them has
// returned.
struct AdsIdAnswer
{
    OmbraConnectClient* client;
    core::string identifier;
    bool trackingEnabled;
    core::string error;
};
}  // namespace

void OmbraConnectClient::OnAdvertisingId(const core::string& identifier, bool trackingEnabled, const core::string& text)
{
    // The answer is handed to the main thread, the only one that may consult the list of live
    // clients; without a queue it is dropped.
    BackgroundJobQueue* queue = GetBackgroundJobQueue();
    if (queue == nullptr)
        return;
    queue->ScheduleMainThreadJob(
        [](void* userData) {
            AdsIdAnswer* answer = static_cast<AdsIdAnswer*>(userData);
            // The client can be gone by the time the job runs; the answer is freed in either case.
            if (IsLive(answer->client))
                answer->client->OnAdsIdReceived(answer->identifier, answer->trackingEnabled, answer->error);
            delete answer;
        },
        new AdsIdAnswer{this, identifier, trackingEnabled, text});
}

void OmbraConnectClient::OnAdsIdReceived(const core::string& adsId, bool trackingEnabled, const core::string& error)
{
    // An empty identifier must not go on, because DeviceInfoEvent would then write its full form
    // with unfilled fields.
    if (!error.empty() || adsId.empty())
        return;
    DeviceInfoEvent info(adsId, trackingEnabled);
    // The request often goes out while the client is still configuring; the event then waits in
    // the pending list until OnRun passes it on.
    SendEvent(info, kSendWhenRunning);
}

void OmbraConnectClient::SessionStateHandler(void* client, int32_t state, uint64_t sessionId, uint64_t elapsed)
{
    // The pointer is the one registered in the constructor, and the destructor unregisters the
    // same pair of function and pointer.
    static_cast<OmbraConnectClient*>(client)->OnSessionStateChanged(state, sessionId, elapsed);
}

void OmbraConnectClient::PlayerLoopStep()
{
    // Only what can have work is called, and the clock is read only when the
    // periodic report can be due: the idle client's step stays a few tests.
    CloudWebService::CloudWebServicesManager& services = CloudWebService::GetCloudWebServicesManager();
    // The services are updated even without an analytics client, since the count covers the
    // manager's handlers in general.
    if (services.GetInitializedHandlerCount() != 0)
        services.Update();
    // The step can run while no client exists, so it must not call GetOmbraConnectClient, which
    // would create one.
    OmbraConnectClient* client = s_Client;
    if (client != nullptr && client->IsAppRunningTimerActive())
        client->Tick(GetTimeSinceStartup());
}

void OmbraConnectClient::InstallPlayerLoopStep()
{
    ::InstallPlayerLoopStep(PlayerLoopSlot::AnalyticsTick, PlayerLoopOwner::Analytics, &PlayerLoopStep);
}

// --- the process-wide objects and their start-up entries ----------------------------------------

namespace
{
OmbraConnectService* s_Service = nullptr;

void CreateClientAtPlatformStart()
{
    // The constructor installs the step for a new client; the explicit call also puts it back when
    // the client already exists.
    GetOmbraConnectClient().InstallPlayerLoopStep();
}

void CreateService(void*)
{
    if (s_Service == nullptr)
        s_Service = new OmbraConnectService();
    // Only the hook is set here; the client itself is created when the platform start calls it.
    g_CreateAnalyticsClient.Set(&CreateClientAtPlatformStart);
}

void DestroyService(void*)
{
    // Only our own hook is taken out; one installed by others since then is left in place.
    if (g_CreateAnalyticsClient.GetInstalled() == &CreateClientAtPlatformStart)
        g_CreateAnalyticsClient.Set(nullptr);
    delete s_Service;
    s_Service = nullptr;
}

void DestroyClient(void*)
{
    DestroyOmbraConnectClient();
}

// Exists for its initialiser, which adds the entries during static initialisation, before main;
// the value itself is not used.
[[maybe_unused]] const bool s_Registered = [] {
    // Clean-ups run in reverse: the service goes first, then the client.
    StaticInitCleanupRegistry::Add(nullptr, &DestroyClient, 0);
    StaticInitCleanupRegistry::Add(&CreateService, &DestroyService, 0);
    return true;
}();
}  // namespace

// Null before CreateService has run and again after DestroyService.
OmbraConnectService* GetOmbraConnectService()
{
    return s_Service;
}

// Creates the client on first use, without a lock, so it belongs on the main thread. Code that
// only wants to look should use GetOmbraConnectClientPtr, which returns null when there is none.
OmbraConnectClient& GetOmbraConnectClient()
{
    if (s_Client == nullptr)
        s_Client = new OmbraConnectClient();
    return *s_Client;
}

OmbraConnectClient* GetOmbraConnectClientPtr()
{
    return s_Client;
}

void DestroyOmbraConnectClient()
{
    OmbraConnectClient* client = s_Client;
    // Cleared before the deletion, so the player loop step and GetOmbraConnectClientPtr find no
    // client while its destructor is still sending the last events. With no client the deletion
    // does nothing.
    s_Client = nullptr;
    delete client;
}
}  // namespace OmbraEngine::Connect
