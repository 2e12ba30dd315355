/*
 * Places views in a tree, converts points through it, lays it out and finds the view under a
 * point. Geometry rests on bounds, center and transform; the frame is computed from them, and
 * ToSuperview is the step that both point conversions and HitTest build on. Superviews own their
 * children while m_Superview is a plain back pointer, so adding, removing and destroying must keep
 * the two in step. A size change marks a view, and LayoutIfNeeded later walks the tree. Window
 * tops a tree and drives its root controller's appearance callbacks.
 */
#include "Platform/Host/View.h"

#include <algorithm>
#include <cmath>

#include "Platform/Host/Application.h"
#include "Platform/Host/Log.h"
#include "Platform/Host/Screen.h"
#include "Platform/Host/ViewController.h"

namespace host
{
namespace
{
// The view hears first, then its subviews. Callers relink the hierarchy beforehand, so GetWindow
// gives the new answer inside the callback.
void NotifyMovedToWindow(View& view)
{
    view.DidMoveToWindow();
    for (const std::shared_ptr<View>& child : view.GetSubviews())
        NotifyMovedToWindow(*child);
}
}  // namespace

// --- View ------------------------------------------------------------------------------------

View::View(Rect frame)
{
    SetFrame(frame);
}

View::~View()
{
    // Children held elsewhere outlive this view, and their back pointer would otherwise dangle.
    for (const std::shared_ptr<View>& child : m_Subviews)
        child->m_Superview = nullptr;
}

Rect View::GetFrame() const
{
    const double halfWidth = m_Bounds.size.width / 2, halfHeight = m_Bounds.size.height / 2;
    if (m_Transform.IsIdentity())
        return {{m_Center.x - halfWidth, m_Center.y - halfHeight}, m_Bounds.size};
    // Transformed corners are offsets from the center. A 100 by 50 view turned a quarter has
    // corners at ±25, ±50, so its frame is 50 by 100.
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (Point corner : {Point{-halfWidth, -halfHeight}, Point{halfWidth, -halfHeight}, Point{-halfWidth, halfHeight},
                         Point{halfWidth, halfHeight}})
    {
        const Point p = m_Transform.Apply(corner);
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    return {{m_Center.x + minX, m_Center.y + minY}, {maxX - minX, maxY - minY}};
}

void View::SetFrame(Rect frame)
{
    m_Center = {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
    SetBounds({m_Bounds.origin, frame.size});
}

void View::SetBounds(Rect bounds)
{
    const Size oldSize = m_Bounds.size;
    m_Bounds = bounds;
    if (oldSize == bounds.size)
        return;
    SetNeedsLayout();
    ResizeSubviews(oldSize);
}

void View::ResizeSubviews(Size oldSize)
{
    if (!m_AutoresizesSubviews)
        return;
    // Each flexible child takes the full difference: when the parent goes from 300 to 340 wide, a
    // child of 100 becomes 140. The margin bits have no effect here.
    const double dw = m_Bounds.size.width - oldSize.width, dh = m_Bounds.size.height - oldSize.height;
    for (const std::shared_ptr<View>& child : m_Subviews)
    {
        const uint32_t mask = child->m_AutoresizingMask;
        if ((mask & (kFlexibleWidth | kFlexibleHeight)) == 0)
            continue;
        Rect frame = child->GetFrame();
        if (mask & kFlexibleWidth)
            frame.size.width = std::max(0.0, frame.size.width + dw);
        if (mask & kFlexibleHeight)
            frame.size.height = std::max(0.0, frame.size.height + dh);
        child->SetFrame(frame);
    }
}

AffineTransform View::ToSuperview() const
{
    // Bounds coordinates → centred → transformed → superview coordinates.
    AffineTransform toCentre{
        1, 0, 0, 1, -(m_Bounds.origin.x + m_Bounds.size.width / 2), -(m_Bounds.origin.y + m_Bounds.size.height / 2)};
    AffineTransform toSuper{1, 0, 0, 1, m_Center.x, m_Center.y};
    // The leftmost applies first. With bounds 100 by 50 at origin 0, center (60, 45) and no
    // transform, point (0, 0) goes to (-50, -25), then (10, 20), the frame's origin.
    return toCentre.Concat(m_Transform).Concat(toSuper);
}

Point View::ConvertToWindow(Point point) const
{
    // The top view's own placement is left out: window coordinates are the bounds coordinates of
    // the root.
    for (const View* view = this; view->m_Superview != nullptr; view = view->m_Superview)
        point = view->ToSuperview().Apply(point);
    return point;
}

Point View::ConvertFromWindow(Point point) const
{
    AffineTransform toWindow;
    for (const View* view = this; view->m_Superview != nullptr; view = view->m_Superview)
        toWindow = toWindow.Concat(view->ToSuperview());
    return toWindow.Inverted().Apply(point);
}

void View::AddSubview(const std::shared_ptr<View>& view)
{
    if (view == nullptr)
        return;
    // A cycle would make the walk up in GetWindow endless.
    for (const View* ancestor = this; ancestor != nullptr; ancestor = ancestor->m_Superview)
        if (ancestor == view.get())
            HostFatal("View::AddSubview: a view cannot become a subview of itself or of its own subviews");
    // `view` may refer to the entry in the old parent's own list, which RemoveFromSuperview
    // erases; the copy keeps the view alive and the pointer usable.
    std::shared_ptr<View> keep = view;
    Window* oldWindow = view->GetWindow();
    if (view->m_Superview != nullptr)
        view->RemoveFromSuperview();
    m_Subviews.push_back(keep);
    keep->m_Superview = this;
    if (keep->GetWindow() != oldWindow)
        NotifyMovedToWindow(*keep);
}

void View::RemoveFromSuperview()
{
    View* parent = m_Superview;
    if (parent == nullptr)
        return;
    // The superview may hold the last reference.
    std::shared_ptr<View> keep = shared_from_this();
    Window* oldWindow = GetWindow();
    std::erase_if(parent->m_Subviews, [this](const std::shared_ptr<View>& child) { return child.get() == this; });
    m_Superview = nullptr;
    if (oldWindow != nullptr)
        NotifyMovedToWindow(*this);
}

void View::BringSubviewToFront(const View* view)
{
    auto found = std::find_if(m_Subviews.begin(), m_Subviews.end(),
                              [view](const std::shared_ptr<View>& child) { return child.get() == view; });
    if (found == m_Subviews.end())
        return;
    std::shared_ptr<View> keep = *found;
    m_Subviews.erase(found);
    m_Subviews.push_back(keep);
}

Window* View::GetWindow() const
{
    const View* top = this;
    while (top->m_Superview != nullptr)
        top = top->m_Superview;
    return dynamic_cast<Window*>(const_cast<View*>(top));
}

void View::LayoutIfNeeded()
{
    if (m_NeedsLayout)
    {
        // Cleared before the callbacks, so that a SetNeedsLayout made during layout survives until
        // the next pass.
        m_NeedsLayout = false;
        ViewController* controller = m_ViewController;
        if (controller != nullptr)
            controller->ViewWillLayoutSubviews();
        LayoutSubviews();
        if (controller != nullptr && controller->IsViewLoaded() && controller->GetView() == this)
            controller->ViewDidLayoutSubviews();
    }
    // A copy: layout may add or remove subviews.
    const std::vector<std::shared_ptr<View>> children = m_Subviews;
    // Visited even when this view was not marked, since a marked view can sit below an unmarked
    // one.
    for (const std::shared_ptr<View>& child : children)
        child->LayoutIfNeeded();
}

View* View::HitTest(Point point)
{
    // Any of these cuts off the whole subtree: a child reaching outside its superview's bounds
    // cannot be hit there.
    if (m_Hidden || !m_UserInteractionEnabled || !m_Bounds.Contains(point))
        return nullptr;
    for (auto child = m_Subviews.rbegin(); child != m_Subviews.rend(); ++child)
    {
        const Point inChild = (*child)->ToSuperview().Inverted().Apply(point);
        if (View* hit = (*child)->HitTest(inChild))
            return hit;
    }
    return this;
}

std::shared_ptr<View> View::SnapshotView(bool afterScreenUpdates) const
{
    auto snapshot = std::make_shared<View>(GetFrame());
    snapshot->SetContentScaleFactor(m_ContentScaleFactor);
    return snapshot;
}

// --- Window ----------------------------------------------------------------------------------

Window::Window(Rect frame) : View(frame)
{
    m_Screen = Screen::Main();
}

Window::~Window()
{
    Application::Shared().RemoveWindow(this);
}

void Window::SetRootViewController(std::shared_ptr<ViewController> controller)
{
    if (controller == m_RootViewController)
        return;
    // Moved out first, so the window has no root during the old controller's callbacks, while
    // `old` keeps that controller alive to the end.
    std::shared_ptr<ViewController> old = std::move(m_RootViewController);
    if (old != nullptr && old->IsViewLoaded())
    {
        if (m_Visible)
            old->ViewWillDisappear(false);
        if (old->GetView()->GetSuperview() == this)
            old->GetView()->RemoveFromSuperview();
        if (m_Visible)
            old->ViewDidDisappear(false);
    }
    m_RootViewController = std::move(controller);
    if (m_RootViewController == nullptr)
        return;
    std::shared_ptr<View> view = m_RootViewController->GetViewShared();
    // Will-appear runs before the view is attached here, did-appear after it has its frame and
    // superview.
    if (m_Visible)
        m_RootViewController->ViewWillAppear(false);
    view->SetFrame(GetBounds());
    if (view->GetSuperview() != this)
        AddSubview(view);
    if (m_Visible)
        m_RootViewController->ViewDidAppear(false);
}

void Window::MakeKeyAndVisible()
{
    if (m_Screen == nullptr)
        m_Screen = Screen::Main();
    Application& application = Application::Shared();
    application.AddWindow(this);
    application.MakeKey(this);
    // Repeated calls still make the window key, but the appearance callbacks below run only on the
    // first.
    if (m_Visible)
        return;
    m_Visible = true;
    if (m_RootViewController != nullptr)
    {
        m_RootViewController->ViewWillAppear(false);
        m_RootViewController->ViewDidAppear(false);
    }
}

void Window::LayoutSubviews()
{
    if (m_RootViewController != nullptr && m_RootViewController->IsViewLoaded())
    {
        View* root = m_RootViewController->GetView();
        // Bounds, not frame, because the root's view lives in the window's own coordinates.
        if (root->GetSuperview() == this)
            root->SetFrame(GetBounds());
    }
}

bool Window::IsKeyWindow() const
{
    return Application::Shared().GetKeyWindow() == this;
}

}  // namespace host
