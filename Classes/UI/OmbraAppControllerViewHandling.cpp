// OmbraAppController, view handling: the root view, one view controller per
// fixed interface orientation and one auto-rotating, swapped when the engine
// asks; the content orientation kept in step with every turn; the initial UI
// with the splash, and the game UI that replaces it.

#include "Classes/Engine/OmbraEngineEntry.h"
#include "Classes/Keyboard.h"
#include "Classes/Ombra/DisplayManager.h"
#include "Classes/OmbraAppController.h"
#include "Classes/OmbraView.h"
#include "Classes/ShellFlags.h"
#include "Classes/UI/OmbraViewControllers.h"
#include "Classes/UI/Orientation.h"
#include "Classes/UI/SplashScreen.h"
#include "Platform/Host/Application.h"
#include "Platform/Host/Foundation/Bundle.h"
#include "Platform/Host/Screen.h"
#include "Platform/Host/View.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"

std::shared_ptr<OmbraView> OmbraAppController::CreateOmbraView()
{
    return OmbraView::MakeFromMainScreen();
}

std::shared_ptr<host::ViewController> OmbraAppController::CreateAutorotatingOmbraViewController()
{
    return std::make_shared<OmbraDefaultViewController>();
}

std::shared_ptr<host::ViewController> OmbraAppController::CreateOmbraViewControllerForOrientation(int orientation)
{
    if (orientation >= 1 && orientation <= 4)
        return std::make_shared<OmbraFixedOrientationViewController>(orientation);
    AssertMsg(false, "bad UIInterfaceOrientation provided");
    return nullptr;
}

std::shared_ptr<host::ViewController> OmbraAppController::CreateRootViewControllerForOrientation(int orientation)
{
    if (orientation < 1 || orientation > 4)
    {
        AssertMsg(false, "Bad UIInterfaceOrientation provided");
        return nullptr;
    }
    if (m_ViewControllerForOrientation[orientation] == nullptr)
        m_ViewControllerForOrientation[orientation] = CreateOmbraViewControllerForOrientation(orientation);
    return m_ViewControllerForOrientation[orientation];
}

std::shared_ptr<host::ViewController> OmbraAppController::CreateRootViewController()
{
    std::shared_ptr<host::ViewController> controller;
    if (OmbraIsAutorotationRequested())
    {
        if (m_ViewControllerForOrientation[0] == nullptr)
            m_ViewControllerForOrientation[0] = CreateAutorotatingOmbraViewController();
        controller = m_ViewControllerForOrientation[0];
    }
    else
        controller = CreateRootViewControllerForOrientation(ClampOrientation(OmbraGetRequestedOrientation()));
    if (m_CurOrientation == 0 && controller != nullptr)
        UpdateAppOrientation(ClampOrientation(ControllerOrientation(controller.get())));
    return controller;
}

host::ViewController* OmbraAppController::TopMostController() const
{
    host::ViewController* top = m_Window != nullptr ? m_Window->GetRootViewController() : nullptr;
    while (top != nullptr && top->GetPresentedViewController() != nullptr)
        top = top->GetPresentedViewController();
    return top;
}

void OmbraAppController::WillStartWithViewController(host::ViewController* controller)
{
    m_OmbraView->SetContentScaleFactor(ScreenScaleFactor(host::Screen::Main()));
    m_OmbraView->SetAutoresizingMask(host::View::kFlexibleWidth | host::View::kFlexibleHeight);
    m_RootView = m_OmbraView;
    controller->SetView(m_RootView);
    controller->SetWantsFullScreenLayout(true);
}

void OmbraAppController::TransitionToViewController(const std::shared_ptr<host::ViewController>& controller)
{
    if (controller == nullptr)
        return;
    WillTransitionToViewController(controller.get(), m_RootController.get());
    m_Window->SetHidden(true);
    if (m_RootController != nullptr && m_RootController->IsViewLoaded())
        m_RootController->GetView()->RemoveFromSuperview();
    m_Window->SetRootViewController(nullptr);
    // The root view moves to the new controller before the window shows it.
    controller->SetView(m_RootView);
    m_Window->SetRootViewController(controller);
    m_RootController = controller;
    m_Window->SetHidden(false);
    m_Window->SetNeedsLayout();
    m_Window->LayoutIfNeeded();
}

