#pragma once
// ViewController: manages one view and takes part in the interface's
// rotation. The host asks the root controller of the key window which
// interface orientations it supports when the device turns (a window whose
// shape turns from wide to tall or back) and tells it about the turn.
//
// Rotation protocol, as the controller sees it:
//   ViewWillTransitionToSize(new size, coordinator): the interface is about
//     to turn; coordinator.GetTargetTransform() is the rotation from the
//     current to the new interface orientation. Work registered with
//     coordinator.AnimateAlongsideTransition runs once the new orientation
//     and size are in place. The base implementation calls the older pair:
//   WillRotateToInterfaceOrientation(to, duration) before the turn (the
//     controller still reports the old orientation), and
//   DidRotateFromInterfaceOrientation(from) after it.
//
// Modal presentation: PresentViewController puts another controller's view
// over the window this controller's view is in (on top of every other view,
// filling the window), with its appearance callbacks, until
// DismissViewController takes it away. The presenting controller keeps the
// presented one alive meanwhile. As on the platform, a controller presents
// one controller at a time, and only while its view is in a window: a second
// request is refused with a log line and its completion does not run.
//
// Contract: main thread only; controllers are shared objects, the window
// keeps its root controller alive and the controller keeps its view.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/Host/Geometry.h"

namespace host
{

class View;

class TransitionCoordinator
{
public:
    using Work = std::function<void()>;

    TransitionCoordinator(const AffineTransform& target, int fromOrientation, int toOrientation)
        : m_Target(target), m_From(fromOrientation), m_To(toOrientation)
    {
    }
    const AffineTransform& GetTargetTransform() const { return m_Target; }
    double GetTransitionDuration() const { return 0.0; }
    // The host does not animate: `alongside` and then `completion` run when
    // the transition has happened.
    void AnimateAlongsideTransition(Work alongside, Work completion);

    // The host: the orientations of the turn, and its end.
    int GetFromOrientation() const { return m_From; }
    int GetToOrientation() const { return m_To; }
    void Complete();

private:
    AffineTransform m_Target;
    int m_From;
    int m_To;
    std::vector<Work> m_Alongside;
    std::vector<Work> m_Completions;
};

class ViewController;

// Told when a presented controller is taken away (the platform asks it for
// the dismissal's animation; the host does not animate, so the answer is
// only the notice).
class ViewControllerTransitioningDelegate
{
public:
    virtual ~ViewControllerTransitioningDelegate() = default;
    virtual void AnimationControllerForDismissedController(ViewController& dismissed) {}
};

class ViewController : public std::enable_shared_from_this<ViewController>
{
public:
    ViewController();
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The view, made by LoadView on first use.
    View* GetView();
    std::shared_ptr<View> GetViewShared();
    void SetView(std::shared_ptr<View> view);
    bool IsViewLoaded() const { return m_View != nullptr; }

    // The current interface orientation (the application's).
    int GetInterfaceOrientation() const;
    bool WantsFullScreenLayout() const { return m_WantsFullScreenLayout; }
    void SetWantsFullScreenLayout(bool on) { m_WantsFullScreenLayout = on; }
    // --- modal presentation ---------------------------------------------------------
    // The host does not animate: `animated` is kept for the callbacks, and
    // `completion` runs once the view is in place (or gone).
    void PresentViewController(std::shared_ptr<ViewController> controller, bool animated,
                               std::function<void()> completion = nullptr);
    // On the presenting controller: takes the presented one away. On a
    // presented controller (presenting none itself): asks its presenter.
    void DismissViewController(bool animated, std::function<void()> completion = nullptr);
    // The controller this one presents, or null.
    ViewController* GetPresentedViewController() const { return m_Presented.get(); }
    // The controller that presents this one, or null.
    ViewController* GetPresentingViewController() const { return m_Presenting; }
    // True from the will-appear to the did-appear of its presentation, and
    // from the will-disappear to the did-disappear of its dismissal.
    bool IsBeingPresented() const { return m_BeingPresented; }
    bool IsBeingDismissed() const { return m_BeingDismissed; }
    // How it is presented: the platform's modal presentation style (0 full
    // screen, 5 over full screen, 6 over the current context, 7 popover)
    // and transition style (2 cross dissolve). Kept for the code that sets
    // them: the host covers the window the same way for each.
    int GetModalPresentationStyle() const { return m_ModalPresentationStyle; }
    void SetModalPresentationStyle(int style) { m_ModalPresentationStyle = style; }
    int GetModalTransitionStyle() const { return m_ModalTransitionStyle; }
    void SetModalTransitionStyle(int style) { m_ModalTransitionStyle = style; }
    // Not owned; null for none.
    void SetTransitioningDelegate(ViewControllerTransitioningDelegate* delegate) { m_TransitioningDelegate = delegate; }
    ViewControllerTransitioningDelegate* GetTransitioningDelegate() const { return m_TransitioningDelegate; }

    virtual uint32_t SupportedInterfaceOrientations() { return kOrientationMaskAll; }
    virtual bool ShouldAutorotate() { return true; }
    virtual bool PrefersStatusBarHidden() { return false; }
    virtual int PreferredStatusBarStyle() { return 0; }

    virtual void ViewWillAppear(bool animated) {}
    virtual void ViewDidAppear(bool animated) {}
    virtual void ViewWillDisappear(bool animated) {}
    virtual void ViewDidDisappear(bool animated) {}
    virtual void ViewWillLayoutSubviews() {}
    virtual void ViewDidLayoutSubviews() {}

    virtual void ViewWillTransitionToSize(Size size, TransitionCoordinator& coordinator);
    virtual void WillRotateToInterfaceOrientation(int orientation, double duration) {}
    virtual void DidRotateFromInterfaceOrientation(int fromOrientation) {}

protected:
    // Makes the view when it is first asked for: a plain view the size of
    // the main screen.
    virtual void LoadView();

private:
    std::shared_ptr<View> m_View;
    bool m_WantsFullScreenLayout = false;
    std::shared_ptr<ViewController> m_Presented;
    ViewController* m_Presenting = nullptr;
    bool m_BeingPresented = false;
    bool m_BeingDismissed = false;
    ViewControllerTransitioningDelegate* m_TransitioningDelegate = nullptr;
    int m_ModalPresentationStyle = 0;
    int m_ModalTransitionStyle = 0;
};

}  // namespace host
