// The keyboard delegate over the host's text input: its single instance, the
// emoji filter, the parameters, where it places its views for the keyboard
// band, what hides it, Cancel, and the texts it refuses.

#include <gtest/gtest.h>

#include "Classes/Keyboard.h"
#include "Platform/Host/Screen.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"

namespace
{
// A 320 x 480 screen and root view with a fresh keyboard.
class Keyboard : public testing::Test
{
protected:
    // The screen is shared by the whole process, so its size and scale are saved here and put back
    // in TearDown. The 320 x 480 size is the base of every frame the tests expect.
    void SetUp() override
    {
        m_PreviousSize = host::Screen::Main()->GetBounds().size;
        m_PreviousScale = host::Screen::Main()->GetScale();
        host::Screen::Main()->SetSize({320, 480}, 1.0);
        root = host::View::Make<host::View>(host::Rect{{0, 0}, {320, 480}});
        KeyboardDelegate::UseRootView(root.get());
        // The wish to hide the input is static and outlives an instance. One test sets it to true,
        // so it is reset here to keep the tests independent of their order.
        KeyboardDelegate::RequestHideInput(false);
        KeyboardDelegate::Initialize();
        keyboard = KeyboardDelegate::Existing();
    }
    void TearDown() override
    {
        // The keyboard goes before its root view is withdrawn, so it does not outlive the view it
        // was set up with. The root itself is freed later, with the fixture.
        KeyboardDelegate::DestroyInstance();
        KeyboardDelegate::UseRootView(nullptr);
        host::Screen::Main()->SetSize(m_PreviousSize, m_PreviousScale);
    }

    // Parameters go in before Show. The text given here is also the one that Cancel brings back.
    void Open(const char* text, unsigned type = 0, bool multiline = false)
    {
        KeyboardParams params;
        params.text = text;
        params.keyboardType = type;
        params.multiline = multiline;
        keyboard->SetKeyboardParams(params);
        keyboard->Show();
    }

    // Writes a frame as "x,y wxh" for readable comparisons. Fractions are cut off, so 224.9 would
    // read as 224.
    static std::string Rect(host::Rect r)
    {
        return std::to_string(int(r.origin.x)) + "," + std::to_string(int(r.origin.y)) + " " +
               std::to_string(int(r.size.width)) + "x" + std::to_string(int(r.size.height));
    }

    std::shared_ptr<host::View> root;
    // Not owned; it dangles once TearDown has destroyed the instance.
    KeyboardDelegate* keyboard = nullptr;

private:
    host::Size m_PreviousSize;
    double m_PreviousScale = 1.0;
};
}  // namespace

