#include "Runtime/CoreServices/Advertising/AdvertisingIdRequest.h"

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Modules/ModuleStatic.h"

namespace
{
const char* NoIdentifier()
{
    return nullptr;
}

bool NoTracking()
{
    return false;
}

constexpr AdvertisingIdSource kPlatformSource = {&NoIdentifier, &NoTracking, &GetTimeSinceStartup};

ModuleStatic<AdvertisingIdRequest> s_AdvertisingIdRequest(kMemManager, 16, "", "", ModuleStaticMode::AtStartup, 0);
}  // namespace

const AdvertisingIdSource& GetPlatformAdvertisingIdSource()
{
    return kPlatformSource;
}

AdvertisingIdRequest* GetAdvertisingIdRequest()
{
    return s_AdvertisingIdRequest.Get();
}

AdvertisingIdRequest::AdvertisingIdRequest() : m_Source(&kPlatformSource) {}

AdvertisingIdRequest::~AdvertisingIdRequest() = default;

bool AdvertisingIdRequest::IsFetchDue()
{
    if (!m_FetchedRecently)
        return true;
    if (float(m_Source->getTime()) - m_LastFetchTime > kRefetchSeconds)
    {
        m_FetchedRecently = false;
        return true;
    }
    return false;
}

void AdvertisingIdRequest::Fetch()
{
    const char* identifier = m_Source->getIdentifier();
    m_Identifier.assign(identifier != nullptr ? identifier : "");
    m_TrackingEnabled = m_Source->isTrackingEnabled();
    m_LastFetchTime = float(m_Source->getTime());
    m_FetchedRecently = true;
}

bool AdvertisingIdRequest::Request(AdvertisingIdListener* listener)
{
    // One lock over the whole request, so two threads never fetch into the
    // same strings at once (the mutex is recursive: NotifyListeners retakes it).
    Mutex::AutoLock lock(m_ListenerMutex);
    if (listener != nullptr)
        m_Listeners.push_back(listener);
    if (IsFetchDue())
        Fetch();
    NotifyListeners();
    return m_State != 1;
}

void AdvertisingIdRequest::NotifyListeners()
{
    Mutex::AutoLock lock(m_ListenerMutex);
    // The list is emptied before the calls, so a listener that requests again
    // from its callback is queued afresh instead of changing the list being walked.
    ListenerList pending;
    pending.swap(m_Listeners);
    for (AdvertisingIdListener* listener : pending)
        listener->OnAdvertisingId(m_Identifier, m_TrackingEnabled, m_Text);
}
