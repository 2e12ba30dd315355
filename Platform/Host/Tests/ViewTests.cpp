// The view hierarchy: geometry and conversions through transformed views,
// autoresizing, layout with the controller's callbacks, hit-testing and
// root controllers of a window.

#include <gtest/gtest.h>

#include <numbers>

#include "Platform/Host/Application.h"
#include "Platform/Host/View.h"
#include "Platform/Host/ViewController.h"

using namespace host;

namespace view_tests
{
class LayoutCountingView : public View
{
public:
    using View::View;
    void LayoutSubviews() override { ++layouts; }
    int layouts = 0;
};

class RecordingController : public ViewController
{
public:
    void ViewWillLayoutSubviews() override { calls.push_back("will-layout"); }
    void ViewDidLayoutSubviews() override { calls.push_back("did-layout"); }
    void ViewWillAppear(bool) override { calls.push_back("will-appear"); }
    void ViewDidAppear(bool) override { calls.push_back("did-appear"); }
    void ViewWillDisappear(bool) override { calls.push_back("will-disappear"); }
    void ViewDidDisappear(bool) override { calls.push_back("did-disappear"); }
    std::vector<std::string> calls;
};
}  // namespace view_tests
using namespace view_tests;

TEST(HostView, FrameFollowsCenterBoundsAndTransform)
{
    View view({{10, 20}, {100, 50}});
    EXPECT_EQ(view.GetCenter().x, 60);
    EXPECT_EQ(view.GetCenter().y, 45);
    view.SetTransform(AffineTransform::Rotation(std::numbers::pi / 2));
    const Rect turned = view.GetFrame();
    EXPECT_NEAR(turned.origin.x, 35, 1e-9);
    EXPECT_NEAR(turned.origin.y, -5, 1e-9);
    EXPECT_NEAR(turned.size.width, 50, 1e-9);
    EXPECT_NEAR(turned.size.height, 100, 1e-9);
}

TEST(HostView, PointsConvertThroughTransformedAndOffsetViews)
{
    auto window = std::make_shared<Window>(Rect{{0, 0}, {400, 300}});
    auto outer = std::make_shared<View>(Rect{{100, 50}, {200, 100}});
    auto inner = std::make_shared<View>(Rect{{10, 10}, {50, 40}});
    window->AddSubview(outer);
    outer->AddSubview(inner);
    // The inner view's origin lies at window (110, 60).
    Point p = inner->ConvertFromWindow({115, 62});
    EXPECT_NEAR(p.x, 5, 1e-9);
    EXPECT_NEAR(p.y, 2, 1e-9);

    // Turned a quarter about its centre (200, 100): the top-left corner of
    // its bounds now sits at the top right of its frame.
    outer->SetTransform(AffineTransform::Rotation(std::numbers::pi / 2));
    const Point corner = outer->ConvertToWindow({0, 0});
    EXPECT_NEAR(corner.x, 250, 1e-9);
    EXPECT_NEAR(corner.y, 0, 1e-9);
    p = inner->ConvertFromWindow(inner->ConvertToWindow({7, 3}));
    EXPECT_NEAR(p.x, 7, 1e-9);
    EXPECT_NEAR(p.y, 3, 1e-9);
}

TEST(HostView, FlexibleSubviewsFollowTheirSuperviewsSize)
{
    auto parent = std::make_shared<View>(Rect{{0, 0}, {100, 100}});
    auto stretchy = std::make_shared<View>(Rect{{10, 10}, {80, 80}});
    stretchy->SetAutoresizingMask(View::kFlexibleWidth | View::kFlexibleHeight);
    auto fixed = std::make_shared<View>(Rect{{0, 0}, {20, 20}});
    parent->AddSubview(stretchy);
    parent->AddSubview(fixed);
    parent->SetFrame({{0, 0}, {300, 50}});
    EXPECT_EQ(stretchy->GetFrame().size.width, 280);
    EXPECT_EQ(stretchy->GetFrame().size.height, 30);
    EXPECT_EQ(fixed->GetFrame().size.width, 20);
    EXPECT_TRUE(stretchy->NeedsLayout());
}

TEST(HostView, LayoutRunsOncePerMarkWithTheControllersCallbacksAroundIt)
{
    auto controller = std::make_shared<RecordingController>();
    auto view = std::make_shared<LayoutCountingView>(Rect{{0, 0}, {10, 10}});
    controller->SetView(view);
    view->LayoutIfNeeded();
    view->LayoutIfNeeded();
    EXPECT_EQ(view->layouts, 1);
    view->SetFrame({{0, 0}, {10, 10}});  // same size: no new layout
    view->LayoutIfNeeded();
    EXPECT_EQ(view->layouts, 1);
    view->SetFrame({{0, 0}, {20, 10}});
    view->LayoutIfNeeded();
    EXPECT_EQ(view->layouts, 2);
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"will-layout", "did-layout", "will-layout", "did-layout"}));
}

