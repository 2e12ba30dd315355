#include "Platform/GameService/GameServiceViews.h"

#include "Platform/GameService/GameService.h"
#include "Platform/Host/Screen.h"

namespace gameservice
{
namespace
{
constexpr double kButtonWidth = 80.0;
constexpr double kButtonHeight = 44.0;
constexpr double kButtonMargin = 8.0;
constexpr double kStatusBarHeight = 20.0;

// The controller's view: keeps the Done button at its top right whatever
// size the presentation gives it.
class DoneView final : public host::View
{
public:
    using View::View;
    void SetButton(std::shared_ptr<DoneButton> button)
    {
        m_Button = button;
        AddSubview(button);
    }
    void LayoutSubviews() override
    {
        if (auto button = m_Button.lock())
        {
            const host::Rect bounds = GetBounds();
            button->SetFrame(
                {{bounds.size.width - kButtonWidth - kButtonMargin, kStatusBarHeight}, {kButtonWidth, kButtonHeight}});
        }
    }

private:
    std::weak_ptr<DoneButton> m_Button;
};

bool TouchEndsInside(const host::View& view, const host::TouchSet& touches)
{
    for (const host::TouchRef& touch : touches)
    {
        const host::Point point = touch->LocationInView(&view);
        const host::Rect bounds = view.GetBounds();
        if (point.x >= 0.0 && point.y >= 0.0 && point.x < bounds.size.width && point.y < bounds.size.height)
            return true;
    }
    return false;
}
}  // namespace

// --- the Done button ---------------------------------------------------------------------------------------

void DoneButton::SendAction()
{
    if (m_Action)
        m_Action();
}

void DoneButton::TouchesBegan(const host::TouchSet& touches, const host::Event& event)
{
    m_Pressed = true;
}

void DoneButton::TouchesEnded(const host::TouchSet& touches, const host::Event& event)
{
    const bool tapped = m_Pressed && TouchEndsInside(*this, touches);
    m_Pressed = false;
    if (tapped)
        SendAction();
}

void DoneViewController::LoadView()
{
    const host::Rect frame = host::Screen::Main() != nullptr ? host::Screen::Main()->GetBounds() : host::Rect{};
    auto view = host::View::Make<DoneView>(frame);
    // The action outlives neither the controller nor its view: the view
    // holds the button, the controller holds the view.
    m_DoneButton = host::View::Make<DoneButton>(host::Rect{}, [this] { Done(); });
    view->SetButton(m_DoneButton);
    view->LayoutSubviews();
    SetView(view);
}

// --- the views ---------------------------------------------------------------------------------------------

std::shared_ptr<GameCenterViewController> GameCenterViewController::Make()
{
    return IsAvailable() ? std::make_shared<GameCenterViewController>() : nullptr;
}

void GameCenterViewController::Done()
{
    if (m_Delegate != nullptr)
        m_Delegate->GameCenterViewControllerDidFinish(*this);
}

void SignInViewController::Done()
{
    // The player may drop the last reference to this controller while it
    // signs in: keep it for the call.
    std::shared_ptr<host::ViewController> self = shared_from_this();
    DismissViewController(true);
    LocalPlayer::Local().CompleteSignIn();
}

}  // namespace gameservice