void OmbraAppController::UpdateAppOrientation(int orientation)
{
    m_CurOrientation = orientation;
    m_OmbraView->WillRotateToOrientation(orientation, 0);
    m_OmbraView->DidRotate();
}

void OmbraAppController::InterfaceWillChangeOrientationTo(int orientation)
{
    const int old = int(m_CurOrientation);
    m_CurOrientation = orientation;
    m_OmbraView->WillRotateToOrientation(orientation, old);
}

void OmbraAppController::InterfaceDidChangeOrientationFrom(int orientation)
{
    m_OmbraView->DidRotate();
}

void OmbraAppController::OrientInterface(int orientation)
{
    if (orientation == m_CurOrientation && m_RootController != m_ViewControllerForOrientation[0])
        return;
    if (GetShellFlags().engineReady)
        OmbraFinishRendering();
    const int old = int(m_CurOrientation);
    KeyboardDelegate::StartReorientation();
    InterfaceWillChangeOrientationTo(orientation);
    TransitionToViewController(CreateRootViewControllerForOrientation(orientation));
    InterfaceDidChangeOrientationFrom(old);
    host::Application::Shared().SetStatusBarOrientation(orientation);
    KeyboardDelegate::FinishReorientation();
}

void OmbraAppController::CheckOrientationRequest()
{
    if (!OmbraIsOrientationRequestPending())
        return;
    if (OmbraIsAutorotationRequested())
    {
        if (m_RootController != m_ViewControllerForOrientation[0] || m_RootController == nullptr)
        {
            TransitionToViewController(CreateRootViewController());
            OmbraAttemptRotationToDeviceOrientation();
        }
    }
    else
        OrientOmbra(ClampOrientation(OmbraGetRequestedOrientation()));
    OmbraClearOrientationRequest();
}

std::shared_ptr<host::View> OmbraAppController::CreateSnapshotView()
{
    return GetShellFlags().osAtLeast8_0 && m_RootView != nullptr ? m_RootView->SnapshotView(true) : nullptr;
}

void OmbraAppController::CreateUI()
{
    AssertMsg(m_OmbraView != nullptr, "_ombraView should be inited at this point");
    AssertMsg(m_Window != nullptr, "_window should be inited at this point");
    m_RootController = CreateRootViewController();
    if (m_RootController != nullptr)
        WillStartWithViewController(m_RootController.get());
    AssertMsg(m_RootView != nullptr, "_rootView  should be inited at this point");
    AssertMsg(m_RootController != nullptr, "_rootController should be inited at this point");
    m_Window->MakeKeyAndVisible();
    host::Application::SetAnimationsEnabled(false);
    ShowSplashScreen(*m_Window);
    const host::Value* style = host::Bundle::Main().GetInfo("Ombra_LoadingActivityIndicatorStyle");
    const int indicatorStyle =
        style != nullptr && style->GetKind() == host::Value::Kind::Integer ? int(style->AsInteger()) : -1;
    if (SplashScreen* splash = SplashScreen::Instance())
        ShowActivityIndicator(*splash, indicatorStyle);
}

void OmbraAppController::ShowGameUI()
{
    HideActivityIndicator();
    HideSplashScreen();
    CheckOrientationRequest();
    m_OmbraView->RecreateGLESSurface();
    m_Window->AddSubview(m_RootView);
    m_Window->SetRootViewController(m_RootController);
    m_Window->BringSubviewToFront(m_RootView.get());

    ShellFlags& flags = GetShellFlags();
    flags.engineReady = true;
    flags.skipPresent = true;
    if (!OmbraIsPaused())
        OmbraRepaint();
    flags.skipPresent = false;
    Repaint();
    host::Application::SetAnimationsEnabled(true);
}

host::ViewController* OmbraAppController::GetViewControllerForOrientation(int slot) const
{
    return slot >= 0 && slot <= 4 ? m_ViewControllerForOrientation[slot].get() : nullptr;
}