TEST_F(Keyboard, TheFilterRefusesEmojiAndLetsTextThrough)
{
    // The text is UTF-16, so a character beyond U+FFFF such as U+1F600 reaches the filter as two
    // units, and the filter has to recognise the pair.
    struct Case
    {
        const char* name;
        const char16_t* text;
        bool emoji;
    };
    const Case cases[] = {
        {"letters", u"Metro 24", false},
        {"CJK", u"\u4E2D\u6587", false},
        {"a combining accent", u"e\u0301", false},
        {"right-to-left letters", u"\u05E9\u05DC\u05D5\u05DD", false},
        {"grinning face U+1F600", u"\U0001F600", true},
        {"copyright sign U+00A9", u"\u00A9", true},
        {"trade mark U+2122", u"\u2122", true},
        {"keycap: second unit U+20E3", u"1\u20E3", true},
        {"an emoji inside letters", u"ab\u2600cd", true},
        {"a symbol outside the list", u"\u2190", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextHoldsEmoji(c.text), c.emoji) << c.name;

    // Typed into either input, an emoji changes nothing.
    for (const bool multiline : {false, true})
    {
        Open("ok", 0, multiline);
        host::DeliverTypedText("\xF0\x9F\x98\x80");
        host::DeliverTypedText("\xC2\xA9");
        host::DeliverTypedText("\xE4\xB8\xAD");
        // Of the three deliveries only the last is kept. The refused ones neither clear the "ok"
        // nor stop later typing from arriving.
        EXPECT_EQ(keyboard->GetText(), "ok\xE4\xB8\xAD") << multiline;
        keyboard->Hide();
    }
}

TEST_F(Keyboard, OnlyOneInstanceExists)
{
    ReportCapture reports;
    // A second Initialize reports and leaves the existing keyboard in place, so pointers to it
    // stay valid.
    KeyboardDelegate::Initialize();
    EXPECT_TRUE(reports.Contains("[KeyboardDelegate Initialize] called after creating keyboard"));
    EXPECT_EQ(KeyboardDelegate::Existing(), keyboard);
    {
        // Constructing a second object is reported too, but it does not become the instance. Its
        // destructor runs at the end of the block and must not clear the pointer to the first,
        // which the last check confirms.
        KeyboardDelegate second;
        EXPECT_TRUE(reports.Contains("You can have only one instance of KeyboardDelegate"));
        EXPECT_EQ(KeyboardDelegate::Instance(), keyboard);
    }
    EXPECT_EQ(KeyboardDelegate::Existing(), keyboard) << "the first stays";
}

TEST_F(Keyboard, TheKeyboardTypeDecidesCapitalisationAndWhetherTheInputMayHide)
{
    // This is only a request; the keyboard type decides whether it is honoured. Type 7 hides the
    // input, with capitalisation 0 and return key 9, while type 5 keeps it visible, with 2 and 0.
    KeyboardDelegate::RequestHideInput(true);
    for (unsigned type = 0; type <= 9; ++type)
    {
        Open("", type);
        const bool urlOrMail = type == 3 || type == 7;
        EXPECT_EQ(keyboard->GetTextField().Traits().autocapitalizationType, urlOrMail ? 0 : 2) << type;
        EXPECT_EQ(keyboard->IsInputHidden(), type <= 3 || type == 7) << type;
        EXPECT_EQ(keyboard->GetEditView()->IsHidden(), keyboard->IsInputHidden()) << type;
        EXPECT_EQ(keyboard->GetTextField().Traits().returnKeyType, keyboard->IsInputHidden() ? 9 : 0) << type;
        keyboard->Hide();
    }
}

TEST_F(Keyboard, TheEditViewSitsOnTheKeyboardBand)
{
    Open("init");
    ASSERT_TRUE(keyboard->IsActive());
    EXPECT_EQ(keyboard->GetEditView(), &keyboard->GetFieldToolbar());
    EXPECT_EQ(keyboard->GetEditView()->GetSuperview(), root.get());
    // The band takes the lowest 216 of 480, so it starts at 264, and the toolbar of height 40 sits
    // on it at 224. QueryArea joins the two: 40 + 216 = 256.
    EXPECT_EQ(Rect(keyboard->GetEditView()->GetFrame()), "0,224 320x40");
    EXPECT_EQ(keyboard->GetTextField().GetFrame().size.width, 320 - 54 - 100);
    EXPECT_EQ(Rect(keyboard->QueryArea()), "0,224 320x256") << "the band and the toolbar above it";
    keyboard->Hide();
    EXPECT_EQ(Rect(keyboard->QueryArea()), "0,0 0x0");
    EXPECT_FALSE(keyboard->IsActive());

    Open("", 0, true);
    EXPECT_EQ(keyboard->GetEditView(), &keyboard->GetTextView());
    // In multiline mode the text view itself is placed on the band: 264 - 100 = 164. Its toolbar
    // is attached as the accessory view instead of being the edit view.
    EXPECT_EQ(Rect(keyboard->GetEditView()->GetFrame()), "0,164 320x100") << "a desktop screen is below 300 DPI";
    EXPECT_EQ(keyboard->GetTextView().GetInputAccessoryView().get(), &keyboard->GetViewToolbar());
    // The limit itself still gets the taller height: 300 gives 100, and 326 gives 75.
    EXPECT_EQ(MultilineEditHeight(300.0f), 100.0);
    EXPECT_EQ(MultilineEditHeight(326.0f), 75.0);
}

TEST_F(Keyboard, AFrameBelowTheRootViewHidesExceptWhileTurning)
{
    Open("a");
    // Posts the notification a moved keyboard would send. Only the top edge varies; 480 is the
    // root view's lower edge, so a band there lies wholly outside it.
    const auto post = [](double y) {
        host::Value frame = host::Value::Dictionary();
        frame.Set("x", host::Value::Real(0));
        frame.Set("y", host::Value::Real(y));
        frame.Set("width", host::Value::Real(320));
        frame.Set("height", host::Value::Real(216));
        host::Value info = host::Value::Dictionary();
        info.Set(host::kKeyboardFrameEndUserInfoKey, std::move(frame));
        host::NotificationCenter::Default().Post(host::kKeyboardDidChangeFrameNotification, nullptr, info);
    };
    KeyboardDelegate::StartReorientation();
    EXPECT_TRUE(keyboard->IsRotating());
    // The same frame that hides the keyboard at the end of the test must be ignored here, between
    // the start and the finish of a turn.
    post(480);
    EXPECT_EQ(Rect(keyboard->QueryArea()), "0,224 320x256") << "nothing hides while turning";
    KeyboardDelegate::FinishReorientation();
    post(200);
    // The toolbar keeps its 40 above the new top edge: 200 - 40 = 160.
    EXPECT_EQ(Rect(keyboard->GetEditView()->GetFrame()), "0,160 320x40") << "a moved band moves the toolbar";
    post(480);
    EXPECT_EQ(Rect(keyboard->QueryArea()), "0,0 0x0");
    EXPECT_TRUE(keyboard->GetEditView()->IsHidden());
}

TEST_F(Keyboard, CancelGivesBackTheInitialTextAndDoneKeepsTheEdits)
{
    // The edits turn "start" into "star" and then "star!". Cancelling returns the text passed to
    // Open, not an empty one.
    struct Case
    {
        const char* name;
        host::TextKey key;  // Escape cancels, Return is Done
        bool useToolbar;
        bool canceled;
        const char* text;
    };
    const Case cases[] = {
        {"Cancel on the toolbar", host::TextKey::Escape, true, true, "start"},
        {"Escape", host::TextKey::Escape, false, true, "start"},
        {"Done on the toolbar", host::TextKey::Return, true, false, "star!"},
        {"Return", host::TextKey::Return, false, false, "star!"},
    };
    for (const Case& c : cases)
    {
        Open("start");
        host::DeliverTextKey(host::TextKey::Backspace);
        host::DeliverTypedText("!");
        // The toolbar button and the key are two ways to the same end, so both must leave
        // identical state.
        if (c.useToolbar)
            keyboard->GetFieldToolbar().Trigger(c.key == host::TextKey::Escape ? host::BarButtonItem::Kind::Cancel
                                                                               : host::BarButtonItem::Kind::Done);
        else
            host::DeliverTextKey(c.key);
        // True after Cancel as well: it says that editing has ended, and IsCanceled tells how.
        EXPECT_TRUE(keyboard->IsDone()) << c.name;
        EXPECT_EQ(keyboard->IsCanceled(), c.canceled) << c.name;
        EXPECT_EQ(keyboard->GetText(), c.text) << c.name;
        EXPECT_EQ(host::TextInputView::GetFirstResponder(), nullptr) << c.name;
    }
}

TEST_F(Keyboard, BadTextsAreRefusedWithAReport)
{
    ReportCapture reports;
    // The refusal does not stop the keyboard from opening; it opens with an empty text.
    Open("\xC0\xAF");
    EXPECT_TRUE(reports.Contains("Keyboard: a text that is not UTF-8 was refused."));
    EXPECT_EQ(keyboard->GetText(), "");
    EXPECT_TRUE(keyboard->SetText("caf\xC3\xA9"));
    // The caret stands at the end, counted in characters: the text has five bytes but four
    // characters.
    EXPECT_EQ(keyboard->QuerySelection().location, 4);
    // One byte over the limit, the smallest size that is refused. The expected report spells out
    // 16385 and 16384, so it has to change along with the constant.
    EXPECT_FALSE(keyboard->SetText(std::string(host::kMaxTextInputBytes + 1, 'x')));
    EXPECT_TRUE(reports.Contains("Keyboard: a text of 16385 bytes was refused (at most 16384)."));
    EXPECT_FALSE(keyboard->SetText("\xFF"));
    EXPECT_EQ(keyboard->GetText(), "caf\xC3\xA9") << "unchanged";
}
