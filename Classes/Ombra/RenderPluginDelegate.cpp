/*
 * Connects life-cycle listeners to the application's notifications and passes render plug-in calls
 * on to a list of delegates. Registration walks one table that pairs each event bit with its
 * notification name and its handler, and adds an observer for the bits the listener reports. The
 * tokens it gets back stay in the listener, so that a new registration or the destructor can take
 * the observers away. The array delegate overrides the same hooks and handlers and repeats each
 * call on its entries in order.
 */
#include "Classes/Ombra/RenderPluginDelegate.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"

#include "Platform/Host/Application.h"
#include "Platform/Host/Foundation/NotificationCenter.h"

namespace
{
struct LifeCycleBinding
{
    LifeCycleEvent event;
    const char* notification;
    void (LifeCycleListener::*handler)(const host::Notification&);
};

// An event missing from this table is never observed, even if a listener reports its bit. Each row
// must keep bit, notification and handler of the same event together.
constexpr LifeCycleBinding kLifeCycleBindings[] = {
    {kLifeCycleDidFinishLaunching, host::kApplicationDidFinishLaunchingNotification,
     &LifeCycleListener::DidFinishLaunching},
    {kLifeCycleDidBecomeActive, host::kApplicationDidBecomeActiveNotification, &LifeCycleListener::DidBecomeActive},
    {kLifeCycleWillResignActive, host::kApplicationWillResignActiveNotification, &LifeCycleListener::WillResignActive},
    {kLifeCycleDidEnterBackground, host::kApplicationDidEnterBackgroundNotification,
     &LifeCycleListener::DidEnterBackground},
    {kLifeCycleWillEnterForeground, host::kApplicationWillEnterForegroundNotification,
     &LifeCycleListener::WillEnterForeground},
    {kLifeCycleWillTerminate, host::kApplicationWillTerminateNotification, &LifeCycleListener::WillTerminate},
};
}  // namespace

LifeCycleListener::~LifeCycleListener()
{
    // The observers hold a plain reference to this listener, so they must be gone before its
    // memory is.
    RemoveObservers();
}

void LifeCycleListener::RemoveObservers()
{
    for (uint64_t token : m_Observers)
        host::NotificationCenter::Default().RemoveObserver(token);
    m_Observers.clear();
}

void OmbraRegisterLifeCycleListener(LifeCycleListener& listener)
{
    // Dropping the old tokens first keeps a second registration from delivering each notification
    // twice.
    listener.RemoveObservers();
    const unsigned events = listener.GetLifeCycleEvents();
    for (const LifeCycleBinding& binding : kLifeCycleBindings)
    {
        // For the array delegate the mask is 2 + 4 + 8 + 16 + 32 = 62, so the launch row (62 & 1
        // == 0) is skipped and five observers are added.
        if ((events & binding.event) == 0)
            continue;
        const auto handler = binding.handler;
        // The call through the member pointer is virtual, so the most derived override runs
        // although the table names the base class's methods.
        listener.m_Observers.push_back(host::NotificationCenter::Default().AddObserver(
            binding.notification, nullptr,
            [&listener, handler](const host::Notification& notification) { (listener.*handler)(notification); }));
    }
}

void RenderPluginDelegate::MainDisplayInited(OmbraDisplaySurfaceBase* surface)
{
    // Stored before registering, so that a handler can already read the surface.
    m_MainDisplaySurface = surface;
    OmbraRegisterLifeCycleListener(*this);
}

unsigned RenderPluginArrayDelegate::GetLifeCycleEvents() const
{
    return kLifeCycleDidBecomeActive | kLifeCycleWillResignActive | kLifeCycleDidEnterBackground |
           kLifeCycleWillEnterForeground | kLifeCycleWillTerminate;
}

void RenderPluginArrayDelegate::MainDisplayInited(OmbraDisplaySurfaceBase* surface)
{
    ASSERT_MAIN_THREAD();
    RenderPluginDelegate::MainDisplayInited(surface);
    for (const auto& delegate : m_Delegates)
        delegate->MainDisplayInited(surface);
}

void RenderPluginArrayDelegate::OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params)
{
    // Every delegate gets the same `params`, so a later one sees what an earlier one changed.
    // Entries are used without a null check and must not be null.
    for (const auto& delegate : m_Delegates)
        delegate->OnBeforeMainDisplaySurfaceRecreate(params);
}

void RenderPluginArrayDelegate::OnAfterMainDisplaySurfaceRecreate()
{
    for (const auto& delegate : m_Delegates)
        delegate->OnAfterMainDisplaySurfaceRecreate();
}

void RenderPluginArrayDelegate::OnFrameResolved()
{
    for (const auto& delegate : m_Delegates)
        delegate->OnFrameResolved();
}

namespace
{
// Forwards a life-cycle event to the delegates that handle it.
void ForwardLifeCycle(const RenderPluginArrayDelegate::DelegateArray& delegates, LifeCycleEvent event,
                      void (LifeCycleListener::*handler)(const host::Notification&),
                      const host::Notification& notification)
{
    // The array's own mask is fixed and not built from its entries, so each entry's mask is tested
    // here.
    for (const auto& delegate : delegates)
        if ((delegate->GetLifeCycleEvents() & event) != 0)
            ((*delegate).*handler)(notification);
}
}  // namespace

void RenderPluginArrayDelegate::DidBecomeActive(const host::Notification& notification)
{
    ForwardLifeCycle(m_Delegates, kLifeCycleDidBecomeActive, &LifeCycleListener::DidBecomeActive, notification);
}

void RenderPluginArrayDelegate::WillResignActive(const host::Notification& notification)
{
    ForwardLifeCycle(m_Delegates, kLifeCycleWillResignActive, &LifeCycleListener::WillResignActive, notification);
}

void RenderPluginArrayDelegate::DidEnterBackground(const host::Notification& notification)
{
    ForwardLifeCycle(m_Delegates, kLifeCycleDidEnterBackground, &LifeCycleListener::DidEnterBackground, notification);
}

void RenderPluginArrayDelegate::WillEnterForeground(const host::Notification& notification)
{
    ForwardLifeCycle(m_Delegates, kLifeCycleWillEnterForeground, &LifeCycleListener::WillEnterForeground, notification);
}

void RenderPluginArrayDelegate::WillTerminate(const host::Notification& notification)
{
    ForwardLifeCycle(m_Delegates, kLifeCycleWillTerminate, &LifeCycleListener::WillTerminate, notification);
}
