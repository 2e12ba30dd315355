#pragma once
// The view controllers of the shell: one per fixed interface orientation and
// one auto-rotating, all derived from OmbraViewControllerBase, which keeps
// the root view's content orientation in step with every turn and posts the
// view-controller notifications other native code listens to.
//
// Notifications (sender: the controller's delegate's root view controller):
// "kOmbraViewWillLayoutSubviews", "kOmbraViewDidLayoutSubviews",
// "kOmbraViewWillDisappear", "kOmbraViewDidDisappear",
// "kOmbraViewWillAppear", "kOmbraViewDidAppear",
// "kOmbraInterfaceWillChangeOrientation",
// "kOmbraInterfaceDidChangeOrientation" (the last two only from the
// will-rotate and did-rotate hooks; a turn seen as a size transition posts
// neither).
//
// Main thread only.

#include <cstdint>
#include <functional>

#include "Platform/Host/ViewController.h"

namespace host
{
struct Notification;
}

inline constexpr const char* kOmbraViewWillLayoutSubviews = "kOmbraViewWillLayoutSubviews";
inline constexpr const char* kOmbraViewDidLayoutSubviews = "kOmbraViewDidLayoutSubviews";
inline constexpr const char* kOmbraViewWillDisappear = "kOmbraViewWillDisappear";
inline constexpr const char* kOmbraViewDidDisappear = "kOmbraViewDidDisappear";
inline constexpr const char* kOmbraViewWillAppear = "kOmbraViewWillAppear";
inline constexpr const char* kOmbraViewDidAppear = "kOmbraViewDidAppear";
inline constexpr const char* kOmbraInterfaceWillChangeOrientation = "kOmbraInterfaceWillChangeOrientation";
inline constexpr const char* kOmbraInterfaceDidChangeOrientation = "kOmbraInterfaceDidChangeOrientation";

// The rotation hooks a controller installs on itself: with a size-transition
// hook on an interface level of 8.0 or later only that one, otherwise the
// will-rotate and did-rotate pair. Each installed hook runs before the
// platform's own handling of the call.
struct RotationHooks
{
    std::function<void(int orientation, double duration)> willRotate;
    std::function<void(int fromOrientation)> didRotate;
    std::function<void(host::Size size, host::TransitionCoordinator& coordinator)> transitionToSize;
};

class RotationHandlingViewController : public host::ViewController
{
public:
    void AddViewControllerRotationHandling(RotationHooks hooks);

    void ViewWillTransitionToSize(host::Size size, host::TransitionCoordinator& coordinator) override;
    void WillRotateToInterfaceOrientation(int orientation, double duration) override;
    void DidRotateFromInterfaceOrientation(int fromOrientation) override;

private:
    RotationHooks m_Hooks;
};

class OmbraViewControllerBase : public RotationHandlingViewController
{
public:
    OmbraViewControllerBase();

    bool ShouldAutorotate() override { return true; }
    bool PrefersStatusBarHidden() override;
    int PreferredStatusBarStyle() override;

    void ViewWillLayoutSubviews() override;
    void ViewDidLayoutSubviews() override;
    void ViewWillDisappear(bool animated) override;
    void ViewDidDisappear(bool animated) override;
    void ViewWillAppear(bool animated) override;
    void ViewDidAppear(bool animated) override;
};

class OmbraDefaultViewController final : public OmbraViewControllerBase
{
public:
    // The orientations the engine allows for auto-rotation. Asking while the
    // engine does not ask for auto-rotation is a programming error.
    uint32_t SupportedInterfaceOrientations() override;
};

// A controller fixed to one interface orientation (1-4): supports only that
// one, and tells the delegate of it when it appears.
class OmbraFixedOrientationViewController final : public OmbraViewControllerBase
{
public:
    explicit OmbraFixedOrientationViewController(int orientation) : m_Orientation(orientation) {}
    uint32_t SupportedInterfaceOrientations() override { return 1u << m_Orientation; }
    void ViewWillAppear(bool animated) override;
    int GetFixedOrientation() const { return m_Orientation; }

private:
    int m_Orientation;
};

// Listens to the view-controller notifications: each method hears its own.
class OmbraViewControllerListener
{
public:
    virtual ~OmbraViewControllerListener() = default;
    virtual void ViewWillLayoutSubviews(const host::Notification&) {}
    virtual void ViewDidLayoutSubviews(const host::Notification&) {}
    virtual void ViewWillDisappear(const host::Notification&) {}
    virtual void ViewDidDisappear(const host::Notification&) {}
    virtual void ViewWillAppear(const host::Notification&) {}
    virtual void ViewDidAppear(const host::Notification&) {}
    virtual void InterfaceWillChangeOrientation(const host::Notification&) {}
    virtual void InterfaceDidChangeOrientation(const host::Notification&) {}
};

void OmbraRegisterViewControllerListener(OmbraViewControllerListener* listener);
void OmbraUnregisterViewControllerListener(OmbraViewControllerListener* listener);
void OmbraPostViewControllerNotification(const char* name);
void OmbraAttemptRotationToDeviceOrientation();
