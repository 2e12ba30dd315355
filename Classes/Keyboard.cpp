#include "Classes/Keyboard.h"

#include <algorithm>

#include "Classes/OmbraAppController.h"
#include "Classes/OmbraView.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Player/Platform/DeviceInfo.h"
#include "Runtime/Player/Platform/TouchStore.h"

// Index:
//   emoji filter          the units of a composed sequence that make it an emoji
//   class operations      Initialize, Instance, the reorientation bracket
//   set-up                views, toolbars, observers
//   parameters and show   SetKeyboardParams, Show, Hide and the system's hide
//   placement and queries PositionInput, hide-input, area, selection, text
//   delegate and entries

namespace
{
// The instance. Made by Initialize (or Instance) and kept for the process:
// it is never destroyed at exit, when the touch store and the notification
// centre it is registered with may be gone already.
KeyboardDelegate* s_Keyboard = nullptr;
bool s_HideInputRequested = false;
bool s_HideInputRequestChanged = false;

// --- emoji filter ------------------------------------------------------------------------------------------

struct UnitRange
{
    char16_t first, last;
};
// A sequence whose first unit is one of these is an emoji.
constexpr UnitRange kEmojiFirstUnits[] = {
    {0x00A9, 0x00A9}, {0x00AE, 0x00AE}, {0x203C, 0x203C}, {0x2049, 0x2049}, {0x2122, 0x2122}, {0x2139, 0x2139},
    {0x2194, 0x2199}, {0x21A9, 0x21AA}, {0x231A, 0x231B}, {0x2328, 0x2328}, {0x23CF, 0x23CF}, {0x23E9, 0x23F3},
    {0x23F8, 0x23FA}, {0x25AA, 0x25AB}, {0x25B6, 0x25B6}, {0x25C0, 0x25C0}, {0x25FB, 0x25FE}, {0x2600, 0x2604},
    {0x260E, 0x260E}, {0x2611, 0x2611}, {0x2614, 0x2615}, {0x2618, 0x2618}, {0x261D, 0x261D}, {0x2620, 0x2620},
    {0x2622, 0x2623}, {0x2626, 0x2626}, {0x262A, 0x262A}, {0x262E, 0x262F}, {0x2638, 0x263A}, {0x2648, 0x2653},
    {0x2660, 0x2660}, {0x2663, 0x2663}, {0x2665, 0x2666}, {0x2668, 0x2668}, {0x267B, 0x267B}, {0x267F, 0x267F},
    {0x2692, 0x2694}, {0x2696, 0x2697}, {0x2699, 0x2699}, {0x269B, 0x269C}, {0x26A0, 0x26A1}, {0x26AA, 0x26AB},
    {0x26B0, 0x26B1}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26C8, 0x26C8}, {0x26CE, 0x26CF}, {0x26D1, 0x26D1},
    {0x26D3, 0x26D4}, {0x26E9, 0x26EA}, {0x26F0, 0x26F5}, {0x26F7, 0x26FA}, {0x26FD, 0x26FD}, {0x2702, 0x2702},
    {0x2705, 0x2705}, {0x2708, 0x270D}, {0x270F, 0x270F}, {0x2712, 0x2712}, {0x2714, 0x2714}, {0x2716, 0x2716},
    {0x271D, 0x271D}, {0x2721, 0x2721}, {0x2728, 0x2728}, {0x2733, 0x2734}, {0x2744, 0x2744}, {0x2747, 0x2747},
    {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2763, 0x2764}, {0x2795, 0x2797},
    {0x27A1, 0x27A1}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF}, {0x2934, 0x2935}, {0x2B05, 0x2B07}, {0x2B1B, 0x2B1C},
    {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x3030, 0x3030}, {0x303D, 0x303D}, {0x3297, 0x3297}, {0x3299, 0x3299},
};

