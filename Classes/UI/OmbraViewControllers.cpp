#include "Classes/UI/OmbraViewControllers.h"

#include <map>
#include <vector>

#include "Classes/Engine/OmbraEngineEntry.h"
#include "Classes/Keyboard.h"
#include "Classes/OmbraAppController.h"
#include "Classes/ShellFlags.h"
#include "Classes/UI/Orientation.h"
#include "Platform/Host/Application.h"
#include "Platform/Host/Foundation/Bundle.h"
#include "Platform/Host/Foundation/NotificationCenter.h"
#include "Platform/Host/View.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"

// --- rotation handling -----------------------------------------------------------------------------

void RotationHandlingViewController::AddViewControllerRotationHandling(RotationHooks hooks)
{
    m_Hooks = RotationHooks();
    if (hooks.transitionToSize && GetShellFlags().osAtLeast8_0)
        m_Hooks.transitionToSize = std::move(hooks.transitionToSize);
    else
    {
        m_Hooks.willRotate = std::move(hooks.willRotate);
        m_Hooks.didRotate = std::move(hooks.didRotate);
    }
}

void RotationHandlingViewController::ViewWillTransitionToSize(host::Size size, host::TransitionCoordinator& coordinator)
{
    if (m_Hooks.transitionToSize)
        m_Hooks.transitionToSize(size, coordinator);
    host::ViewController::ViewWillTransitionToSize(size, coordinator);
}

void RotationHandlingViewController::WillRotateToInterfaceOrientation(int orientation, double duration)
{
    if (m_Hooks.willRotate)
        m_Hooks.willRotate(orientation, duration);
}

void RotationHandlingViewController::DidRotateFromInterfaceOrientation(int fromOrientation)
{
    if (m_Hooks.didRotate)
        m_Hooks.didRotate(fromOrientation);
}

// --- OmbraViewControllerBase --------------------------------------------------------------------------

OmbraViewControllerBase::OmbraViewControllerBase()
{
    RotationHooks hooks;
    hooks.willRotate = [](int to, double) {
        host::Application::SetAnimationsEnabled(OmbraGetUseOSAutorotation());
        if (OmbraAppController* controller = GetAppController())
            controller->InterfaceWillChangeOrientationTo(to);
        KeyboardDelegate::StartReorientation();
        OmbraPostViewControllerNotification(kOmbraInterfaceWillChangeOrientation);
    };
    hooks.didRotate = [this](int from) {
        if (host::View* view = IsViewLoaded() ? GetView() : nullptr)
        {
            view->SetNeedsLayout();
            view->LayoutIfNeeded();
        }
        if (OmbraAppController* controller = GetAppController())
            controller->InterfaceDidChangeOrientationFrom(from);
        KeyboardDelegate::FinishReorientation();
        host::Application::SetAnimationsEnabled(true);
        OmbraPostViewControllerNotification(kOmbraInterfaceDidChangeOrientation);
    };
    hooks.transitionToSize = [this](host::Size, host::TransitionCoordinator& coordinator) {
        const int current = ClampOrientation(GetInterfaceOrientation());
        const int next = OrientationAfterTransform(current, coordinator.GetTargetTransform());
        if ((SupportedInterfaceOrientations() & (1u << ClampOrientation(next))) == 0)
            return;
        host::Application::SetAnimationsEnabled(OmbraGetUseOSAutorotation());
        KeyboardDelegate::StartReorientation();
        if (OmbraAppController* controller = GetAppController())
            controller->InterfaceWillChangeOrientationTo(next);
        coordinator.AnimateAlongsideTransition(nullptr, [this, current] {
            if (host::View* view = IsViewLoaded() ? GetView() : nullptr)
                view->SetNeedsLayout();
            if (OmbraAppController* controller = GetAppController())
                controller->InterfaceDidChangeOrientationFrom(current);
            KeyboardDelegate::FinishReorientation();
            host::Application::SetAnimationsEnabled(true);
        });
    };
    AddViewControllerRotationHandling(std::move(hooks));
}

bool OmbraViewControllerBase::PrefersStatusBarHidden()
{
    static const bool hidden = [] {
        const host::Value* value = host::Bundle::Main().GetInfo("UIStatusBarHidden");
        return value == nullptr || value->AsBoolean();
    }();
    return hidden;
}

