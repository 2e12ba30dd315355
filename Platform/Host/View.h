#pragma once
// View and Window: the host's view hierarchy. A view is a rectangle with
// its own coordinates (bounds), placed in its superview by its center and
// transform, holding subviews; a window is the root of a hierarchy on one
// screen. Views lay out their subviews and receive touches; the host draws
// nothing of them — what appears in a window is the OpenGL ES content drawn
// into it.
//
// Contract:
// - Views are shared objects (std::shared_ptr): a superview keeps its
//   subviews alive, a view knows its superview without owning it. Make them
//   with View::Make<T>(...) so that they can hand out references to
//   themselves.
// - Geometry is in points. The frame is the view's rectangle in its
//   superview (the bounding box when a transform is set); setting it sets
//   the center and the bounds' size. A change of the bounds' size marks the
//   view for layout and resizes subviews whose autoresizing mask has the
//   flexible width (2) or height (16) bit by the same amount.
// - Layout runs in the host's layout pass (each display refresh and after
//   input) or at LayoutIfNeeded: a marked view calls LayoutSubviews
//   (bracketed by its view controller's layout callbacks), then its
//   subviews are laid out.
// - Touches: a touch belongs to the deepest visible, interactive view under
//   it when it begins, and goes to that view's Touches* handlers until it
//   ends. A view without multiple touch receives only its first touch.
// - Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Host/Geometry.h"
#include "Platform/Host/Touch.h"

namespace host
{

class Screen;
class ViewController;
class Window;

class View : public std::enable_shared_from_this<View>
{
public:
    enum AutoresizingMask : uint32_t
    {
        kFlexibleLeftMargin = 1,
        kFlexibleWidth = 2,
        kFlexibleRightMargin = 4,
        kFlexibleTopMargin = 8,
        kFlexibleHeight = 16,
        kFlexibleBottomMargin = 32,
    };

    explicit View(Rect frame = {});
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    template <class T, class... Args>
    static std::shared_ptr<T> Make(Args&&... args)
    {
        return std::make_shared<T>(std::forward<Args>(args)...);
    }

    // --- geometry --------------------------------------------------------------
    Rect GetFrame() const;
    void SetFrame(Rect frame);
    Rect GetBounds() const { return m_Bounds; }
    void SetBounds(Rect bounds);
    Point GetCenter() const { return m_Center; }
    void SetCenter(Point center) { m_Center = center; }
    const AffineTransform& GetTransform() const { return m_Transform; }
    void SetTransform(const AffineTransform& transform) { m_Transform = transform; }
    double GetContentScaleFactor() const { return m_ContentScaleFactor; }
    void SetContentScaleFactor(double scale) { m_ContentScaleFactor = scale; }
    uint32_t GetAutoresizingMask() const { return m_AutoresizingMask; }
    void SetAutoresizingMask(uint32_t mask) { m_AutoresizingMask = mask; }
    bool GetAutoresizesSubviews() const { return m_AutoresizesSubviews; }
    void SetAutoresizesSubviews(bool on) { m_AutoresizesSubviews = on; }

    // A point in the window's coordinates in this view's, and back.
    Point ConvertFromWindow(Point point) const;
    Point ConvertToWindow(Point point) const;

    // --- state -----------------------------------------------------------------
    bool IsHidden() const { return m_Hidden; }
    void SetHidden(bool hidden) { m_Hidden = hidden; }
    // Opacity, 0..1 (kept for the code that sets it: the host draws no views).
    double GetAlpha() const { return m_Alpha; }
    void SetAlpha(double alpha) { m_Alpha = alpha; }
    bool IsUserInteractionEnabled() const { return m_UserInteractionEnabled; }
    void SetUserInteractionEnabled(bool on) { m_UserInteractionEnabled = on; }
    bool IsMultipleTouchEnabled() const { return m_MultipleTouchEnabled; }
    void SetMultipleTouchEnabled(bool on) { m_MultipleTouchEnabled = on; }
    bool IsExclusiveTouch() const { return m_ExclusiveTouch; }
    void SetExclusiveTouch(bool on) { m_ExclusiveTouch = on; }
    // Accessibility: whether assistive readers see the view as one element,
    // and its traits (kept for them; the host has no reader of its own).
    bool IsAccessibilityElement() const { return m_AccessibilityElement; }
    void SetAccessibilityElement(bool on) { m_AccessibilityElement = on; }
    uint64_t GetAccessibilityTraits() const { return m_AccessibilityTraits; }
    void SetAccessibilityTraits(uint64_t traits) { m_AccessibilityTraits = traits; }

