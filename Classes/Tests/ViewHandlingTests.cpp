// Orientation utilities, launch image names, the rotation hooks of the view
// controllers, and an orientation request carried out by a running shell.

#include <gtest/gtest.h>

#include <numbers>

#include "Classes/ShellFlags.h"
#include "Classes/Tests/ShellTestSupport.h"
#include "Classes/UI/OmbraViewControllers.h"
#include "Classes/UI/Orientation.h"
#include "Classes/UI/SplashScreen.h"
#include "Platform/Host/Application.h"
#include "Platform/Host/Foundation/NotificationCenter.h"
#include "Platform/Host/Foundation/RunLoop.h"
#include "Platform/Host/Screen.h"
#include "Platform/Host/View.h"
#include "Runtime/Player/Platform/ScreenManagerIPhone.h"

using namespace shell_test;

namespace view_handling_tests
{
// Rotation takes radians, so 90 becomes pi / 2.
host::AffineTransform Degrees(double degrees)
{
    return host::AffineTransform::Rotation(degrees * std::numbers::pi / 180.0);
}

// Counts the two orientation notifications while it lives.
struct OrientationNotifications
{
    OrientationNotifications()
    {
        host::NotificationCenter& center = host::NotificationCenter::Default();
        // Both observers add to the same counter and capture this, so the object must stay where
        // it was built until its destructor removes them.
        will = center.AddObserver(kOmbraInterfaceWillChangeOrientation, nullptr, [this](const auto&) { ++posted; });
        did = center.AddObserver(kOmbraInterfaceDidChangeOrientation, nullptr, [this](const auto&) { ++posted; });
    }
    ~OrientationNotifications()
    {
        host::NotificationCenter::Default().RemoveObserver(will);
        host::NotificationCenter::Default().RemoveObserver(did);
    }
    int posted = 0;
    host::NotificationCenter::Token will = 0, did = 0;
};
}  // namespace view_handling_tests
using namespace view_handling_tests;

