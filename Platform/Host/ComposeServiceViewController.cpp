/*
 * Keeps the state of a compose sheet and drives its callbacks without drawing anything. Steps that
 * must follow the current call are queued on the main run loop with a weak pointer, so a sheet
 * destroyed before the drain is skipped. This needs the sheet to be owned by a shared_ptr;
 * otherwise the weak pointer is empty and the queued step does nothing.
 */
#include "Platform/Host/ComposeServiceViewController.h"

#include "Platform/Host/Foundation/RunLoop.h"

namespace host
{

namespace
{
// Shared by all sheets, so a change also affects those already open.
bool s_PostsAutomatically = true;
}  // namespace

void ComposeServiceViewController::SetPostsAutomatically(bool on)
{
    s_PostsAutomatically = on;
}

ComposeServiceViewController::ComposeServiceViewController() = default;

ComposeServiceViewController::~ComposeServiceViewController() = default;

bool ComposeServiceViewController::IsAvailableForServiceType(const std::string& serviceType)
{
    // The account store always has an account for it: the local outbox one.
    return serviceType == kServiceTypeTwitter;
}

// Creates the text view on first use, over the upper half of the sheet as it is sized then: a 320
// by 480 sheet gets a 320 by 240 text view.
TextView* ComposeServiceViewController::GetTextView()
{
    if (m_TextView == nullptr)
    {
        const Rect bounds = GetView()->GetBounds();
        m_TextView = View::Make<TextView>(Rect{{0.0, 0.0}, {bounds.size.width, bounds.size.height * 0.5}});
        m_TextView->SetDelegate(this);
        GetView()->AddSubview(m_TextView);
    }
    return m_TextView.get();
}

bool ComposeServiceViewController::ShouldChange(TextInputView&, TextRange, const std::string&)
{
    // Told once the change is made.
    std::weak_ptr<ViewController> weak = weak_from_this();
    RunLoop::Main().DispatchAsync([weak] {
        if (std::shared_ptr<ViewController> sheet = weak.lock())
        {
            auto& compose = static_cast<ComposeServiceViewController&>(*sheet);
            compose.TextViewDidChange(*compose.GetTextView());
        }
    });
    return true;
}

void ComposeServiceViewController::ReloadConfigurationItems()
{
    m_ShownItems = ConfigurationItems();
}

void ComposeServiceViewController::PushConfigurationViewController(std::shared_ptr<ViewController> controller)
{
    // At most one controller is pushed at a time. The earlier one gets its full set of disappear
    // calls before the new one appears, and the new one must not be null.
    if (m_Pushed != nullptr)
        PopConfigurationViewController();
    m_Pushed = std::move(controller);
    m_Pushed->ViewWillAppear(true);
    GetView()->AddSubview(m_Pushed->GetViewShared());
    m_Pushed->ViewDidAppear(true);
}

void ComposeServiceViewController::PopConfigurationViewController()
{
    // The member is emptied by the move below before any callback runs, so a nested pop made from
    // a callback ends here.
    if (m_Pushed == nullptr)
        return;
    // Kept until its callbacks are done: the pop may come from within it.
    std::shared_ptr<ViewController> popped = std::move(m_Pushed);
    popped->ViewWillDisappear(true);
    popped->GetView()->RemoveFromSuperview();
    popped->ViewDidDisappear(true);
}

void ComposeServiceViewController::ValidateContent()
{
    m_PostEnabled = IsContentValid();
    if (!m_PostEnabled || !s_PostsAutomatically || m_PostedAutomatically)
        return;
    // Set when the press is queued, not when it runs, so several validations before the drain
    // queue just one. PressPost tests m_PostEnabled again at that point, so content that has
    // become invalid meanwhile is not posted.
    m_PostedAutomatically = true;
    std::weak_ptr<ViewController> weak = weak_from_this();
    RunLoop::Main().DispatchAsync([weak] {
        if (std::shared_ptr<ViewController> sheet = weak.lock())
            static_cast<ComposeServiceViewController&>(*sheet).PressPost();
    });
}

void ComposeServiceViewController::EditText(std::string text)
{
    TextView* textView = GetTextView();
    textView->SetText(std::move(text));
    TextViewDidChange(*textView);
}

bool ComposeServiceViewController::PressPost()
{
    if (!m_PostEnabled)
        return false;
    DidSelectPost();
    return true;
}

void ComposeServiceViewController::ViewWillAppear(bool)
{
    // Made before the preview so that the text view comes first among the two subviews. A subclass
    // that returned no preview is asked again at the next appearance.
    GetTextView();
    if (m_Preview == nullptr)
        if ((m_Preview = LoadPreviewView()) != nullptr)
            GetView()->AddSubview(m_Preview);
}

void ComposeServiceViewController::ViewDidAppear(bool)
{
    // A sheet can appear more than once, but the subclass hears of the finished presentation only
    // for the first time.
    if (m_AppearedOnce)
        return;
    m_AppearedOnce = true;
    std::weak_ptr<ViewController> weak = weak_from_this();
    RunLoop::Main().DispatchAsync([weak] {
        if (std::shared_ptr<ViewController> sheet = weak.lock())
            static_cast<ComposeServiceViewController&>(*sheet).PresentationAnimationDidFinish();
    });
}

}  // namespace host