bool IsEmojiFirstUnit(char16_t unit)
{
    return std::any_of(std::begin(kEmojiFirstUnits), std::end(kEmojiFirstUnits),
                       [unit](const UnitRange& range) { return unit >= range.first && unit <= range.last; });
}

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Units that join the sequence before them: combining marks, variation
// selectors and the joiner (which takes the next character along).
bool IsExtendingUnit(char16_t unit)
{
    return (unit >= 0x0300 && unit <= 0x036F) || (unit >= 0x1AB0 && unit <= 0x1AFF) ||
           (unit >= 0x1DC0 && unit <= 0x1DFF) || (unit >= 0x20D0 && unit <= 0x20FF) ||
           (unit >= 0xFE00 && unit <= 0xFE0F) || (unit >= 0xFE20 && unit <= 0xFE2F) || unit == 0x200D;
}

// The end of the composed sequence that starts at `start`.
size_t SequenceEnd(const std::u16string& units, size_t start)
{
    size_t i = start + 1;
    if (IsHighSurrogate(units[start]) && i < units.size() && IsLowSurrogate(units[i]))
        ++i;
    while (i < units.size() && IsExtendingUnit(units[i]))
    {
        const bool joiner = units[i] == 0x200D;
        ++i;
        if (joiner && i < units.size())
            i = SequenceEnd(units, i);
    }
    return i;
}

bool IsEmojiSequence(const char16_t* units, size_t count)
{
    if (count >= 2 && IsHighSurrogate(units[0]))
    {
        const uint32_t code = 0x10000 + ((uint32_t(units[0]) - 0xD800) << 10) + (uint32_t(units[1]) - 0xDC00);
        if (code >= 0x1D000 && code <= 0x1F9FF)
            return true;
    }
    if (count >= 2 && units[1] == 0x20E3)
        return true;
    return IsEmojiFirstUnit(units[0]);
}

host::View* s_RootViewOverride = nullptr;

host::View* RootView()
{
    return s_RootViewOverride != nullptr ? s_RootViewOverride : OmbraGetMainView();
}

void ReportRefusedText(const std::string& text)
{
    if (text.size() > host::kMaxTextInputBytes)
        ErrorStringFormat("Keyboard: a text of %zu bytes was refused (at most %zu).", text.size(),
                          host::kMaxTextInputBytes);
    else
        ErrorString("Keyboard: a text that is not UTF-8 was refused.");
}
}  // namespace

double MultilineEditHeight(float screenDPI)
{
    return screenDPI > 300.0f ? 75.0 : 100.0;
}

bool TextHoldsEmoji(const std::u16string& units)
{
    for (size_t start = 0; start < units.size();)
    {
        const size_t end = SequenceEnd(units, start);
        if (IsEmojiSequence(units.data() + start, end - start))
            return true;
        start = end;
    }
    return false;
}

// --- class operations ---------------------------------------------------------------------------------------

void KeyboardDelegate::Initialize()
{
    if (s_Keyboard != nullptr)
    {
        AssertMsg(false, "[KeyboardDelegate Initialize] called after creating keyboard");
        return;
    }
    new KeyboardDelegate;
}

KeyboardDelegate* KeyboardDelegate::Instance()
{
    if (s_Keyboard == nullptr)
        new KeyboardDelegate;
    return s_Keyboard;
}

KeyboardDelegate* KeyboardDelegate::Existing()
{
    return s_Keyboard;
}

void KeyboardDelegate::StartReorientation()
{
    if (s_Keyboard != nullptr && s_Keyboard->m_Active)
        s_Keyboard->m_Rotating = true;
}

void KeyboardDelegate::FinishReorientation()
{
    if (s_Keyboard != nullptr)
        s_Keyboard->m_Rotating = false;
}

void KeyboardDelegate::UseRootView(host::View* view)
{
    s_RootViewOverride = view;
}

void KeyboardDelegate::DestroyInstance()
{
    delete s_Keyboard;
}

// --- set-up ---------------------------------------------------------------------------------------------------

