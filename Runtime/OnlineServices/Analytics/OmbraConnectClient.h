#pragma once
// The analytics client: follows the play session of OmbraConnectService,
// identifies the installation (a random cloud user id and the per-install
// device id, never a hardware or machine identifier), sends the life-cycle
// events through the analytics CloudServiceHandler, keeps its persistent
// values and fetches and applies the remote configuration.
//
// Client states (FilterStateRequest is the only statement of the moves):
//   0 idle -> 1 initialised -> 2 configuring -> 3 running <-> 4 paused,
//   any -> 5 stopped -> 1 again on the next start.
// A request equal to the current state is refused, and so is any request
// while a transition runs. Initialised + run configures first; configuring
// + run pauses while the configuration says "enabled": false; paused + run
// configures again when no configuration is applied or the session changed.
//
// Nothing starts without an installed OmbraConnectSettings record that opts
// in and names end points, and (without its test mode) only in an
// interactive run: the shipped player has no record, so its client stays
// idle, makes no files and opens no connection.
//
// Threads: the main thread runs the session notifications, every
// transition, the events they send and the per-frame step. The cloud job
// thread calls OnFileRead, which parses the configuration into a copy of
// ConfigValue and hands it to the main thread; the advertising identifier
// is handed over the same way. The state is atomic; the pending events are
// under a lock.

#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Advertising/AdvertisingIdRequest.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/OnlineServices/Analytics/PersistentValues.h"
#include "Runtime/OnlineServices/Analytics/RemoteConfiguration.h"
#include "Runtime/OnlineServices/CloudService/CloudServiceHandler.h"
#include "Runtime/OnlineServices/CloudService/DataDispatcher.h"

namespace OmbraEngine::CloudWebService
{
class CloudServiceEvent;
struct EventRecord;
}  // namespace OmbraEngine::CloudWebService

namespace OmbraEngine::Connect
{
enum ClientState : int32_t
{
    kClientIdle = 0,
    kClientInitialized = 1,
    kClientConfiguring = 2,
    kClientRunning = 3,
    kClientPaused = 4,
    kClientStopped = 5,
};

// Send flags bit 0: queue at once whenever there is a handler (else the
// record waits for the running state).
enum SendFlags : uint32_t
{
    kSendWhenRunning = 0,
    kSendAtOnce = 1,
};

// The state a request leads to from the current one, or -1 when refused.
int32_t FilterStateRequest(int32_t current, int32_t request, bool enabled, bool configurationApplied,
                           bool sessionChanged);

// The values of the "common" object of every posted block.
struct CommonHeader
{
    core::string appid, userid;
    uint64_t sessionid = 0;
    core::string platform;
    uint32_t platformid = 0;
    core::string sdkVersion;
    bool debugDevice = false;
    core::string clouduserid, cloudprojectid, organizationid, localprojectid, buildGuid, machineid, deviceid;

    core::string ToJson() const;
};

class BaseOmbraConnectClient : public CloudWebService::ICloudServiceHandlerListener
{
public:
    BaseOmbraConnectClient();
    ~BaseOmbraConnectClient() override;
    BaseOmbraConnectClient(const BaseOmbraConnectClient&) = delete;
    BaseOmbraConnectClient& operator=(const BaseOmbraConnectClient&) = delete;

    void OnConfigDownloaded(const core::string& fileName, const core::string& entityTag) override;
    void OnFileRead(const core::string& name, const core::string& content, bool success) override;

    virtual bool QueueEventRecord(CloudWebService::EventRecord* record, uint32_t sendFlags);
    virtual bool SendEvent(CloudWebService::CloudServiceEvent& event, uint32_t sendFlags);
    virtual CloudWebService::CloudServiceHandler* CreateServiceHandler() = 0;
    virtual void OnInitialize();
    virtual void OnConfigure(int32_t previousState);
    virtual void OnRun();
    virtual void ReportAppRunning();
    virtual void OnPause();
    virtual void OnStop();
    virtual void SendAppRunningEvent();
    // After a carried-out start: the advertising identifier, where the
    // client asks for one.
    virtual void RequestAdsId() {}

    // The session-state handler.
    void OnSessionStateChanged(int32_t state, uint64_t sessionId, uint64_t elapsed);
    // Filters the request and runs the resulting transition; whether it ran.
    bool RequestState(int32_t request);
    // Takes the settings (opt-in, end points, mode, identity); false leaves
    // the client as it was.
    bool InitializeFromSettings();
    // The per-frame step's work: the periodic appRunning report.
    void Tick(double secondsSinceStartup);
    bool IsAppRunningTimerActive() const { return m_AppRunningTimerEnabled && GetState() == kClientRunning; }

