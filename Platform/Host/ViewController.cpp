#include "Platform/Host/ViewController.h"

#include "Platform/Host/Application.h"
#include "Platform/Host/Screen.h"
#include "Platform/Host/View.h"

namespace host
{

void TransitionCoordinator::AnimateAlongsideTransition(Work alongside, Work completion)
{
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

int ViewController::GetInterfaceOrientation() const
{
    return Application::Shared().GetStatusBarOrientation();
}

void ViewController::ViewWillTransitionToSize(Size size, TransitionCoordinator& coordinator)
{
    const int from = coordinator.GetFromOrientation();
    WillRotateToInterfaceOrientation(coordinator.GetToOrientation(), coordinator.GetTransitionDuration());
    coordinator.AnimateAlongsideTransition(nullptr, [this, from] { DidRotateFromInterfaceOrientation(from); });
}

}  // namespace host
