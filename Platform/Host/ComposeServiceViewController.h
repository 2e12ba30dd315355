#pragma once
// ComposeServiceViewController: the platform's compose sheet for posting a
// text with a preview to a social service. A subclass fills it in: the
// preview (LoadPreviewView), the rows under the text (ConfigurationItems),
// whether the content may be posted (IsContentValid) and what Post and
// Cancel do (DidSelectPost, DidSelectCancel).
//
// Life of a sheet:
//   will appear   the preview view is loaded
//   appeared      PresentationAnimationDidFinish, at the main run loop's
//                 next drain (the host does not animate)
//   editing       the player types (the text view's changes, or EditText:
//                 the text changes, then TextViewDidChange runs); ValidateContent asks
//                 IsContentValid and enables Post; ReloadConfigurationItems
//                 asks for the rows again; a row's tap handler may push a
//                 controller over the sheet (PushConfigurationViewController)
//                 which PopConfigurationViewController takes away
//   Post          only while enabled: DidSelectPost
//   Cancel        DidSelectCancel (the Cancel button, or Cancel())
// The subclass dismisses the sheet (or has it dismissed) when it is done.
//
// The host draws no sheet and nobody can press Post, so a sheet presses
// Post by itself, once, at the drain after its content first becomes valid.
// Tests turn that off (SetPostsAutomatically) and press what they want.
//
// IsAvailableForServiceType: true for a service the account store has
// accounts for: Twitter, whose posts go to the outbox or to the configured
// end points (Platform/Host/AccountStore.h).
//
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Host/AccountStore.h"
#include "Platform/Host/TextInput.h"
#include "Platform/Host/ViewController.h"

namespace host
{

// One row under the text: a title, a value and what a tap does.
class ComposeSheetConfigurationItem
{
public:
    std::string title;
    // Nullopt: the row shows no value.
    std::optional<std::string> value;
    std::function<void()> tapHandler;
};

class ComposeServiceViewController : public ViewController, private TextInputDelegate
{
public:
    ComposeServiceViewController();
    ~ComposeServiceViewController() override;

    static bool IsAvailableForServiceType(const std::string& serviceType);

    TextView* GetTextView();
    std::string GetContentText() { return GetTextView()->GetText(); }
    // The counter under the text; nullopt shows none.
    const std::optional<int>& GetCharactersRemaining() const { return m_CharactersRemaining; }
    void SetCharactersRemaining(std::optional<int> remaining) { m_CharactersRemaining = std::move(remaining); }
    // The preview loaded when the sheet appears (null for none).
    View* GetPreviewView() const { return m_Preview.get(); }

    // The rows as last (re)loaded.
    const std::vector<std::shared_ptr<ComposeSheetConfigurationItem>>& GetShownConfigurationItems() const
    {
        return m_ShownItems;
    }
    void ReloadConfigurationItems();
    void PushConfigurationViewController(std::shared_ptr<ViewController> controller);
    void PopConfigurationViewController();
    ViewController* GetPushedConfigurationViewController() const { return m_Pushed.get(); }

    void ValidateContent();
    static void SetPostsAutomatically(bool on);
    bool IsPostEnabled() const { return m_PostEnabled; }

    // --- the player ------------------------------------------------------------------
    void EditText(std::string text);
    // The Post button: false (nothing happens) while it is not enabled.
    bool PressPost();
    void PressCancel() { DidSelectCancel(); }
    // The sheet's own cancel.
    void Cancel() { DidSelectCancel(); }

    // --- the subclass ----------------------------------------------------------------
    virtual bool IsContentValid() { return true; }
    virtual void DidSelectPost() {}
    virtual void DidSelectCancel() {}
    virtual void PresentationAnimationDidFinish() {}
    virtual std::vector<std::shared_ptr<ComposeSheetConfigurationItem>> ConfigurationItems() { return {}; }
    virtual std::shared_ptr<View> LoadPreviewView() { return nullptr; }
    virtual void TextViewDidChange(TextView& textView) {}

    void ViewWillAppear(bool animated) override;
    void ViewDidAppear(bool animated) override;

private:
    bool ShouldChange(TextInputView& view, TextRange range, const std::string& replacement) override;

    std::shared_ptr<TextView> m_TextView;
    std::optional<int> m_CharactersRemaining;
    std::shared_ptr<View> m_Preview;
    std::vector<std::shared_ptr<ComposeSheetConfigurationItem>> m_ShownItems;
    std::shared_ptr<ViewController> m_Pushed;
    bool m_PostEnabled = true;
    bool m_AppearedOnce = false;
    bool m_PostedAutomatically = false;
};

}  // namespace host
