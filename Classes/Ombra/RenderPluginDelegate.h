#pragma once
// Render plug-in delegates: native rendering plug-ins follow the main
// display's surface through one object, the application controller's render
// delegate. The shell calls it when graphics start (MainDisplayInited, once,
// before the main display's first surface), around every re-creation of the
// main display's surface (the "before" hook may change the parameters about
// to be applied) and once per present after the image is resolved.
//
// A delegate also listens to the application's life-cycle notifications
// from MainDisplayInited on (so it never sees the launch notification).
// RenderPluginArrayDelegate fans every call out to a list of delegates.
//
// Contract: main thread only. A listener observes exactly the events its
// GetLifeCycleEvents names; it stops observing when it is destroyed.
// Registering again replaces the earlier registration.

#include <cstdint>
#include <memory>
#include <vector>

namespace host
{
struct Notification;
}
struct OmbraDisplaySurfaceBase;
struct RenderingSurfaceParams;

// The application life-cycle notifications a listener can observe (bits).
enum LifeCycleEvent : unsigned
{
    kLifeCycleDidFinishLaunching = 1u << 0,
    kLifeCycleDidBecomeActive = 1u << 1,
    kLifeCycleWillResignActive = 1u << 2,
    kLifeCycleDidEnterBackground = 1u << 3,
    kLifeCycleWillEnterForeground = 1u << 4,
    kLifeCycleWillTerminate = 1u << 5,
};

class LifeCycleListener
{
public:
    LifeCycleListener() = default;
    LifeCycleListener(const LifeCycleListener&) = delete;
    LifeCycleListener& operator=(const LifeCycleListener&) = delete;
    virtual ~LifeCycleListener();

    // The events this listener handles (LifeCycleEvent bits); none by default.
    virtual unsigned GetLifeCycleEvents() const { return 0; }
    virtual void DidFinishLaunching(const host::Notification&) {}
    virtual void DidBecomeActive(const host::Notification&) {}
    virtual void WillResignActive(const host::Notification&) {}
    virtual void DidEnterBackground(const host::Notification&) {}
    virtual void WillEnterForeground(const host::Notification&) {}
    virtual void WillTerminate(const host::Notification&) {}

private:
    friend void OmbraRegisterLifeCycleListener(LifeCycleListener& listener);
    void RemoveObservers();
    std::vector<uint64_t> m_Observers;
};

// Observes, for every event the listener handles, the application's
// notification of it from any sender.
void OmbraRegisterLifeCycleListener(LifeCycleListener& listener);

class RenderPluginDelegate : public LifeCycleListener
{
public:
    // Keeps the surface (not owned), then registers for the life cycle.
    virtual void MainDisplayInited(OmbraDisplaySurfaceBase* surface);
    // `params` is about to be applied to the main display's surface.
    virtual void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) {}
    virtual void OnAfterMainDisplaySurfaceRecreate() {}
    // After the multisample resolve, before the image reaches the screen.
    virtual void OnFrameResolved() {}

    OmbraDisplaySurfaceBase* GetMainDisplaySurface() const { return m_MainDisplaySurface; }

private:
    OmbraDisplaySurfaceBase* m_MainDisplaySurface = nullptr;
};

// Forwards every call, in array order, to the delegates that handle it. It
// observes every life-cycle event but the launch.
class RenderPluginArrayDelegate : public RenderPluginDelegate
{
public:
    using DelegateArray = std::vector<std::shared_ptr<RenderPluginDelegate>>;

    const DelegateArray& GetDelegateArray() const { return m_Delegates; }
    void SetDelegateArray(DelegateArray delegates) { m_Delegates = std::move(delegates); }

    unsigned GetLifeCycleEvents() const override;
    void MainDisplayInited(OmbraDisplaySurfaceBase* surface) override;
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override;
    void OnAfterMainDisplaySurfaceRecreate() override;
    void OnFrameResolved() override;
    void DidBecomeActive(const host::Notification& notification) override;
    void WillResignActive(const host::Notification& notification) override;
    void DidEnterBackground(const host::Notification& notification) override;
    void WillEnterForeground(const host::Notification& notification) override;
    void WillTerminate(const host::Notification& notification) override;

private:
    DelegateArray m_Delegates;
};