KeyboardDelegate::KeyboardDelegate()
{
    if (s_Keyboard != nullptr)
        AssertMsg(false, "You can have only one instance of KeyboardDelegate");
    else
        s_Keyboard = this;

    m_TextView = host::View::Make<host::TextView>(host::Rect{{0, 480}, {480, 30}});
    m_TextView->SetDelegate(this);
    m_TextView->SetFontSize(18);
    m_TextView->SetHidden(true);

    m_TextField = host::View::Make<host::TextField>(host::Rect{{0, 0}, {120, 30}});
    m_TextField->SetDelegate(this);
    m_TextField->SetBorderStyle(3);
    m_TextField->SetFontSize(20);
    m_TextField->SetClearButtonMode(1);

    m_ViewToolbar = CreateToolbarWithView(nullptr, m_ViewToolbarItems);
    m_FieldToolbar = CreateToolbarWithView(m_TextField, m_FieldToolbarItems);

    host::NotificationCenter& center = host::NotificationCenter::Default();
    m_Observers.push_back(center.AddObserver(host::kKeyboardDidShowNotification, nullptr,
                                             [this](const host::Notification& n) { KeyboardDidShow(n); }));
    m_Observers.push_back(center.AddObserver(host::kKeyboardWillHideNotification, nullptr,
                                             [this](const host::Notification& n) { KeyboardWillHide(n); }));
    m_Observers.push_back(center.AddObserver(host::kKeyboardDidChangeFrameNotification, nullptr,
                                             [this](const host::Notification& n) { KeyboardDidChangeFrame(n); }));
    m_Observers.push_back(center.AddObserver(host::kTextFieldTextDidEndEditingNotification, nullptr,
                                             [this](const host::Notification&) { TextInputDone(); }));
}

KeyboardDelegate::~KeyboardDelegate()
{
    for (host::NotificationCenter::Token token : m_Observers)
        host::NotificationCenter::Default().RemoveObserver(token);
    for (const std::shared_ptr<host::Toolbar>& toolbar : {m_FieldToolbar, m_ViewToolbar})
        OmbraSetViewTouchMode(toolbar, 2);
    for (host::TextInputView* input :
         {static_cast<host::TextInputView*>(m_TextField.get()), static_cast<host::TextInputView*>(m_TextView.get())})
    {
        input->SetDelegate(nullptr);
        input->ResignFirstResponder();
    }
    if (m_EditView != nullptr)
        m_EditView->RemoveFromSuperview();
    if (s_Keyboard == this)
        s_Keyboard = nullptr;
}

std::shared_ptr<host::Toolbar> KeyboardDelegate::CreateToolbarWithView(const std::shared_ptr<host::View>& view,
                                                                       std::vector<host::BarButtonItem>& items)
{
    auto toolbar = host::View::Make<host::Toolbar>(host::Rect{{0, 160}, {320, 40}});
    // Touches on the toolbar are not the game's.
    OmbraSetViewTouchMode(toolbar, 0);
    toolbar->SetHidden(false);
    items.clear();
    if (view != nullptr)
        items.push_back({host::BarButtonItem::Kind::CustomView, view, nullptr});
    items.push_back({host::BarButtonItem::Kind::Done, nullptr, [this] { TextInputDone(); }});
    items.push_back({host::BarButtonItem::Kind::Cancel, nullptr, [this] { TextInputCancel(); }});
    toolbar->SetItems(items);
    return toolbar;
}

// --- parameters and show -------------------------------------------------------------------------------------

void KeyboardDelegate::SetTextInputTraits(host::TextInputView& input, const KeyboardParams& params, int capitalization)
{
    host::TextInputTraits& traits = input.Traits();
    traits.keyboardType = int(params.keyboardType);
    traits.autocorrectionType = int(params.autocorrectionType);
    traits.secureTextEntry = params.secure;
    traits.keyboardAppearance = int(params.appearance);
    traits.autocapitalizationType = capitalization;
}

