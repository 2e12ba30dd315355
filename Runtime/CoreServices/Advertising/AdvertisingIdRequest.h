#pragma once
// AdvertisingIdRequest: the analytics client's request for the platform's
// advertising identifier and tracking flag. Callers hand in a listener; every
// pending listener is told the values held once the request has done its
// work (at once when the values are fresh).
//
// Contract:
// - The values are asked of the platform at most once per 120 seconds of the
//   engine clock; a request within that time answers from the values held.
// - Listeners are called on the requesting thread, in the order they were
//   added, then forgotten; the listener list is guarded by a mutex, so
//   Request may be called from any thread.
// - The process-wide request is a module static (label "Manager"), created by
//   the start-up pass: GetAdvertisingIdRequest() is null before it.

#include <cstdint>
#include <list>

#include "Runtime/CoreServices/Containers/stl_allocator.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/CoreServices/Threads/Mutex.h"

class AdvertisingIdListener
{
public:
    virtual ~AdvertisingIdListener() = default;
    virtual void OnAdvertisingId(const core::string& identifier, bool trackingEnabled, const core::string& text) = 0;
};

// Where the identifier comes from. The default source is the platform's:
// Linux has no advertising service, so there is no identifier and tracking is
// off. Tests give their own.
struct AdvertisingIdSource
{
    const char* (*getIdentifier)();  // null: the platform gives none
    bool (*isTrackingEnabled)();
    double (*getTime)();  // engine clock in seconds
};
const AdvertisingIdSource& GetPlatformAdvertisingIdSource();

class AdvertisingIdRequest
{
public:
    static constexpr float kRefetchSeconds = 120.0f;

    AdvertisingIdRequest();
    ~AdvertisingIdRequest();
    AdvertisingIdRequest(const AdvertisingIdRequest&) = delete;
    AdvertisingIdRequest& operator=(const AdvertisingIdRequest&) = delete;

    // Adds the listener, fetches when due, notifies every pending listener.
    // Returns whether the state differs from 1.
    bool Request(AdvertisingIdListener* listener);
    void NotifyListeners();

    void SetSource(const AdvertisingIdSource& source) { m_Source = &source; }
    void SetState(int32_t state) { m_State = state; }
    int32_t GetState() const { return m_State; }
    const core::string& GetIdentifier() const { return m_Identifier; }
    bool IsTrackingEnabled() const { return m_TrackingEnabled; }

private:
    bool IsFetchDue();
    void Fetch();

    using ListenerList = std::list<AdvertisingIdListener*, stl_allocator<AdvertisingIdListener*, kMemDefault, 16>>;

    core::string m_Identifier{kMemString};
    bool m_TrackingEnabled = false;
    core::string m_Text{kMemString};  // handed to listeners after the flag
    float m_LastFetchTime = 0.0f;
    bool m_FetchedRecently = false;
    int32_t m_State = 0;
    ListenerList m_Listeners;
    Mutex m_ListenerMutex;
    const AdvertisingIdSource* m_Source;
};

AdvertisingIdRequest* GetAdvertisingIdRequest();