TEST(HostView, HitTestFindsTheDeepestVisibleInteractiveView)
{
    auto root = std::make_shared<View>(Rect{{0, 0}, {100, 100}});
    auto back = std::make_shared<View>(Rect{{0, 0}, {100, 100}});
    auto front = std::make_shared<View>(Rect{{50, 50}, {50, 50}});
    root->AddSubview(back);
    root->AddSubview(front);
    struct Case
    {
        const char* name;
        Point point;
        bool frontHidden, frontInteractive;
        View* expected;
    };
    const Case cases[] = {
        {"front on top", {60, 60}, false, true, front.get()},
        {"outside front", {10, 10}, false, true, back.get()},
        {"front hidden", {60, 60}, true, true, back.get()},
        {"front not interactive", {60, 60}, false, false, back.get()},
        {"outside root", {150, 10}, false, true, nullptr},
    };
    for (const Case& c : cases)
    {
        front->SetHidden(c.frontHidden);
        front->SetUserInteractionEnabled(c.frontInteractive);
        EXPECT_EQ(root->HitTest(c.point), c.expected) << c.name;
    }
}

TEST(HostView, AddingMovesAViewAndRemovingKeepsItAliveForTheCaller)
{
    auto first = std::make_shared<View>();
    auto second = std::make_shared<View>();
    std::weak_ptr<View> child;
    {
        auto made = std::make_shared<View>();
        child = made;
        first->AddSubview(made);
    }
    second->AddSubview(child.lock());
    EXPECT_TRUE(first->GetSubviews().empty());
    ASSERT_EQ(second->GetSubviews().size(), 1u);
    EXPECT_EQ(child.lock()->GetSuperview(), second.get());
    child.lock()->RemoveFromSuperview();
    EXPECT_TRUE(child.expired());
}

TEST(HostView, WindowSizesItsRootViewAndTellsControllersOfAppearance)
{
    auto window = std::make_shared<Window>(Rect{{0, 0}, {320, 480}});
    auto first = std::make_shared<RecordingController>();
    auto second = std::make_shared<RecordingController>();
    window->SetRootViewController(first);
    EXPECT_TRUE(first->calls.empty()) << "not visible yet";
    EXPECT_EQ(first->GetView()->GetFrame().size.height, 480);
    window->MakeKeyAndVisible();
    EXPECT_TRUE(window->IsKeyWindow());
    window->SetRootViewController(second);
    EXPECT_EQ(first->calls, (std::vector<std::string>{"will-appear", "did-appear", "will-disappear", "did-disappear"}));
    EXPECT_EQ(second->calls, (std::vector<std::string>{"will-appear", "did-appear"}));
    EXPECT_EQ(first->GetView()->GetSuperview(), nullptr);
    EXPECT_EQ(second->GetView()->GetWindow(), window.get());
    window->SetFrame({{0, 0}, {480, 320}});
    window->LayoutIfNeeded();
    EXPECT_EQ(second->GetView()->GetFrame().size.width, 480);
    window.reset();
    EXPECT_EQ(Application::Shared().GetKeyWindow(), nullptr);
}

TEST(HostView, APresentedControllerCoversTheWindowUntilDismissed)
{
    auto window = std::make_shared<Window>(Rect{{0, 0}, {320, 480}});
    auto root = std::make_shared<RecordingController>();
    auto sheet = std::make_shared<RecordingController>();
    auto other = std::make_shared<RecordingController>();
    window->SetRootViewController(root);
    int completions = 0;

    // Not shown anywhere yet: refused.
    auto detached = std::make_shared<RecordingController>();
    detached->PresentViewController(sheet, true, [&] { ++completions; });
    EXPECT_EQ(detached->GetPresentedViewController(), nullptr);
    EXPECT_EQ(completions, 0);

    root->PresentViewController(sheet, true, [&] { ++completions; });
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(root->GetPresentedViewController(), sheet.get());
    EXPECT_EQ(sheet->GetPresentingViewController(), root.get());
    EXPECT_EQ(sheet->calls, (std::vector<std::string>{"will-appear", "did-appear"}));
    EXPECT_EQ(window->GetSubviews().back().get(), sheet->GetView());
    EXPECT_EQ(window->HitTest({10, 10}), sheet->GetView()) << "touches reach the presented view";
    EXPECT_EQ(sheet->GetView()->GetFrame().size.height, 480);

    // One at a time.
    root->PresentViewController(other, false, [&] { ++completions; });
    EXPECT_EQ(root->GetPresentedViewController(), sheet.get());
    EXPECT_EQ(completions, 1);

    // The presented controller dismisses itself through its presenter.
    std::weak_ptr<RecordingController> watched = sheet;
    sheet->DismissViewController(true, [&] { ++completions; });
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(root->GetPresentedViewController(), nullptr);
    EXPECT_EQ(sheet->GetPresentingViewController(), nullptr);
    EXPECT_EQ(sheet->GetView()->GetSuperview(), nullptr);
    EXPECT_EQ(sheet->calls, (std::vector<std::string>{"will-appear", "did-appear", "will-disappear", "did-disappear"}));
    sheet.reset();
    EXPECT_TRUE(watched.expired()) << "the presenter no longer keeps it";

    root->PresentViewController(other, false);
    EXPECT_EQ(root->GetPresentedViewController(), other.get());
    root->DismissViewController(false);
    EXPECT_EQ(root->GetPresentedViewController(), nullptr);
}
