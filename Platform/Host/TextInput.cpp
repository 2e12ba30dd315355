/*
 * Edits the text of one focused view at a time and imitates an on-screen keyboard through
 * notifications. Typed text and keys enter at DeliverTypedText and DeliverTextKey and go to the
 * view in s_FirstResponder; insertions and deletions then meet in Replace, which asks the delegate
 * and enforces the size limit. Text is stored as UTF-8 while selections count UTF-16 units, so an
 * edit converts to UTF-16, splices, and converts back. BecomeFirstResponder and
 * ResignFirstResponder keep s_FirstResponder, the window's text input and the posted keyboard
 * frames in step.
 */
#include "Platform/Host/TextInput.h"

#include <algorithm>

#include "Platform/Host/Backend/Backend.h"
#include "Platform/Host/Foundation/NotificationCenter.h"
#include "Platform/Host/Log.h"
#include "Platform/Host/Screen.h"

namespace host
{
namespace
{
// Not owned. At most one view has the focus, and its destructor clears this pointer, so typed text
// is not sent to a destroyed view.
TextInputView* s_FirstResponder = nullptr;

// Decodes one code point at `i` (advanced past it); -1 when malformed.
int32_t DecodeUtf8(std::string_view text, size_t& i)
{
    const auto byte = [&](size_t k) { return uint8_t(text[k]); };
    const uint8_t lead = byte(i);
    if (lead < 0x80)
    {
        ++i;
        return lead;
    }
    // Number of continuation bytes. 0x80 to 0xBF cannot lead, 0xC0 and 0xC1 could only begin
    // overlong forms, and above 0xF4 the code would pass 0x10FFFF.
    const int count = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 ? (lead <= 0xEF ? 2 : -1) : lead >= 0xC2 ? 1 : -1;
    if (count < 0 || i + size_t(count) >= text.size())
        return -1;
    // The mask drops the length bits of the lead byte: E2 82 AC has count 2, so 0xE2 & 0x0F = 2,
    // then 0x82, then 0x20AC.
    int32_t code = lead & (0x3F >> count);
    for (int k = 1; k <= count; ++k)
    {
        const uint8_t next = byte(i + size_t(k));
        if ((next & 0xC0) != 0x80)
            return -1;
        code = (code << 6) | (next & 0x3F);
    }
    // Smallest code that needs each count; E0 80 80 decodes to 0, below 0x800, and is refused as
    // overlong.
    constexpr int32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[count] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return -1;
    i += size_t(count) + 1;
    return code;
}

void PostKeyboard(const char* name, Rect frame)
{
    Value frameValue = Value::Dictionary();
    frameValue.Set("x", Value::Real(frame.origin.x));
    frameValue.Set("y", Value::Real(frame.origin.y));
    frameValue.Set("width", Value::Real(frame.size.width));
    frameValue.Set("height", Value::Real(frame.size.height));
    Value info = Value::Dictionary();
    info.Set(kKeyboardFrameEndUserInfoKey, std::move(frameValue));
    NotificationCenter::Default().Post(name, nullptr, std::move(info));
}

Size MainScreenSize()
{
    const Screen* screen = Screen::Main();
    return screen != nullptr ? screen->GetBounds().size : Size{};
}

void SetWindowTextInput(bool active)
{
    if (Backend* backend = GetActiveBackend())
        backend->SetTextInputActive(active);
}

bool IsAcceptableText(const std::string& text)
{
    return text.size() <= kMaxTextInputBytes && IsValidUtf8(text);
}
}  // namespace

// --- text helpers -------------------------------------------------------------------------------

bool IsValidUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();)
        if (DecodeUtf8(text, i) < 0)
            return false;
    return true;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string units;
    for (size_t i = 0; i < text.size();)
    {
        const int32_t code = DecodeUtf8(text, i);
        if (code < 0)
            break;
        if (code >= 0x10000)
        {
            // 0x1F600 - 0x10000 = 0xF600: the upper ten bits, 0x3D, give 0xD83D and the lower ten,
            // 0x200, give 0xDE00.
            units.push_back(char16_t(0xD800 + ((code - 0x10000) >> 10)));
            units.push_back(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
        }
        else
            units.push_back(char16_t(code));
    }
    return units;
}

