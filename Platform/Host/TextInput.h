#pragma once
// Text input: the one-line field, the multi-line text view, the first
// responder that receives typed text, and the keyboard notifications.
//
// The desktop has no on-screen keyboard. While a text view is the first
// responder the host takes text from the window's text input (SDL text
// events; Return, Escape and Backspace) or, headless, from the script's
// `text` and `key` commands, and pretends a keyboard occupies a band of
// kKeyboardHeight points across the bottom of the main screen, so that
// code written for a real on-screen keyboard places its views as there:
//
//   BecomeFirstResponder  posts kKeyboardDidChangeFrameNotification, then
//                         kKeyboardDidShowNotification, with the band as
//                         the end frame (the band's y: screen height - 216)
//   a resize while shown  posts kKeyboardDidChangeFrameNotification with
//                         the band of the new screen size
//   ResignFirstResponder  posts kKeyboardWillHideNotification, then
//                         kKeyboardDidChangeFrameNotification with the band
//                         moved below the screen (y = screen height);
//                         a field also posts kTextFieldTextDidEndEditing
// The user info holds kKeyboardFrameEndUserInfoKey: a dictionary with "x",
// "y", "width" and "height" in screen points (origin at the top left).
//
// Typed text goes through the delegate: ShouldChange (range, replacement)
// may refuse a change; Return asks ShouldReturn, Escape calls
// DidPressEscape. Ranges count UTF-16 units, as the platform the shell
// was written for does. Text must be valid UTF-8 of at most
// kMaxTextInputBytes bytes: SetText refuses anything else (false, the text
// unchanged) and a refused typed text is logged.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/Host/Foundation/Value.h"
#include "Platform/Host/View.h"

namespace host
{

inline constexpr double kKeyboardHeight = 216.0;
// Longer texts are refused: a text input holds what a person types.
inline constexpr size_t kMaxTextInputBytes = 16384;

inline constexpr const char* kKeyboardDidShowNotification = "HostKeyboardDidShowNotification";
inline constexpr const char* kKeyboardWillHideNotification = "HostKeyboardWillHideNotification";
inline constexpr const char* kKeyboardDidChangeFrameNotification = "HostKeyboardDidChangeFrameNotification";
inline constexpr const char* kTextFieldTextDidEndEditingNotification = "HostTextFieldTextDidEndEditingNotification";
inline constexpr const char* kKeyboardFrameEndUserInfoKey = "HostKeyboardFrameEndUserInfoKey";

// The keys the window's text input reports besides text.
enum class TextKey
{
    Return,
    Escape,
    Backspace,
};

struct TextRange
{
    int64_t location = 0;  // UTF-16 units
    int64_t length = 0;
};

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);
// UTF-16 units of a valid UTF-8 text, and back.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// The keyboard band of a screen of `screen` points, shown or below it.
Rect KeyboardFrame(Size screen, bool shown);
// The frame in a notification's user info (zero when it holds none).
Rect KeyboardFrameFromUserInfo(const Value& userInfo);

class TextInputView;

class TextInputDelegate
{
public:
    virtual ~TextInputDelegate() = default;
    virtual bool ShouldBeginEditing(TextInputView& view) { return true; }
    virtual bool ShouldChange(TextInputView& view, TextRange range, const std::string& replacement) { return true; }
    virtual bool ShouldReturn(TextInputView& view) { return true; }
    virtual void DidPressEscape(TextInputView& view) {}
};

// The traits of the system keyboard that a text input asks for; the
// desktop keeps them for the caller (it has one keyboard).
struct TextInputTraits
{
    int keyboardType = 0;
    int autocorrectionType = 0;
    int keyboardAppearance = 0;
    int autocapitalizationType = 0;
    int returnKeyType = 0;  // 0 default, 9 done
    bool secureTextEntry = false;
};

class TextInputView : public View
{
public:
    explicit TextInputView(Rect frame, bool multiline);
    ~TextInputView() override;

    bool IsMultiline() const { return m_Multiline; }
    const std::string& GetText() const { return m_Text; }
    // Replaces the text (the caret goes to its end); false for a text that
    // is not UTF-8 or longer than kMaxTextInputBytes.
    bool SetText(const std::string& text);
    const std::string& GetPlaceholder() const { return m_Placeholder; }
    void SetPlaceholder(std::string placeholder) { m_Placeholder = std::move(placeholder); }
    TextInputTraits& Traits() { return m_Traits; }
    const TextInputTraits& Traits() const { return m_Traits; }
    double GetFontSize() const { return m_FontSize; }
    void SetFontSize(double size) { m_FontSize = size; }
    TextInputDelegate* GetDelegate() const { return m_Delegate; }
    void SetDelegate(TextInputDelegate* delegate) { m_Delegate = delegate; }
    // Shown above the keyboard while this view edits (kept for the caller).
    const std::shared_ptr<View>& GetInputAccessoryView() const { return m_InputAccessory; }
    void SetInputAccessoryView(std::shared_ptr<View> view) { m_InputAccessory = std::move(view); }

    TextRange GetSelection() const { return m_Selection; }
    // Clamped to the text.
    void SetSelection(TextRange range);
    void SelectAll() { SetSelection({0, int64_t(Utf8ToUtf16(m_Text).size())}); }
    // Typing: replaces the selection when the delegate agrees; the caret
    // follows the inserted text. False when refused.
    bool InsertText(const std::string& text);
    // Deletes the selection, or the character before the caret.
    bool DeleteBackward();
    void PressKey(TextKey key);

    bool BecomeFirstResponder();
    bool ResignFirstResponder();
    bool IsFirstResponder() const;
    static TextInputView* GetFirstResponder();

    // The screen changed size while this view is the first responder.
    static void ScreenResized();

private:
    bool Replace(TextRange range, const std::string& replacement);

    bool m_Multiline;
    std::string m_Text;
    std::string m_Placeholder;
    TextInputTraits m_Traits;
    double m_FontSize = 17.0;
    TextInputDelegate* m_Delegate = nullptr;
    std::shared_ptr<View> m_InputAccessory;
    TextRange m_Selection;
};

class TextField final : public TextInputView
{
public:
    explicit TextField(Rect frame) : TextInputView(frame, false) {}
    int GetBorderStyle() const { return m_BorderStyle; }
    void SetBorderStyle(int style) { m_BorderStyle = style; }
    int GetClearButtonMode() const { return m_ClearButtonMode; }
    void SetClearButtonMode(int mode) { m_ClearButtonMode = mode; }

private:
    int m_BorderStyle = 0;      // 3: rounded rectangle
    int m_ClearButtonMode = 0;  // 1: while editing
};

class TextView final : public TextInputView
{
public:
    explicit TextView(Rect frame) : TextInputView(frame, true) {}
};

// The input that the back ends hand typed text to: the first responder, or
// nothing (the text is dropped). Starts and stops the window's text input.
void DeliverTypedText(const std::string& text);
void DeliverTextKey(TextKey key);

}  // namespace host