    int32_t GetState() const { return m_State.load(); }
    int32_t GetProtocolVersion() const { return m_ProtocolVersion; }
    const core::string& GetAppid() const { return m_Appid; }
    bool IsConfigurationApplied() const { return m_ConfigurationApplied; }
    bool IsEnabled() const { return m_Enabled; }
    CloudWebService::CloudServiceHandler* GetServiceHandler() const { return m_ServiceHandler; }
    const CommonHeader& GetCommonHeader() const { return m_CommonHeader; }
    ConfigValue GetConfig() const;
    size_t GetPendingEventCount() const;
    ConfigListenerMap& GetConfigListeners() { return *m_ConfigListeners; }
    PersistentValues& GetPersistentValues() { return *m_PersistentValues; }

protected:
    struct FileReadResult;
    static void FinishFileRead(void* result);
    void HandleFileRead(FileReadResult& result);
    void ApplyConfiguration();
    void RequestRemoteConfiguration();
    void DeviceInfoCheck(bool installedBefore);
    void SaveValues();
    void RestoreValues();
    void DiscardPendingEvents();
    void SetState(int32_t state) { m_State.store(state); }
    // Whether the client is still alive (posted work checks it on the main thread).
    static bool IsLive(const BaseOmbraConnectClient* client);

    std::atomic<int32_t> m_State{kClientIdle};
    int32_t m_ProtocolVersion = 0;
    core::string m_ServiceName;
    core::string m_Appid;
    core::string m_CloudProjectId;
    core::string m_LocalProjectId;
    uint64_t m_SessionId = 0;
    uint64_t m_SessionElapsed = 0;
    uint64_t m_FocusDuration = 0, m_PlayDuration = 0, m_UserDuration = 0;
    int32_t m_AppRunningTick = 0, m_TickIndex = 0, m_TickInterval = 3600;
    bool m_AppRunningTimerEnabled = false;
    bool m_SessionChanged = false;
    bool m_HasPersistentDataPath = false;
    bool m_ConfigurationApplied = false;
    bool m_CachedConfigurationRead = false;
    bool m_Enabled = true;
    bool m_TransitionBusy = false;
    core::string m_ConfigUrlOverride, m_EventsUrlOverride, m_NewEventsUrlOverride;
    CloudWebService::DispatchConfig m_DispatchConfig;
    CloudWebService::CloudServiceHandler* m_ServiceHandler = nullptr;
    mutable Mutex m_PendingLock;
    int32_t m_InitMode = 0;
    core::string m_SnapshotOsVersion, m_SnapshotAppVersion, m_SnapshotEngineVersion;
    bool m_SnapshotDebugBuild = false;
    CommonHeader m_CommonHeader;
    ConfigListenerMap* m_ConfigListeners;
    bool m_ConnectListenerRegistered = false;
    mutable Mutex m_ConfigLock;  // the configuration: parsed on the job thread, read on the main thread
    ConfigValue m_Config;
    ConfigValue m_ParseTarget;  // the job thread's copy while a document is dispatched
    PersistentValues* m_PersistentValues = nullptr;
    std::vector<CloudWebService::EventRecord*> m_PendingEvents;
};

class OmbraConnectClient final : public BaseOmbraConnectClient, public AdvertisingIdListener
{
public:
    OmbraConnectClient();
    ~OmbraConnectClient() override;

    CloudWebService::CloudServiceHandler* CreateServiceHandler() override;
    void OnInitialize() override;
    bool SendEvent(CloudWebService::CloudServiceEvent& event, uint32_t sendFlags) override;
    // The advertising identifier's answer (any thread): handed to the main thread.
    void OnAdvertisingId(const core::string& identifier, bool trackingEnabled, const core::string& text) override;
    virtual void OnAdsIdReceived(const core::string& adsId, bool trackingEnabled, const core::string& error);
    // Asks for the advertising identifier when allowed (after a start).
    void RequestAdsId() override;

    // The per-frame step (slot 8): the cloud services' main-thread step and
    // the client's tick.
    static void PlayerLoopStep();
    void InstallPlayerLoopStep();

    RemoteSettingsStore& GetRemoteSettings() { return m_RemoteSettings; }

private:
    static void SessionStateHandler(void* client, int32_t state, uint64_t sessionId, uint64_t elapsed);

    PersistentValues m_Values;
    RemoteSettingsStore m_RemoteSettings;
    bool m_HooksInstalled = false;
};

// The process-wide client, made on the first call.
OmbraConnectClient& GetOmbraConnectClient();
// The client when one exists, else null.
OmbraConnectClient* GetOmbraConnectClientPtr();
// Destroys the process-wide client (the static clean-up; tests).
void DestroyOmbraConnectClient();
}  // namespace OmbraEngine::Connect