    // --- hierarchy -------------------------------------------------------------
    View* GetSuperview() const { return m_Superview; }
    const std::vector<std::shared_ptr<View>>& GetSubviews() const { return m_Subviews; }
    // Moves the view here (from any other superview), on top of its siblings.
    void AddSubview(const std::shared_ptr<View>& view);
    void RemoveFromSuperview();
    void BringSubviewToFront(const View* view);
    // The window at the root of this hierarchy, or null.
    Window* GetWindow() const;
    // The controller whose view this is, or null.
    ViewController* GetViewController() const { return m_ViewController; }

    // --- layout ------------------------------------------------------------------
    void SetNeedsLayout() { m_NeedsLayout = true; }
    bool NeedsLayout() const { return m_NeedsLayout; }
    void LayoutIfNeeded();
    virtual void LayoutSubviews() {}

    // --- touches -----------------------------------------------------------------
    // The deepest visible, interactive view under `point` (in this view's
    // coordinates), this view itself, or null when the point is outside.
    View* HitTest(Point point);
    virtual void TouchesBegan(const TouchSet& touches, const Event& event) {}
    virtual void TouchesMoved(const TouchSet& touches, const Event& event) {}
    virtual void TouchesEnded(const TouchSet& touches, const Event& event) {}
    virtual void TouchesCancelled(const TouchSet& touches, const Event& event) {}

    // A view standing in for this one's current look, with its frame.
    std::shared_ptr<View> SnapshotView(bool afterScreenUpdates) const;

    // Called when the view joined or left a window.
    virtual void DidMoveToWindow() {}

private:
    friend class ViewController;
    void SetViewController(ViewController* controller) { m_ViewController = controller; }
    void ResizeSubviews(Size oldSize);
    AffineTransform ToSuperview() const;

    Rect m_Bounds;
    Point m_Center;
    AffineTransform m_Transform;
    double m_ContentScaleFactor = 1.0;
    uint32_t m_AutoresizingMask = 0;
    bool m_AutoresizesSubviews = true;
    bool m_Hidden = false;
    double m_Alpha = 1.0;
    bool m_UserInteractionEnabled = true;
    bool m_MultipleTouchEnabled = false;
    bool m_ExclusiveTouch = false;
    bool m_AccessibilityElement = false;
    uint64_t m_AccessibilityTraits = 0;
    bool m_NeedsLayout = true;
    View* m_Superview = nullptr;
    ViewController* m_ViewController = nullptr;
    std::vector<std::shared_ptr<View>> m_Subviews;
};

// The root of a view hierarchy on a screen. A window made key and visible is
// the one that receives the touches of its screen; its root view
// controller's view fills it.
class Window : public View
{
public:
    explicit Window(Rect frame);
    ~Window() override;

    Screen* GetScreen() const { return m_Screen; }
    // Null: the window leaves every screen (and is not shown).
    void SetScreen(Screen* screen) { m_Screen = screen; }

    ViewController* GetRootViewController() const { return m_RootViewController.get(); }
    // The old root's view leaves the window, the new one's view fills it;
    // appearance callbacks follow when the window is visible.
    void SetRootViewController(std::shared_ptr<ViewController> controller);

    void MakeKeyAndVisible();
    bool IsKeyWindow() const;
    bool IsVisible() const { return m_Visible; }

    // The root controller's view keeps the window's bounds.
    void LayoutSubviews() override;

private:
    Screen* m_Screen = nullptr;
    std::shared_ptr<ViewController> m_RootViewController;
    bool m_Visible = false;
};

}  // namespace host
