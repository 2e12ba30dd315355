/*
 * Puts a launch image view over the window, keeps it matched to the interface orientation, and
 * shows a separate activity indicator. ShowSplashScreen stores the controller, whose Create reads
 * the bundle and screen into its settings, builds the splash and installs both in the window. On
 * later turns the rotation hooks either choose the image again (iPad or 736-point screens) or turn
 * the splash back to its fixed default orientation (other screens). The file-level pointers are
 * the shared state; HideSplashScreen clears the splash and its controller, and the hooks test for
 * that.
 */
#include "Classes/UI/SplashScreen.h"

#include <algorithm>

#include "Classes/Engine/OmbraEngineEntry.h"
#include "Classes/Ombra/DisplayManager.h"
#include "Classes/ShellFlags.h"
#include "Classes/UI/Orientation.h"
#include "Platform/Host/Device.h"
#include "Platform/Host/Foundation/Bundle.h"
#include "Platform/Host/Screen.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/Player/Platform/ApplicationInfo.h"

namespace
{
std::shared_ptr<SplashScreen> s_Splash;
std::shared_ptr<SplashScreenController> s_SplashController;
std::shared_ptr<ActivityIndicator> s_Indicator;

bool InfoListHas(const host::Value* list, const char* name)
{
    // A bundle without the key counts as supporting nothing.
    if (list == nullptr)
        return false;
    const auto& items = list->AsList();
    return std::any_of(items.begin(), items.end(), [name](const host::Value& item) { return item.AsText() == name; });
}

bool IsSize(host::Size bounds, double points)
{
    // Either side may match, so the test holds whichever way the screen is turned.
    return bounds.height == points || bounds.width == points;
}
}  // namespace

// --- names ---------------------------------------------------------------------------------------

std::string OrientationSuffix(const SplashSettings& s, int orientation)
{
    if (!s.isIPadOrPlus)
        return "";
    const bool portrait = s.supportsPortrait || s.supportsPortraitUpsideDown;
    const bool landscape = s.supportsLandscapeRight || s.supportsLandscapeLeft;
    if ((orientation == 1 || orientation == 2) && portrait)
        return "-Portrait";
    if ((orientation == 3 || orientation == 4) && landscape)
        return "-Landscape";
    // Reached for an unknown orientation or one the bundle does not support: portrait wins if
    // supported at all. With only landscape supported, orientation 1 gives "-Landscape".
    return portrait ? "-Portrait" : "-Landscape";
}

// Joins version, orientation, size and scale in a fixed order. A phone of 375 x 667 at scale 2
// gives "LaunchImage-800-667h@2x"; one of 414 x 736 at scale 3, upright with portrait supported,
// gives "LaunchImage-800-Portrait-736h@3x".
std::string LaunchImageFileName(const SplashSettings& s, host::Size bounds, double scale, int orientation,
                                bool atLeast7_0)
{
    std::string version = atLeast7_0 ? "-700" : "";
    if (s.idiom == 1)
    {
        const std::string scaleSuffix = std::min(scale, 2.0) > 1.0 ? "@2x" : "";
        return "LaunchImage" + version + OrientationSuffix(s, orientation) + scaleSuffix + "~ipad";
    }
    const double clamped = std::min(scale, 3.0);
    std::string scaleSuffix = clamped > 2.0 ? "@3x" : clamped > 1.0 ? "@2x" : "";
    std::string sizePart;
    if (IsSize(bounds, 568))
        sizePart = "-568h";
    else if (IsSize(bounds, 667))
    {
        sizePart = "-667h";
        // The 667 and 736 sizes use "-800" whatever atLeast7_0 says.
        version = "-800";
        // A 667-point screen stays at "@2x" even when its scale is above 2.
        if (scale > 2.0)
            scaleSuffix = "@2x";
    }
    else if (IsSize(bounds, 736))
    {
        sizePart = "-736h";
        version = "-800";
    }
    return "LaunchImage" + version + OrientationSuffix(s, orientation) + sizePart + scaleSuffix;
}

// --- SplashScreen ----------------------------------------------------------------------------------

SplashScreen* SplashScreen::Instance()
{
    // Null before the splash is shown and after it is hidden.
    return s_Splash.get();
}