void KeyboardDelegate::SetKeyboardParams(const KeyboardParams& params)
{
    if (m_Active)
        Hide();
    std::string initial = params.text != nullptr ? params.text : "";
    if (!host::IsValidUtf8(initial) || initial.size() > host::kMaxTextInputBytes)
    {
        ReportRefusedText(initial);
        initial.clear();
    }
    m_InitialText = initial;
    m_KeyboardType = params.keyboardType;
    m_Multiline = params.multiline;
    constexpr int kCapitalizationNone = 0, kCapitalizationSentences = 2;
    const int capitalization =
        params.keyboardType == 3 || params.keyboardType == 7 ? kCapitalizationNone : kCapitalizationSentences;
    if (m_Multiline)
    {
        m_TextView->SetText(m_InitialText);
        SetTextInputTraits(*m_TextView, params, capitalization);
        m_InputView = m_TextView;
        m_EditView = m_TextView;
    }
    else
    {
        m_TextField->SetText(m_InitialText);
        SetTextInputTraits(*m_TextField, params, capitalization);
        m_TextField->SetPlaceholder(params.placeholder != nullptr ? params.placeholder : "");
        m_InputView = m_TextField;
        m_EditView = m_FieldToolbar;
    }
    ShouldHideInput(s_HideInputRequested);
    m_Done = false;
    m_Canceled = false;
    m_Active = true;
    m_CanGetSelection = true;
}

void KeyboardDelegate::ShowUI()
{
    if (m_EditView == nullptr || m_InputView == nullptr)
        return;
    m_EditView->SetHidden(true);
    if (host::View* root = RootView())
        root->AddSubview(m_EditView);
    m_InputView->BecomeFirstResponder();
}

void KeyboardDelegate::HideUI()
{
    if (m_InputView != nullptr)
        m_InputView->ResignFirstResponder();
    if (m_EditView != nullptr)
    {
        m_EditView->RemoveFromSuperview();
        m_EditView->SetHidden(true);
    }
}

void KeyboardDelegate::Show()
{
    ShowUI();
}

void KeyboardDelegate::Hide()
{
    HideUI();
    m_Done = true;
}

void KeyboardDelegate::SystemHideKeyboard()
{
    if (m_Rotating)
        return;
    m_Active = m_InputView != nullptr && m_InputView->IsFirstResponder();
    if (m_EditView != nullptr)
        m_EditView->SetHidden(true);
    m_Area = host::Rect();
}

bool KeyboardDelegate::EndFrameInRootView(const host::Notification& notification, host::Rect& frame) const
{
    if (notification.userInfo.GetKind() != host::Value::Kind::Dictionary)
        return false;
    frame = host::KeyboardFrameFromUserInfo(notification.userInfo);
    if (const host::View* root = RootView())
        frame.origin = root->ConvertFromWindow(frame.origin);
    return true;
}

void KeyboardDelegate::KeyboardDidShow(const host::Notification& notification)
{
    host::Rect frame;
    if (m_InputView == nullptr || !EndFrameInRootView(notification, frame))
        return;
    PositionInput(frame, frame.origin.x, frame.origin.y);
    m_Active = true;
}

void KeyboardDelegate::KeyboardWillHide(const host::Notification&)
{
    SystemHideKeyboard();
}

void KeyboardDelegate::KeyboardDidChangeFrame(const host::Notification& notification)
{
    m_Active = true;
    host::Rect frame;
    if (!EndFrameInRootView(notification, frame))
        return;
    const host::View* root = RootView();
    const double rootHeight = root != nullptr ? root->GetBounds().size.height : 0.0;
    if (frame.origin.y >= rootHeight)
        SystemHideKeyboard();
    else
        PositionInput(frame, frame.origin.x, frame.origin.y);
}

// --- placement and queries ------------------------------------------------------------------------------------

