/*
 * Gives a controller's view its life: made on first use, tied to its controller by a pointer back,
 * shown over a window and taken away again. Presenting sets two links, an owning one from
 * presenter to presented and a bare one back, and dismissing undoes both before its callbacks run.
 * A turn of the interface reaches a controller through a coordinator, which queues work until
 * Complete runs it.
 */
#include "Platform/Host/ViewController.h"

#include "Platform/Host/Application.h"
#include "Platform/Host/Log.h"
#include "Platform/Host/Screen.h"
#include "Platform/Host/View.h"

namespace host
{

void TransitionCoordinator::AnimateAlongsideTransition(Work alongside, Work completion)
{
    // Either argument may be null; a null one is not queued, because calling an empty
    // std::function throws.
    if (alongside)
        m_Alongside.push_back(std::move(alongside));
    if (completion)
        m_Completions.push_back(std::move(completion));
}

void TransitionCoordinator::Complete()
{
    // Work registered by the work itself runs too.
    for (size_t i = 0; i < m_Alongside.size(); ++i)
        m_Alongside[i]();
    for (size_t i = 0; i < m_Completions.size(); ++i)
        m_Completions[i]();
    m_Alongside.clear();
    m_Completions.clear();
}

ViewController::ViewController() = default;

ViewController::~ViewController()
{
    // The presented controller and the view are shared and may outlive this one, so their pointers
    // back to it are cleared.
    if (m_Presented != nullptr)
        m_Presented->m_Presenting = nullptr;
    if (m_View != nullptr && m_View->GetViewController() == this)
        m_View->SetViewController(nullptr);
}

View* ViewController::GetView()
{
    return GetViewShared().get();
}

std::shared_ptr<View> ViewController::GetViewShared()
{
    if (m_View == nullptr)
        LoadView();
    // An override of LoadView may leave no view behind; a plain one then takes its place.
    if (m_View == nullptr)
        SetView(std::make_shared<View>(Screen::Main() != nullptr ? Screen::Main()->GetBounds() : Rect{}));
    return m_View;
}

void ViewController::SetView(std::shared_ptr<View> view)
{
    // A view managed by another controller since keeps that one.
    if (m_View != nullptr && m_View->GetViewController() == this)
        m_View->SetViewController(nullptr);
    m_View = std::move(view);
    if (m_View != nullptr)
        m_View->SetViewController(this);
}

void ViewController::LoadView()
{
    SetView(std::make_shared<View>(Screen::Main() != nullptr ? Screen::Main()->GetBounds() : Rect{}));
}

void ViewController::PresentViewController(std::shared_ptr<ViewController> controller, bool animated,
                                           std::function<void()> completion)
{
    if (controller == nullptr)
        return;
    // Asks IsViewLoaded first so that a refused request does not create the presenter's view as a
    // side effect.
    Window* window = IsViewLoaded() ? m_View->GetWindow() : nullptr;
    const char* refusal = m_Presented != nullptr                ? "the presenting controller already presents one"
                          : controller->m_Presenting != nullptr ? "it is presented by another controller"
                          : window == nullptr                   ? "the presenting controller's view is not in a window"
                                                                : nullptr;
    if (refusal != nullptr)
    {
        Log("host: a view controller was not presented: %s", refusal);
        return;
    }
    m_Presented = std::move(controller);
    m_Presented->m_Presenting = this;
    // A second owner for the length of the call: a callback that dismisses the controller empties
    // m_Presented, and the lines below still use it.
    std::shared_ptr<ViewController> presented = m_Presented;
    std::shared_ptr<View> view = presented->GetViewShared();
    presented->m_BeingPresented = true;
    presented->ViewWillAppear(animated);
    view->SetFrame(window->GetBounds());
    view->SetAutoresizingMask(View::kFlexibleWidth | View::kFlexibleHeight);
    window->AddSubview(view);
    presented->ViewDidAppear(animated);
    presented->m_BeingPresented = false;
    if (completion)
        completion();
}

void ViewController::DismissViewController(bool animated, std::function<void()> completion)
{
    // If B is presented by A and presents nothing, B's call lands here and goes on to A, whose
    // m_Presented is B. With neither link set, nothing happens and the completion does not run.
    if (m_Presented == nullptr)
    {
        if (m_Presenting != nullptr)
            m_Presenting->DismissViewController(animated, std::move(completion));
        return;
    }
    // Kept until the callbacks are done: the presenter may be all that holds it.
    std::shared_ptr<ViewController> presented = std::move(m_Presented);
    presented->m_Presenting = nullptr;
    presented->m_BeingDismissed = true;
    presented->ViewWillDisappear(animated);
    if (ViewControllerTransitioningDelegate* delegate = presented->m_TransitioningDelegate)
        delegate->AnimationControllerForDismissedController(*presented);
    // Skips a view that was never made; GetView would create one just to remove it.
    if (presented->IsViewLoaded())
        presented->GetView()->RemoveFromSuperview();
    presented->ViewDidDisappear(animated);
    presented->m_BeingDismissed = false;
    if (completion)
        completion();
}

int ViewController::GetInterfaceOrientation() const
{
    return Application::Shared().GetStatusBarOrientation();
}

void ViewController::ViewWillTransitionToSize(Size size, TransitionCoordinator& coordinator)
{
    const int from = coordinator.GetFromOrientation();
    WillRotateToInterfaceOrientation(coordinator.GetToOrientation(), coordinator.GetTransitionDuration());
    // Queued until Complete, while the will-rotate call above has already run. The lambda holds a
    // bare this, so the controller must live until then.
    coordinator.AnimateAlongsideTransition(nullptr, [this, from] { DidRotateFromInterfaceOrientation(from); });
}

}  // namespace host