// Tells the engine the splash's size in pixels, then looks for a launch image in two steps: first
// by a short name chosen from idiom and screen size, then by the full name from
// LaunchImageFileName.
void SplashScreen::UpdateOrientation(int orientation)
{
    const double scale = ScreenScaleFactor(host::Screen::Main());
    const host::Size bounds = GetBounds().size;
    OmbraUpdateScreenSize(int(bounds.width * scale), int(bounds.height * scale), orientation);

    // The settings come through s_SplashController, so it must be set before Create calls this;
    // otherwise the defaults apply.
    const SplashSettings settings =
        s_SplashController != nullptr ? s_SplashController->GetSettings() : SplashSettings();
    // Launch storyboards are not loaded on this platform: the launch image
    // stands for them.
    const host::Size screen = host::Screen::Main()->GetBounds().size;
    std::string asset;
    if (settings.idiom == 1)
        asset = "LaunchImage~iPad";
    else if (settings.idiom != 0)
        asset = "LaunchImage";
    else if (IsSize(screen, 568))
        asset = "LaunchImage~568h";
    else if (IsSize(screen, 667))
        asset = "LaunchImage~667h";
    else if (IsSize(screen, 736))
        asset = "LaunchImage~736h";
    else
        asset = "LaunchImage";
    const bool atLeast7 = GetShellFlags().osAtLeast7_0;
    // Below 7.0 the short name is skipped, and the empty path leads straight to the full name.
    std::string path = atLeast7 ? host::Bundle::Main().PathForResource(asset, "png") : "";
    if (path.empty())
        path = host::Bundle::Main().PathForResource(
            LaunchImageFileName(settings, screen, host::Screen::Main()->GetScale(), orientation, atLeast7), "png");
    m_ImagePath = path;
    // Made once and reused on later turns; LayoutSubviews keeps it at the splash's size.
    if (m_ImageView == nullptr)
    {
        m_ImageView = std::make_shared<host::View>(GetBounds());
        AddSubview(m_ImageView);
    }
}

void SplashScreen::LayoutSubviews()
{
    if (m_ImageView != nullptr)
        m_ImageView->SetFrame(GetBounds());
}

void SplashScreen::FreeSubviews()
{
    if (m_ImageView != nullptr)
        m_ImageView->RemoveFromSuperview();
    // The null makes LayoutSubviews skip the image view and lets a later UpdateOrientation make a
    // new one.
    m_ImageView = nullptr;
}

// --- SplashScreenController -------------------------------------------------------------------------------

SplashScreenController::SplashScreenController()
{
    RotationHooks hooks;
    // Large screens choose the image for the coming orientation before the turn; the others wait
    // until it is over and then turn the splash back.
    hooks.willRotate = [this](int to, double) {
        if (m_Settings.isIPadOrPlus && s_Splash != nullptr)
            s_Splash->UpdateOrientation(ClampOrientation(to));
    };
    hooks.didRotate = [this](int) {
        if (!m_Settings.isIPadOrPlus && s_Splash != nullptr)
            OrientView(this, *s_Splash, m_Settings.splashDefaultOrientation);
    };
    hooks.transitionToSize = [this](host::Size, host::TransitionCoordinator& coordinator) {
        // The target is worked out from the current orientation and the coming turn: 1 with a
        // transform of 90 degrees gives 3.
        const int next = OrientationAfterTransform(ControllerOrientation(this), coordinator.GetTargetTransform());
        if (m_Settings.isIPadOrPlus && s_Splash != nullptr)
            s_Splash->UpdateOrientation(next);
        coordinator.AnimateAlongsideTransition(nullptr, [this] {
            // Tested again here because the splash may have been hidden while the transition ran.
            if (!m_Settings.isIPadOrPlus && s_Splash != nullptr)
                OrientView(this, *s_Splash, m_Settings.splashDefaultOrientation);
        });
    };
    AddViewControllerRotationHandling(std::move(hooks));
}

SplashScreenController* SplashScreenController::Instance()
{
    return s_SplashController.get();
}