std::string Utf16ToUtf8(std::u16string_view units)
{
    std::string text;
    for (size_t i = 0; i < units.size(); ++i)
    {
        uint32_t code = units[i];
        // A pair is consumed whole: `++i` steps over the low half, so the loop does not meet it
        // again as a lone surrogate.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF)
            code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
        else if (code >= 0xD800 && code <= 0xDFFF)
            code = 0xFFFD;  // a lone surrogate cannot be written
        if (code < 0x80)
            text.push_back(char(code));
        else if (code < 0x800)
        {
            text.push_back(char(0xC0 | (code >> 6)));
            text.push_back(char(0x80 | (code & 0x3F)));
        }
        else if (code < 0x10000)
        {
            text.push_back(char(0xE0 | (code >> 12)));
            text.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            text.push_back(char(0x80 | (code & 0x3F)));
        }
        else
        {
            text.push_back(char(0xF0 | (code >> 18)));
            text.push_back(char(0x80 | ((code >> 12) & 0x3F)));
            text.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            text.push_back(char(0x80 | (code & 0x3F)));
        }
    }
    return text;
}

Rect KeyboardFrame(Size screen, bool shown)
{
    // For a screen 768 points high the band starts at y = 552 when shown and at 768, just out of
    // sight, when hidden.
    return {{0.0, shown ? screen.height - kKeyboardHeight : screen.height}, {screen.width, kKeyboardHeight}};
}

Rect KeyboardFrameFromUserInfo(const Value& userInfo)
{
    const Value* frame =
        userInfo.GetKind() == Value::Kind::Dictionary ? userInfo.Find(kKeyboardFrameEndUserInfoKey) : nullptr;
    if (frame == nullptr || frame->GetKind() != Value::Kind::Dictionary)
        return {};
    const auto number = [frame](const char* key) {
        const Value* value = frame->Find(key);
        return value != nullptr ? value->AsReal() : 0.0;
    };
    return {{number("x"), number("y")}, {number("width"), number("height")}};
}

// --- TextInputView ---------------------------------------------------------------------------------

TextInputView::TextInputView(Rect frame, bool multiline) : View(frame), m_Multiline(multiline) {}

TextInputView::~TextInputView()
{
    // Only the focused view may switch the window's text input off; another view's destruction
    // must leave it running. No keyboard notification is posted here.
    if (s_FirstResponder == this)
    {
        s_FirstResponder = nullptr;
        SetWindowTextInput(false);
    }
}

bool TextInputView::SetText(const std::string& text)
{
    if (!IsAcceptableText(text))
        return false;
    m_Text = text;
    const int64_t length = int64_t(Utf8ToUtf16(m_Text).size());
    m_Selection = {length, 0};
    return true;
}

void TextInputView::SetSelection(TextRange range)
{
    const int64_t length = int64_t(Utf8ToUtf16(m_Text).size());
    // Location first, since the room left for the length depends on it: with 5 units, {3, 9}
    // becomes {3, 2}.
    range.location = std::clamp<int64_t>(range.location, 0, length);
    range.length = std::clamp<int64_t>(range.length, 0, length - range.location);
    m_Selection = range;
}

// The path for edits by typing and deleting; SetText bypasses it and so does not ask the delegate.
// Each refusal returns before m_Text or m_Selection is written here.
bool TextInputView::Replace(TextRange range, const std::string& replacement)
{
    if (!IsValidUtf8(replacement))
    {
        Log("text input: typed text that is not UTF-8 was refused");
        return false;
    }
    if (m_Delegate != nullptr && !m_Delegate->ShouldChange(*this, range, replacement))
        return false;
    std::u16string units = Utf8ToUtf16(m_Text);
    const std::u16string inserted = Utf8ToUtf16(replacement);
    units.replace(size_t(range.location), size_t(range.length), inserted);
    // A range that cuts a surrogate pair leaves a lone half, which becomes U+FFFD here. That is
    // one unit for one unit, so the caret computed below still fits.
    std::string text = Utf16ToUtf8(units);
    if (text.size() > kMaxTextInputBytes)
    {
        Log("text input: the text would exceed %zu bytes; the change was refused", kMaxTextInputBytes);
        return false;
    }
    m_Text = std::move(text);
    m_Selection = {range.location + int64_t(inserted.size()), 0};
    return true;
}