TEST(ShellOrientation, OrientationAfterTransformTurnsByQuarterTurns)
{
    struct Case
    {
        int orientation;
        double degrees;
        int expected;
    };
    // A turn of +90 walks the orientations 1, 3, 2, 4 and back to 1, and -90 walks them the other
    // way. A half turn swaps 1 with 2 and 3 with 4. The last two rows cover angles off the grid:
    // 89.6 counts as a quarter turn, and 45 leaves the orientation as it was.
    const Case cases[] = {
        {1, 0, 1},    {1, 90, 3},  {2, 90, 4},  {3, 90, 2},  {4, 90, 1},  {1, 180, 2}, {2, 180, 1},  {3, 180, 4},
        {4, -180, 3}, {1, -90, 4}, {2, -90, 3}, {3, -90, 1}, {4, -90, 2}, {2, 45, 2},  {1, 89.6, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrientationAfterTransform(c.orientation, Degrees(c.degrees)), c.expected)
            << c.orientation << " turned " << c.degrees;
    testing::internal::CaptureStdout();
    // Values outside 1 to 4 come back unchanged, and the angle is printed in whole degrees with
    // its sign.
    EXPECT_EQ(OrientationAfterTransform(0, Degrees(90)), 0);
    EXPECT_EQ(OrientationAfterTransform(7, Degrees(-90)), 7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "rotation unhandled: 90\nrotation unhandled: -90\n");
    // 5 is just past the last orientation and falls back to 1; 4 is the upper edge and stays.
    EXPECT_EQ(ClampOrientation(5), 1);
    EXPECT_EQ(ClampOrientation(4), 4);
}

TEST(ShellOrientation, OrientViewTurnsTheViewAndItsBounds)
{
    // The shell flags are shared by the process, so the test sets the one it needs and resets them
    // at its end.
    GetShellFlags().osAtLeast8_0 = true;
    host::Application::Shared().SetStatusBarOrientationOnly(1);
    host::ViewController controller;  // reports the application's orientation: portrait
    host::View view({{0, 0}, {320, 480}});
    OrientView(&controller, view, 3);
    // The b entry of a rotation is the sine of its angle, so 1 means a turn of +90 degrees, the
    // same step from 1 to 3 as in the table above. The bounds swap from 320x480 to 480x320 with
    // it.
    EXPECT_NEAR(view.GetTransform().b, 1.0, 1e-12);
    EXPECT_NEAR(view.GetBounds().size.width, 480, 1e-9);
    EXPECT_NEAR(view.GetBounds().size.height, 320, 1e-9);
    // The controller still reports orientation 1, so this asks for no turn at all. The first turn
    // has to be cleared and not added to.
    OrientView(&controller, view, 1);
    EXPECT_TRUE(view.GetTransform().IsIdentity());
    EXPECT_NEAR(view.GetBounds().size.width, 320, 1e-9);
    ResetShellFlags();
}

TEST(ShellSplash, LaunchImageNamesFollowTheScreen)
{
    struct Case
    {
        const char* name;
        int idiom;
        bool plus;
        host::Size bounds;
        double scale;
        int orientation;
        bool atLeast7;
        const char* expected;
    };
    // The two 667-pt rows share a name, so scale 3 doesn't change it at that size, while the
    // 736-pt phone does get a @3x name. The tablet at scale 3 likewise keeps @2x.
    const Case cases[] = {
        {"667-pt phone at scale 3", 0, false, {375, 667}, 3, 1, true, "LaunchImage-800-667h@2x"},
        {"667-pt phone at scale 2", 0, false, {375, 667}, 2, 1, true, "LaunchImage-800-667h@2x"},
        {"568-pt phone", 0, false, {320, 568}, 2, 1, true, "LaunchImage-700-568h@2x"},
        {"736-pt phone", 0, true, {414, 736}, 3, 1, true, "LaunchImage-800-Portrait-736h@3x"},
        {"old phone", 0, false, {320, 480}, 1, 1, false, "LaunchImage"},
        {"tablet landscape", 1, true, {1024, 768}, 2, 3, true, "LaunchImage-700-Landscape@2x~ipad"},
        {"tablet at scale 3", 1, true, {1024, 768}, 3, 1, true, "LaunchImage-700-Landscape@2x~ipad"},
    };
    for (const Case& c : cases)
    {
        SplashSettings settings;
        settings.idiom = c.idiom;
        settings.isIPadOrPlus = c.plus;
        // The name is turned into a std::string so that text is compared and not pointers. Only
        // that row lacks portrait support, which is why it expects a landscape image although its
        // orientation is 1.
        settings.supportsPortrait = c.name != std::string("tablet at scale 3");
        settings.supportsLandscapeRight = true;
        EXPECT_EQ(LaunchImageFileName(settings, c.bounds, c.scale, c.orientation, c.atLeast7), c.expected) << c.name;
    }
}

TEST(ShellViewControllers, ASizeTransitionPostsNoOrientationNotification)
{
    struct Case
    {
        bool atLeast8;
        int posted;
    };
    // Without the flag the rotation hooks post one "will" and one "did" notification, which makes
    // 2.
    for (const Case& c : {Case{true, 0}, Case{false, 2}})
    {
        ResetShellFlags();
        GetShellFlags().osAtLeast8_0 = c.atLeast8;
        OmbraFixedOrientationViewController controller(3);
        // Built inside the loop, so each case counts from zero and its observers are gone before
        // the next.
        OrientationNotifications notifications;
        // Portrait to landscape right.
        host::TransitionCoordinator coordinator(Degrees(90), 1, 3);
        controller.ViewWillTransitionToSize({1024, 768}, coordinator);
        // The count is read after completion, so that notifications posted at the end of the
        // transition are included.
        coordinator.Complete();
        EXPECT_EQ(notifications.posted, c.posted) << (c.atLeast8 ? "size transition" : "rotation hooks");
    }
    ResetShellFlags();
}

TEST(ShellViewControllers, ARunningShellCarriesOutAnOrientationRequest)
{
    ShellBundle bundle;
    class Controller : public OmbraAppController
    {
    public:
        void StartOmbra() override
        {
            // The base starts the runtime first; both delayed tasks use managers that have to be
            // running.
            OmbraAppController::StartOmbra();
            // Landscape at launch; scripts ask for portrait.
            host::RunLoop::Main().PerformAfterDelay(0.2, [] { GetScreenManager().RequestOrientation(1); });
            // This runs 0.3 s after the request, which leaves frames in between to carry it out.
            // The values are copied while the shell is still running, since the expectations are
            // checked only after RunShell has returned.
            host::RunLoop::Main().PerformAfterDelay(0.5, [this] {
                orientation = GetInterfaceOrientation();
                root = GetRootViewController() == GetViewControllerForOrientation(1);
                width = GetScreenManager().GetWidth();
                height = GetScreenManager().GetHeight();
                pending = GetScreenManagerIPhone().IsOrientationRequestPending();
            });
        }
        // The starting values are ones the expectations reject, so the test fails if the sampling
        // task never ran.
        int64_t orientation = 0;
        bool root = false, pending = true;
        int width = 0, height = 0;
    } controller;
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunShell(controller, bundle.Path(), {"--frames", "40"}), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(controller.orientation, 1);
    EXPECT_TRUE(controller.root) << "the portrait controller is the root";
    EXPECT_FALSE(controller.pending);
    EXPECT_EQ(controller.width, 768) << "the window turned to portrait";
    EXPECT_EQ(controller.height, 1024);
}