void KeyboardDelegate::PositionInput(host::Rect rect, double x, double y)
{
    if (m_EditView == nullptr)
        return;
    if (m_Multiline)
    {
        const double height = MultilineEditHeight(OmbraGetScreenDPI());
        m_EditView->SetFrame({{0, y - height}, {rect.size.width, height}});
    }
    else
    {
        m_EditView->SetFrame({{0, y - 40}, {rect.size.width, 40}});
        host::Rect field = m_TextField->GetFrame();
        field.size.width = rect.size.width - 54 - 100;
        m_TextField->SetFrame(field);
    }
    m_Area = {{x, y}, rect.size};
    UpdateInputHidden();
}

void KeyboardDelegate::UpdateInputHidden()
{
    if (s_HideInputRequestChanged)
    {
        ShouldHideInput(s_HideInputRequested);
        s_HideInputRequestChanged = false;
    }
    constexpr int kReturnKeyDefault = 0, kReturnKeyDone = 9;
    m_TextField->Traits().returnKeyType = m_InputHidden ? kReturnKeyDone : kReturnKeyDefault;
    if (m_EditView != nullptr)
        m_EditView->SetHidden(m_InputHidden);
    if (m_InputView != nullptr)
        m_InputView->SetHidden(m_InputHidden);
}

void KeyboardDelegate::ShouldHideInput(bool hide)
{
    const unsigned type = m_KeyboardType;
    m_InputHidden = hide && (type <= 3 || type == 7);
}

void KeyboardDelegate::RequestHideInput(bool hide)
{
    s_HideInputRequestChanged = s_HideInputRequestChanged || hide != s_HideInputRequested;
    s_HideInputRequested = hide;
}

host::Rect KeyboardDelegate::QueryArea() const
{
    if (m_EditView == nullptr || m_EditView->IsHidden())
        return m_Area;
    const host::Rect edit = m_EditView->GetFrame();
    const double left = std::min(m_Area.origin.x, edit.origin.x), top = std::min(m_Area.origin.y, edit.origin.y);
    const double right = std::max(m_Area.origin.x + m_Area.size.width, edit.origin.x + edit.size.width);
    const double bottom = std::max(m_Area.origin.y + m_Area.size.height, edit.origin.y + edit.size.height);
    return {{left, top}, {right - left, bottom - top}};
}

host::TextRange KeyboardDelegate::QuerySelection() const
{
    return m_InputView != nullptr ? m_InputView->GetSelection() : host::TextRange();
}

std::string KeyboardDelegate::GetText() const
{
    if (m_Canceled)
        return m_InitialText;
    return m_InputView != nullptr ? m_InputView->GetText() : std::string();
}

bool KeyboardDelegate::SetText(const std::string& text)
{
    if (m_InputView == nullptr)
        return false;
    if (!host::IsValidUtf8(text) || text.size() > host::kMaxTextInputBytes)
    {
        ReportRefusedText(text);
        return false;
    }
    // The whole text selected and typed over, as the platform's text inputs
    // of one system version needed, then set.
    m_InputView->SelectAll();
    return m_InputView->SetText(text);
}

// --- delegate and entries --------------------------------------------------------------------------------------

void KeyboardDelegate::TextInputDone()
{
    Hide();
}

void KeyboardDelegate::TextInputCancel()
{
    m_Canceled = true;
    Hide();
}

bool KeyboardDelegate::ShouldBeginEditing(host::TextInputView& view)
{
    if (&view == m_TextView.get())
        m_TextView->SetInputAccessoryView(m_ViewToolbar);
    return true;
}

bool KeyboardDelegate::ShouldChange(host::TextInputView&, host::TextRange, const std::string& replacement)
{
    return !TextHoldsEmoji(host::Utf8ToUtf16(replacement));
}

bool KeyboardDelegate::ShouldReturn(host::TextInputView&)
{
    Hide();
    return true;
}

void KeyboardDelegate::DidPressEscape(host::TextInputView&)
{
    TextInputCancel();
}

void OmbraKeyboardHide()
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->Hide();
}

void OmbraKeyboardShow()
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->Show();
}