bool TextInputView::InsertText(const std::string& text)
{
    return Replace(m_Selection, text);
}

bool TextInputView::DeleteBackward()
{
    TextRange range = m_Selection;
    if (range.length == 0)
    {
        if (range.location == 0)
            return false;
        // One character: a surrogate pair goes whole.
        const std::u16string units = Utf8ToUtf16(m_Text);
        // m_Text is valid, so a low surrogate always has its high half before it. "a" followed by
        // U+1F600 makes 3 units; a caret at 3 sees 0xDE00 and deletes {1, 2}.
        const bool pair = range.location >= 2 && units[size_t(range.location) - 1] >= 0xDC00 &&
                          units[size_t(range.location) - 1] <= 0xDFFF;
        range = {range.location - (pair ? 2 : 1), pair ? 2 : 1};
    }
    return Replace(range, "");
}

void TextInputView::PressKey(TextKey key)
{
    switch (key)
    {
    case TextKey::Return:
        if (m_Delegate != nullptr)
            m_Delegate->ShouldReturn(*this);
        break;
    case TextKey::Escape:
        if (m_Delegate != nullptr)
            m_Delegate->DidPressEscape(*this);
        break;
    case TextKey::Backspace: DeleteBackward(); break;
    }
}

bool TextInputView::BecomeFirstResponder()
{
    if (s_FirstResponder == this)
        return true;
    // The delegate is asked before the old view resigns, so a refusal leaves the old focus in
    // place.
    if (m_Delegate != nullptr && !m_Delegate->ShouldBeginEditing(*this))
        return false;
    if (s_FirstResponder != nullptr && !s_FirstResponder->ResignFirstResponder())
        return false;
    s_FirstResponder = this;
    SetWindowTextInput(true);
    const Rect band = KeyboardFrame(MainScreenSize(), true);
    PostKeyboard(kKeyboardDidChangeFrameNotification, band);
    // The keyboard may have been taken away by the observers already.
    if (s_FirstResponder == this)
        PostKeyboard(kKeyboardDidShowNotification, band);
    return true;
}

bool TextInputView::ResignFirstResponder()
{
    if (s_FirstResponder != this)
        return true;
    // Cleared before the posts: observers then find no first responder, and a nested call returns
    // at once instead of posting again.
    s_FirstResponder = nullptr;
    SetWindowTextInput(false);
    const Size screen = MainScreenSize();
    PostKeyboard(kKeyboardWillHideNotification, KeyboardFrame(screen, true));
    PostKeyboard(kKeyboardDidChangeFrameNotification, KeyboardFrame(screen, false));
    if (!m_Multiline)
        NotificationCenter::Default().Post(kTextFieldTextDidEndEditingNotification, this);
    return true;
}

bool TextInputView::IsFirstResponder() const
{
    return s_FirstResponder == this;
}

TextInputView* TextInputView::GetFirstResponder()
{
    return s_FirstResponder;
}

void TextInputView::ScreenResized()
{
    // The screen must already have its new size, because the band is computed from MainScreenSize
    // now.
    if (s_FirstResponder != nullptr)
        PostKeyboard(kKeyboardDidChangeFrameNotification, KeyboardFrame(MainScreenSize(), true));
}

void DeliverTypedText(const std::string& text)
{
    // Checked before anything is converted; a shorter text can still be refused by Replace when
    // the total grows too long.
    if (text.size() > kMaxTextInputBytes)
    {
        Log("text input: a typed text of %zu bytes was refused (at most %zu)", text.size(), kMaxTextInputBytes);
        return;
    }
    if (s_FirstResponder != nullptr)
        s_FirstResponder->InsertText(text);
}

void DeliverTextKey(TextKey key)
{
    if (s_FirstResponder != nullptr)
        s_FirstResponder->PressKey(key);
}

}  // namespace host