int OmbraViewControllerBase::PreferredStatusBarStyle()
{
    static const int style = [] {
        const host::Value* value = host::Bundle::Main().GetInfo("UIStatusBarStyle");
        const std::string name = value != nullptr ? value->AsText() : "";
        return name == "UIStatusBarStyleBlackOpaque" || name == "UIStatusBarStyleBlackTranslucent" ? 1 : 0;
    }();
    return style;
}

void OmbraViewControllerBase::ViewWillLayoutSubviews()
{
    OmbraPostViewControllerNotification(kOmbraViewWillLayoutSubviews);
}

void OmbraViewControllerBase::ViewDidLayoutSubviews()
{
    OmbraPostViewControllerNotification(kOmbraViewDidLayoutSubviews);
}

void OmbraViewControllerBase::ViewWillDisappear(bool)
{
    OmbraPostViewControllerNotification(kOmbraViewWillDisappear);
}

void OmbraViewControllerBase::ViewDidDisappear(bool)
{
    OmbraPostViewControllerNotification(kOmbraViewDidDisappear);
}

void OmbraViewControllerBase::ViewWillAppear(bool)
{
    OmbraPostViewControllerNotification(kOmbraViewWillAppear);
}

void OmbraViewControllerBase::ViewDidAppear(bool)
{
    OmbraPostViewControllerNotification(kOmbraViewDidAppear);
}

// --- the concrete controllers ----------------------------------------------------------------------------

uint32_t OmbraDefaultViewController::SupportedInterfaceOrientations()
{
    AssertMsg(OmbraIsAutorotationRequested(),
              "OmbraDefaultViewController should be used only if ombra is set to autorotate");
    uint32_t mask = 0;
    for (int orientation = 1; orientation <= 4; ++orientation)
        if (OmbraIsOrientationAllowed(orientation))
            mask |= 1u << orientation;
    return mask;
}

void OmbraFixedOrientationViewController::ViewWillAppear(bool animated)
{
    OmbraViewControllerBase::ViewWillAppear(animated);
    if (OmbraAppController* controller = GetAppController())
        controller->UpdateAppOrientation(m_Orientation);
}

// --- listeners and notifications -----------------------------------------------------------------------------

namespace
{
std::map<OmbraViewControllerListener*, std::vector<host::NotificationCenter::Token>> s_Listeners;
}

void OmbraRegisterViewControllerListener(OmbraViewControllerListener* listener)
{
    if (listener == nullptr)
        return;
    OmbraUnregisterViewControllerListener(listener);
    using Method = void (OmbraViewControllerListener::*)(const host::Notification&);
    const std::pair<const char*, Method> kMethods[] = {
        {kOmbraViewWillLayoutSubviews, &OmbraViewControllerListener::ViewWillLayoutSubviews},
        {kOmbraViewDidLayoutSubviews, &OmbraViewControllerListener::ViewDidLayoutSubviews},
        {kOmbraViewWillDisappear, &OmbraViewControllerListener::ViewWillDisappear},
        {kOmbraViewDidDisappear, &OmbraViewControllerListener::ViewDidDisappear},
        {kOmbraViewWillAppear, &OmbraViewControllerListener::ViewWillAppear},
        {kOmbraViewDidAppear, &OmbraViewControllerListener::ViewDidAppear},
        {kOmbraInterfaceWillChangeOrientation, &OmbraViewControllerListener::InterfaceWillChangeOrientation},
        {kOmbraInterfaceDidChangeOrientation, &OmbraViewControllerListener::InterfaceDidChangeOrientation},
    };
    std::vector<host::NotificationCenter::Token>& tokens = s_Listeners[listener];
    for (const auto& [name, method] : kMethods)
        tokens.push_back(host::NotificationCenter::Default().AddObserver(
            name, nullptr, [listener, method = method](const host::Notification& n) { (listener->*method)(n); }));
}

void OmbraUnregisterViewControllerListener(OmbraViewControllerListener* listener)
{
    auto found = s_Listeners.find(listener);
    if (found == s_Listeners.end())
        return;
    for (host::NotificationCenter::Token token : found->second)
        host::NotificationCenter::Default().RemoveObserver(token);
    s_Listeners.erase(found);
}

void OmbraPostViewControllerNotification(const char* name)
{
    OmbraAppController* controller = GetAppController();
    host::NotificationCenter::Default().Post(name,
                                             controller != nullptr ? controller->GetRootViewController() : nullptr);
}

void OmbraAttemptRotationToDeviceOrientation()
{
    host::Application::Shared().AttemptRotationToDeviceOrientation();
}
