#pragma once
// KeyboardDelegate: the shell's single text-input object behind the engine's
// on-screen keyboard. A one-line text field on a toolbar above the keyboard,
// or a multi-line text view with the toolbar as its accessory, both with
// Done and Cancel. It follows the host's keyboard notifications
// (TextInput.h: a band across the bottom of the screen) to place its views
// and to know the keyboard's area, refuses typed text holding emoji, and
// keeps its state while the interface turns.
//
// Life cycle: Initialize at launch (after the UI exists); the instance lives
// for the process (DestroyInstance in tests). Hidden whenever a loaded scene
// replaces the previous one (the shell's scene-load hooks), and bracketed by
// StartReorientation / FinishReorientation while the interface turns, so
// that the keyboard's transient hide does not clear `active` and the area.
//
// Contract:
// - Initialize when an instance exists: the assertion "[KeyboardDelegate
//   Initialize] called after creating keyboard", the old instance stays. A
//   second instance made otherwise: "You can have only one instance of
//   KeyboardDelegate", the first stays the instance.
// - Texts (the initial text, SetText) must be UTF-8 of at most
//   host::kMaxTextInputBytes bytes: anything else is refused with an error
//   report and leaves the input unchanged.
// - Autocapitalisation is none for keyboard types 3 (URL) and 7 (e-mail),
//   else sentences; a hide-input request hides the edit view only for
//   keyboard types 0, 1, 2, 3 and 7.
// - GetText after Cancel is the initial text.
//
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "Platform/Host/Controls.h"
#include "Platform/Host/Foundation/NotificationCenter.h"
#include "Platform/Host/TextInput.h"

struct KeyboardParams
{
    const char* text = nullptr;  // UTF-8, may be null
    const char* placeholder = nullptr;
    unsigned keyboardType = 0;
    unsigned autocorrectionType = 0;
    unsigned appearance = 0;
    bool multiline = false;
    bool secure = false;
};

class KeyboardDelegate final : public host::TextInputDelegate
{
public:
    static void Initialize();
    static KeyboardDelegate* Instance();
    // The instance without making one (null when none).
    static KeyboardDelegate* Existing();
    static void StartReorientation();
    static void FinishReorientation();
    // Tests: the instance goes.
    static void DestroyInstance();

    KeyboardDelegate();
    ~KeyboardDelegate() override;
    KeyboardDelegate(const KeyboardDelegate&) = delete;
    KeyboardDelegate& operator=(const KeyboardDelegate&) = delete;

    void SetKeyboardParams(const KeyboardParams& params);
    void Show();
    void Hide();
    void SystemHideKeyboard();
    void PositionInput(host::Rect rect, double x, double y);
    void UpdateInputHidden();
    void ShouldHideInput(bool hide);
    host::Rect QueryArea() const;
    host::TextRange QuerySelection() const;
    std::string GetText() const;
    // False (with a report) for a text that is not UTF-8 or too long.
    bool SetText(const std::string& text);

    bool IsActive() const { return m_Active; }
    bool IsDone() const { return m_Done; }
    bool IsCanceled() const { return m_Canceled; }
    bool CanGetSelection() const { return m_CanGetSelection; }
    bool IsMultiline() const { return m_Multiline; }
    bool IsInputHidden() const { return m_InputHidden; }
    bool IsRotating() const { return m_Rotating; }

    // The views, for the shell and for tests.
    host::TextField& GetTextField() const { return *m_TextField; }
    host::TextView& GetTextView() const { return *m_TextView; }
    host::Toolbar& GetFieldToolbar() const { return *m_FieldToolbar; }
    host::Toolbar& GetViewToolbar() const { return *m_ViewToolbar; }
    host::View* GetEditView() const { return m_EditView.get(); }
    host::TextInputView* GetInputView() const { return m_InputView.get(); }

    // Button targets and notification observers.
    void TextInputDone();
    void TextInputCancel();
    void KeyboardDidShow(const host::Notification& notification);
    void KeyboardWillHide(const host::Notification& notification);
    void KeyboardDidChangeFrame(const host::Notification& notification);

    // host::TextInputDelegate
    bool ShouldBeginEditing(host::TextInputView& view) override;
    bool ShouldChange(host::TextInputView& view, host::TextRange range, const std::string& replacement) override;
    bool ShouldReturn(host::TextInputView& view) override;
    void DidPressEscape(host::TextInputView& view) override;

    // The process-wide hide-input request (applied at the next placement).
    static void RequestHideInput(bool hide);
    // The view the inputs are added to and frames are measured in: the
    // shell's root view, unless a test gives another (null: the root view).
    static void UseRootView(host::View* view);

private:
    std::shared_ptr<host::Toolbar> CreateToolbarWithView(const std::shared_ptr<host::View>& view,
                                                         std::vector<host::BarButtonItem>& items);
    void SetTextInputTraits(host::TextInputView& input, const KeyboardParams& params, int capitalization);
    void ShowUI();
    void HideUI();
    // The keyboard's end frame of a notification in the root view.
    bool EndFrameInRootView(const host::Notification& notification, host::Rect& frame) const;

    std::shared_ptr<host::TextView> m_TextView;
    std::shared_ptr<host::Toolbar> m_ViewToolbar;
    std::vector<host::BarButtonItem> m_ViewToolbarItems;
    std::shared_ptr<host::TextField> m_TextField;
    std::shared_ptr<host::Toolbar> m_FieldToolbar;
    std::vector<host::BarButtonItem> m_FieldToolbarItems;
    std::shared_ptr<host::TextInputView> m_InputView;
    std::shared_ptr<host::View> m_EditView;
    host::Rect m_Area;
    std::string m_InitialText;
    unsigned m_KeyboardType = 0;
    bool m_Multiline = false;
    bool m_InputHidden = false;
    bool m_Active = false;
    bool m_Done = false;
    bool m_Canceled = false;
    bool m_Rotating = false;
    bool m_CanGetSelection = false;
    std::vector<host::NotificationCenter::Token> m_Observers;
};

// The multi-line edit view's height above the keyboard: 75 points on
// screens above 300 DPI, else 100.
double MultilineEditHeight(float screenDPI);

// Whether a replacement text holds an emoji (walked by composed character
// sequences over its UTF-16 units).
bool TextHoldsEmoji(const std::u16string& units);

// The engine's entries: hide the keyboard when the instance exists (a
// loaded scene replaces the previous one), show it when it exists (the
// shell's repaint, for a deferred show).
void OmbraKeyboardHide();
void OmbraKeyboardShow();