void SplashScreenController::Create(host::Window& window)
{
    ASSERT_MAIN_THREAD();
    SplashSettings& s = m_Settings;
    const host::Value* orientations = host::Bundle::Main().GetInfo("UISupportedInterfaceOrientations");
    s.supportsPortrait = InfoListHas(orientations, "UIInterfaceOrientationPortrait");
    s.supportsPortraitUpsideDown = InfoListHas(orientations, "UIInterfaceOrientationPortraitUpsideDown");
    s.supportsLandscapeRight = InfoListHas(orientations, "UIInterfaceOrientationLandscapeRight");
    s.supportsLandscapeLeft = InfoListHas(orientations, "UIInterfaceOrientationLandscapeLeft");
    s.idiom = host::Device::Current().GetUserInterfaceIdiom();
    host::Screen* screen = host::Screen::Main();
    s.isIPadOrPlus = s.idiom != 0 || IsSize(screen->GetBounds().size, 736);
    const char* storyboard = GetLaunchStoryboardName();
    const char* expected = s.idiom != 0 ? "LaunchScreen-iPad" : "LaunchScreen-iPhone";
    // The null test must come before the string is built from the name.
    s.useLaunchStoryboard =
        GetShellFlags().osAtLeast8_0 && storyboard != nullptr && std::string(storyboard) == expected;
    // Starts at 3 only for a storyboard without portrait support; the small-screen branch below
    // may still change it to 4.
    s.splashDefaultOrientation = s.useLaunchStoryboard && !s.supportsPortrait && !s.supportsPortraitUpsideDown ? 3 : 1;

    auto splash = std::make_shared<SplashScreen>(screen->GetBounds());
    splash->SetContentScaleFactor(screen->GetScale());
    if (s.isIPadOrPlus)
    {
        splash->SetAutoresizingMask(18);
        splash->SetAutoresizesSubviews(true);
    }
    else
    {
        // On small screens portrait support rules out landscape, which also narrows the mask from
        // SupportedInterfaceOrientations.
        if (s.supportsPortrait || s.supportsPortraitUpsideDown)
            s.supportsLandscapeRight = s.supportsLandscapeLeft = false;
        if (s.supportsLandscapeLeft && s.useLaunchStoryboard)
        {
            // With both landscapes, right is kept and the default stays 3; with left alone the
            // default becomes 4.
            if (s.supportsLandscapeRight)
                s.supportsLandscapeLeft = false;
            else
                s.splashDefaultOrientation = 4;
        }
    }
    // Set before the window gets the controller, so a hook that runs from then on finds the
    // splash.
    s_Splash = splash;
    SetView(splash);
    SetWantsFullScreenLayout(true);
    window.AddSubview(splash);
    // shared_from_this needs the controller to be owned by a shared_ptr already, as
    // ShowSplashScreen arranges.
    window.SetRootViewController(shared_from_this());
    window.BringSubviewToFront(splash.get());
    const int orientation = ControllerOrientation(this);
    // Runs before OrientView, which may swap the bounds this call reports to the engine.
    splash->UpdateOrientation(orientation);
    OrientView(this, *splash, s.isIPadOrPlus ? orientation : s.splashDefaultOrientation);
}

uint32_t SplashScreenController::SupportedInterfaceOrientations()
{
    // Bit o stands for orientation o: portrait and landscape right give 2 + 8 = 10. Before Create
    // has run the mask is 0.
    uint32_t mask = 0;
    mask |= m_Settings.supportsPortrait ? 1u << 1 : 0u;
    mask |= m_Settings.supportsPortraitUpsideDown ? 1u << 2 : 0u;
    mask |= m_Settings.supportsLandscapeRight ? 1u << 3 : 0u;
    mask |= m_Settings.supportsLandscapeLeft ? 1u << 4 : 0u;
    return mask;
}

void ShowSplashScreen(host::Window& window)
{
    // Stored before Create runs, since UpdateOrientation reads the settings through this pointer.
    s_SplashController = std::make_shared<SplashScreenController>();
    s_SplashController->Create(window);
}

void HideSplashScreen()
{
    if (s_Splash != nullptr)
    {
        s_Splash->RemoveFromSuperview();
        s_Splash->FreeSubviews();
    }
    s_Splash = nullptr;
    s_SplashController = nullptr;
}

// --- ActivityIndicator ---------------------------------------------------------------------------------------

void ActivityIndicator::Show(host::View& parent)
{
    // Set before the view is added, so a layout pass finds it. The pointer does not own the
    // parent, which must stay alive while the indicator is laid out.
    m_Parent = &parent;
    parent.AddSubview(shared_from_this());
    SetNeedsLayout();
}

void ActivityIndicator::LayoutSubviews()
{
    if (m_Parent == nullptr)
        return;
    const host::Rect bounds = m_Parent->GetBounds();
    SetCenter({bounds.size.width / 2, bounds.size.height / 2});
}

void ShowActivityIndicator(host::View& parent, int style)
{
    // A second call changes nothing, even with another parent or style, until
    // HideActivityIndicator; a negative style shows no indicator.
    if (s_Indicator != nullptr || style < 0)
        return;
    s_Indicator = std::make_shared<ActivityIndicator>(style, host::Rect{{0, 0}, {37, 37}});
    s_Indicator->SetContentScaleFactor(host::Screen::Main()->GetScale());
    s_Indicator->Show(parent);
}

void HideActivityIndicator()
{
    if (s_Indicator != nullptr)
        s_Indicator->RemoveFromSuperview();
    s_Indicator = nullptr;
}

ActivityIndicator* GetActivityIndicator()
{
    return s_Indicator.get();
}
