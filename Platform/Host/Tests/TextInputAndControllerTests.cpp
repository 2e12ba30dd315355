// Text input (the first responder, typed text, the keyboard notifications),
// game controllers, the controls, and the script commands that drive them
// headless.

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

#include "Platform/Host/Backend/SdlInput.h"
#include "Platform/Host/Controls.h"
#include "Platform/Host/Foundation/NotificationCenter.h"
#include "Platform/Host/GameController.h"
#include "Platform/Host/HeadlessScript.h"
#include "Platform/Host/Keyboard.h"
#include "Platform/Host/Screen.h"
#include "Platform/Host/Tests/HostTestSupport.h"
#include "Platform/Host/TextInput.h"
#include "Platform/System/SdlLibrary.h"

using namespace host;
using namespace host_test;

namespace
{
// Records what the delegate was asked and refuses changes holding "!".
class RecordingTextDelegate : public TextInputDelegate
{
public:
    // Stores the question as "location+length:replacement" before giving its verdict, so a refused
    // change is in the list too. Typing "!" with the caret at 4 stores "4+0:!" and returns false;
    // a deletion has an empty replacement, as in "2+2:".
    bool ShouldChange(TextInputView&, TextRange range, const std::string& replacement) override
    {
        changes.push_back(std::to_string(range.location) + "+" + std::to_string(range.length) + ":" + replacement);
        return replacement.find('!') == std::string::npos;
    }
    // Counts the Return key and agrees to it. A test that presses Return once expects the count to
    // be exactly 1.
    bool ShouldReturn(TextInputView&) override
    {
        ++returns;
        return true;
    }
    void DidPressEscape(TextInputView&) override { ++escapes; }

    // One entry for each question, in the order asked. Tests compare the whole list, so an extra
    // or a missing question fails them.
    std::vector<std::string> changes;
    int returns = 0;
    int escapes = 0;
};

// The keyboard notifications as "name y" lines.
class KeyboardNotifications
{
public:
    // Subscribes one observer for each of the four names. The callback holds `this`, so the object
    // must stay where it is until its destructor has removed the observers.
    KeyboardNotifications()
    {
        for (const char* name : {kKeyboardDidShowNotification, kKeyboardWillHideNotification,
                                 kKeyboardDidChangeFrameNotification, kTextFieldTextDidEndEditingNotification})
            m_Tokens.push_back(NotificationCenter::Default().AddObserver(name, nullptr, [this](const Notification& n) {
                // The end-editing notification is observed as well, although it tells of no
                // keyboard; the test expects "0 0" for it, a frame of zeros.
                const Rect frame = KeyboardFrameFromUserInfo(n.userInfo);
                // The casts to int keep the lines short: 264.0 becomes "264", where to_string of a
                // double would write "264.000000".
                lines.push_back(n.name + " " + std::to_string(int(frame.origin.y)) + " " +
                                std::to_string(int(frame.size.height)));
            }));
    }
    // Without this the default center, which outlives the test, would go on calling a callback
    // that writes into a destroyed object.
    ~KeyboardNotifications()
    {
        for (NotificationCenter::Token token : m_Tokens)
            NotificationCenter::Default().RemoveObserver(token);
    }
    // Lines in the order of posting, across all four names; that order is what the keyboard test
    // checks.
    std::vector<std::string> lines;

private:
    // One token for each observer, kept only to remove them again.
    std::vector<NotificationCenter::Token> m_Tokens;
};
}  // namespace

// Checks the validator on good and bad byte sequences, then the conversion to UTF-16 and back for
// the good ones.
TEST(HostTextInput, Utf8IsCheckedAndConvertedByCodePoints)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool valid;
        // The expected count of UTF-16 units, not of bytes or characters. It is read for valid
        // texts only; the 0 of the others is a filler.
        size_t units;
    };
    // The surrogate pair is U+1F600: less 0x10000 it is 0xF600, which splits into 0xD83D and
    // 0xDE00, two units. The bad rows would decode to something if the rules were not kept: C0 AF
    // to "/" in two bytes instead of one, ED A0 80 to U+D800, F4 90 80 80 to U+110000, one past
    // the last code point.
    const Case cases[] = {
        {"ASCII", "abc", true, 3},
        {"two-byte", "\xC3\xA9", true, 1},
        {"CJK", "\xE4\xB8\xAD\xE6\x96\x87", true, 2},
        {"outside the basic plane: a surrogate pair", "\xF0\x9F\x98\x80", true, 2},
        {"overlong slash", "\xC0\xAF", false, 0},
        {"a surrogate written as UTF-8", "\xED\xA0\x80", false, 0},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false, 0},
        {"cut short", "\xE4\xB8", false, 0},
        {"stray continuation byte", "a\x80", false, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.name;
        // Invalid texts are not converted here; the test says nothing of what the converters make
        // of them.
        if (c.valid)
        {
            EXPECT_EQ(Utf8ToUtf16(c.text).size(), c.units) << c.name;
            // The way back must give the same bytes, so a conversion that merely produced the
            // right number of units would still fail.
            EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(c.text)), c.text) << c.name;
        }
    }
}

// Follows the caret, counted in UTF-16 units, through typing, a refusal, a deletion and a
// replacement, and then tries the byte cap.
TEST(HostTextInput, TypingGoesThroughTheDelegateAndKeepsTheCaret)
{
    HostLogCapture log;
    RecordingTextDelegate delegate;
    auto field = View::Make<TextField>(Rect{{0, 0}, {100, 30}});
    field->SetDelegate(&delegate);
    // Text set by the program is not put to the delegate: the list of changes below starts with
    // the typing. The caret ends up behind the two units, which is why the first change is at 2.
    ASSERT_TRUE(field->SetText("h\xC3\xA9"));
    EXPECT_TRUE(field->InsertText("\xF0\x9F\x98\x80"));  // a pair of units
    // The caret was at 2 and the character takes two units, so it is now at 4, although only one
    // character was typed.
    EXPECT_EQ(field->GetSelection().location, 4);
    EXPECT_FALSE(field->InsertText("!")) << "the delegate refuses it";
    // The caret is at 4 and the delegate is asked for the range 2+2. Taking one unit only would
    // leave half a pair, which has no valid UTF-8 form.
    EXPECT_TRUE(field->DeleteBackward()) << "the pair goes whole";
    EXPECT_EQ(field->GetText(), "h\xC3\xA9");
    // Selects the first unit, so the next insertion replaces "h" instead of adding to it: the
    // delegate sees "0+1:H".
    field->SetSelection({0, 1});
    EXPECT_TRUE(field->InsertText("H"));
    EXPECT_EQ(field->GetText(), "H\xC3\xA9");
    // Four questions for four edits, the refused one included. The ranges are in units: "é" counts
    // as 1 although it takes two bytes.
    EXPECT_EQ(delegate.changes, (std::vector<std::string>{"2+0:\xF0\x9F\x98\x80", "4+0:!", "2+2:", "0+1:H"}));

    // The keys are handed to the field directly; it need not be the first responder for the
    // delegate to hear of them.
    field->PressKey(TextKey::Return);
    field->PressKey(TextKey::Escape);
    EXPECT_EQ(delegate.returns, 1);
    EXPECT_EQ(delegate.escapes, 1);

    // Bad texts leave the field as it was.
    EXPECT_FALSE(field->SetText("\xC0\xAF"));
    // Tries the cap from both sides: one byte more is refused and exactly the cap, on the next
    // line, is accepted.
    EXPECT_FALSE(field->SetText(std::string(kMaxTextInputBytes + 1, 'a')));
    EXPECT_TRUE(field->SetText(std::string(kMaxTextInputBytes, 'a')));
    // The field is full now, so even a single byte is refused. The delegate would have allowed
    // "b"; the cap is a rule of the field itself.
    EXPECT_FALSE(field->InsertText("b")) << "one byte over the cap";
    EXPECT_TRUE(log.Contains("the change was refused"));
    // A refused insertion leaves the old text whole; it is neither cut nor replaced.
    EXPECT_EQ(field->GetText().size(), kMaxTextInputBytes);
}

// Moves the focus from nothing to a field, on to a text view and back to nothing, and compares the
// complete sequence of notifications at the end.
TEST(HostTextInput, TheFirstResponderShowsAndHidesTheKeyboardBand)
{
    // The main screen is shared with the other tests in the process, so its size and scale are
    // kept here and put back in the last line.
    const Size previous = Screen::Main()->GetBounds().size;
    const double previousScale = Screen::Main()->GetScale();
    // Fixes the numbers below: the keyboard band is 216 high, so on a screen of 480 its top is at
    // 480 - 216 = 264 when shown and at 480, just below the edge, when gone.
    Screen::Main()->SetSize({320, 480}, 1.0);
    // Made before the first input takes the focus; otherwise the first "change" and "show" would
    // be missed.
    KeyboardNotifications notifications;
    auto field = View::Make<TextField>(Rect{{0, 0}, {100, 30}});
    auto view = View::Make<TextView>(Rect{{0, 0}, {100, 30}});
    ASSERT_TRUE(field->BecomeFirstResponder());
    EXPECT_EQ(TextInputView::GetFirstResponder(), field.get());
    // The text goes to whichever input is the first responder, with no view named: "ab" less one
    // character leaves "a".
    DeliverTypedText("ab");
    DeliverTextKey(TextKey::Backspace);
    EXPECT_EQ(field->GetText(), "a");
    // Another input takes over: the field's editing ends first.
    ASSERT_TRUE(view->BecomeFirstResponder());
    EXPECT_FALSE(field->IsFirstResponder());
    ASSERT_TRUE(view->ResignFirstResponder());
    EXPECT_EQ(TextInputView::GetFirstResponder(), nullptr);
    // With no first responder the text has nowhere to go. It must not reach the view that had the
    // focus last, nor wait for the next one.
    DeliverTypedText("dropped");
    EXPECT_EQ(view->GetText(), "");
    const std::string show = std::string(kKeyboardDidShowNotification) + " 264 216";
    const std::string change = std::string(kKeyboardDidChangeFrameNotification) + " 264 216";
    const std::string hide = std::string(kKeyboardWillHideNotification) + " 264 216";
    const std::string gone = std::string(kKeyboardDidChangeFrameNotification) + " 480 216";
    const std::string ended = std::string(kTextFieldTextDidEndEditingNotification) + " 0 0";
    // In three parts: the field takes the focus (change, show); the view takes over (hide, gone
    // and ended for the field, then change, show); the view resigns (hide, gone). The text view's
    // end brings no "ended" line.
    EXPECT_EQ(notifications.lines,
              (std::vector<std::string>{change, show, hide, gone, ended, change, show, hide, gone}));
    Screen::Main()->SetSize(previous, previousScale);
}

TEST(HostGameController, ConnectsOnceClampsValuesAndRunsThePauseHandler)
{
    // The list of controllers belongs to the process, so the test clears it before it relies on
    // the order and on free ids.
    GameController::DisconnectAll();
    auto first = GameController::Connect(7, "pad");
    ASSERT_NE(first, nullptr);
    // An id in use is refused with null, and the controller that holds it stays connected.
    EXPECT_EQ(GameController::Connect(7, "again"), nullptr);
    auto second = GameController::Connect(3, "pad 2");
    // The order is that of connecting, not of the ids: 7 came before 3 and stays in front.
    EXPECT_EQ(GameController::Controllers().front(), first) << "oldest first";
    // Values outside the range are brought to its nearest end: 3.0 is read back as 1.0.
    first->SetAxis(ControllerAxis::LeftY, 3.0f);
    first->SetButtonValue(ControllerButton::LeftTrigger, -1.0f);
    // A NaN compares false with both ends, so limiting the range alone would let it through. It
    // has to be handled by itself and reads back as 0.
    first->SetAxis(ControllerAxis::RightX, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(first->GetAxis(ControllerAxis::LeftY), 1.0f);
    EXPECT_FALSE(first->IsButtonPressed(ControllerButton::LeftTrigger));
    EXPECT_EQ(first->GetAxis(ControllerAxis::RightX), 0.0f);
    int pauses = 0;
    // The handler removes the very controller that is calling it. PressPause must get through
    // this, and `first` keeps the object alive meanwhile.
    first->SetPauseHandler([&](GameController& c) {
        ++pauses;
        GameController::Disconnect(c.GetId());
    });
    first->PressPause();
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(GameController::Find(7), nullptr);
    // A second disconnect of the same id finds nothing and says so.
    EXPECT_FALSE(GameController::Disconnect(7));
    // The second controller is still connected here; later tests should not find it.
    GameController::DisconnectAll();
}

// Checks each control through what its owner can see: the actions that run, the parent of a custom
// view and the plain text of a page.
TEST(HostControls, ToolbarButtonAndWebViewDoWhatTheirOwnersAsk)
{
    int done = 0, cancelled = 0, pressed = 0;
    auto toolbar = View::Make<Toolbar>(Rect{{0, 0}, {320, 40}});
    auto inner = View::Make<View>(Rect{{0, 0}, {50, 30}});
    // Each item has a kind, a view and an action. The custom item brings a view and no action, the
    // other two the reverse.
    toolbar->SetItems({{BarButtonItem::Kind::CustomView, inner, nullptr},
                       {BarButtonItem::Kind::Done, nullptr, [&] { ++done; }},
                       {BarButtonItem::Kind::Cancel, nullptr, [&] { ++cancelled; }}});
    EXPECT_EQ(inner->GetSuperview(), toolbar.get());
    // The item is found by its kind and only its own action runs, so `done` stays 0.
    EXPECT_TRUE(toolbar->Trigger(BarButtonItem::Kind::Cancel));
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(done, 0);

    Button button(Rect{{0, 0}, {10, 10}});
    button.SetAction([&] { ++pressed; });
    button.SendAction();
    EXPECT_EQ(pressed, 1);

    WebView web(Rect{{0, 0}, {10, 10}});
    web.LoadHTMLString("<html><b>A &amp; B</b><br>&lt;script&gt;</html>");
    // The tags must go before the entities are decoded. In the other order "&lt;script&gt;" would
    // become a tag and vanish; here it stays as the text "<script>", and the <br> becomes the line
    // break.
    EXPECT_EQ(web.GetPageText(), "A & B\n<script>");
}

// Parses one script that uses each of the newer commands and checks the events by their index,
// which follows the script's lines.
TEST(HostHeadlessScript, ParsesTextKeysAndControllers)
{
    std::vector<ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(ParseHeadlessScript("1 text \"h\\u00e9 # not a comment\"  # a comment\n"
                                    "2 key backspace\n"
                                    "3 controller-connect 2\n"
                                    "3 controller-press 2 dpleft down\n"
                                    "4 controller-move 2 lefty -0.5\n"
                                    "5 controller-pause 2\n"
                                    "6 controller-disconnect 2\n"
                                    "7 controller-connect 2\n"
                                    "8 press 3 down\n"
                                    "9 press space up\n",
                                    events, error))
        << error;
    // Ten lines give ten events. Controller 2 is connected again after its disconnect, so the
    // parser has to follow who is connected and not just which ids were used.
    ASSERT_EQ(events.size(), 10u);
    EXPECT_EQ(events[0].kind, ScriptEvent::Kind::Text);
    EXPECT_EQ(events[0].text, "h\xC3\xA9 # not a comment");
    EXPECT_EQ(events[1].textKey, TextKey::Backspace);
    EXPECT_EQ(events[3].button, ControllerButton::DpadLeft);
    EXPECT_TRUE(events[3].pressed);
    EXPECT_EQ(events[4].axis, ControllerAxis::LeftY);
    // -0.5 has an exact binary form, so comparing for equality is sound here.
    EXPECT_EQ(events[4].value, -0.5);
    EXPECT_EQ(events[5].kind, ScriptEvent::Kind::ControllerPause);
    EXPECT_EQ(events[6].controller, 2);
    EXPECT_EQ(events[8].kind, ScriptEvent::Kind::KeyboardKey);
    // A key is held as its character code: "3" is '3' and not the number 3, and the word "space"
    // becomes ' '.
    EXPECT_EQ(events[8].key, '3');
    EXPECT_TRUE(events[8].pressed);
    EXPECT_EQ(events[9].key, ' ');
    EXPECT_FALSE(events[9].pressed);
}

// Each script has exactly one bad line, and the message must name that line and the reason word
// for word.
TEST(HostHeadlessScript, RejectsMalformedTextAndControllerLines)
{
    struct Case
    {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"1 text hello", "line 1: text needs the typed text as a JSON text"},
        {"1 text {\"a\": 1}", "line 1: text needs the typed text as a JSON text"},
        {"1 text \"\xC0\xAF\"", "line 1: the typed text is not UTF-8"},
        {"1 text \"" + std::string(kMaxTextInputBytes + 1, 'a') + "\"",
         "line 1: the typed text is longer than 16384 bytes"},
        {"1 key enter", "line 1: key needs: return, escape or backspace"},
        {"1 key", "line 1: key needs: return, escape or backspace"},
        {"1 key 3", "line 1: key needs: return, escape or backspace"},
        {"1 press 3", "line 1: press needs: <key> down|up"},
        {"1 press 12 down", "line 1: unknown key '12' (0-9, space)"},
        {"1 press a down", "line 1: unknown key 'a' (0-9, space)"},
        {"1 press return down", "line 1: unknown key 'return' (0-9, space)"},
        {"1 press 3 held", "line 1: a key goes down or up"},
        {"1 controller-connect", "line 1: controller-connect needs: <controller>"},
        {"1 controller-connect 16", "line 1: the controller must be a whole number from 0 to 15"},
        {"1 controller-jump 0", "line 1: unknown command 'controller-jump'"},
        {"1 controller-pause 0", "line 1: controller 0 is not connected"},
        {"1 controller-connect 0\n2 controller-connect 0", "line 2: controller 0 is connected already"},
        {"1 controller-connect 0\n2 controller-press 0 start down", "line 2: unknown controller button 'start'"},
        {"1 controller-connect 0\n2 controller-press 0 a pressed", "line 2: a controller button goes down or up"},
        {"1 controller-connect 0\n2 controller-press 0 a",
         "line 2: controller-press needs: <controller> <button> down|up"},
        {"1 controller-connect 0\n2 controller-move 0 leftz 0",
         "line 2: unknown controller axis 'leftz' (leftx, lefty, rightx, righty)"},
        {"1 controller-connect 0\n2 controller-move 0 leftx 1.5", "line 2: an axis value is a number from -1 to 1"},
        {"1 controller-connect 0\n2 controller-disconnect 0\n3 controller-move 0 leftx 0",
         "line 3: controller 0 is not connected"},
    };
    for (const Case& c : cases)
    {
        // Fresh for each case, so a message left by the case before cannot pass for this one's.
        std::vector<ScriptEvent> events;
        std::string error;
        // Only the start of the script is printed, since one case is longer than 16384 bytes.
        EXPECT_FALSE(ParseHeadlessScript(c.text, events, error)) << c.text.substr(0, 60);
        EXPECT_EQ(error, c.error) << c.text.substr(0, 60);
    }
}

// Runs a script from launch to quit and watches it from three sides: the text delegate, the key
// observer and the controllers' state at each resign.
TEST(HostHeadlessScript, ARunTypesIntoTheFirstResponderAndDrivesControllers)
{
    RecordingDelegate delegate;
    RecordingTextDelegate textDelegate;
    // Made during the launch but declared out here, so that the field outlives the run and its
    // text can be read afterwards.
    std::shared_ptr<TextField> field;
    std::vector<std::string> seen;
    // The field must have the focus before step 2, or the typed text would be dropped.
    delegate.onLaunch = [&] {
        field = View::Make<TextField>(Rect{{0, 0}, {100, 30}});
        field->SetDelegate(&textDelegate);
        field->BecomeFirstResponder();
    };
    // The script's "resign" serves as a probe: it posts this notification, and the callback notes
    // the controllers at that moment. The script does so at step 4, with a controller connected,
    // and at step 7, after its disconnect.
    const auto token = NotificationCenter::Default().AddObserver(
        kApplicationWillResignActiveNotification, nullptr, [&](const Notification&) {
            const auto& controllers = GameController::Controllers();
            seen.push_back(std::to_string(controllers.size()));
            // At step 7 the list is empty, and element 0 must not be touched.
            if (!controllers.empty())
                seen.push_back(std::to_string(controllers[0]->IsButtonPressed(ControllerButton::A)) + " " +
                               std::to_string(controllers[0]->GetAxis(ControllerAxis::LeftX)));
        });
    // The keyboard's keys go to the key observer, as the window passes them on.
    std::vector<std::string> keys;
    // The observer writes into the local `keys`, so it has to be taken off again before the test
    // ends.
    SetKeyObserver([&keys](const KeyEvent& event) {
        keys.push_back(std::string(1, char(event.key)) + (event.down ? " down" : " up"));
    });
    // "ok!" is refused as a whole, "fine" is taken and the backspace leaves "fin". The button and
    // the axis are set at step 3, before the probe at step 4.
    const int status = RunHeadless(delegate, {},
                                   "2 text \"ok!\"\n2 text \"fine\"\n2 key backspace\n3 key return\n"
                                   "3 controller-connect 1\n3 controller-press 1 a down\n"
                                   "3 controller-move 1 leftx 0.25\n4 resign\n5 activate\n"
                                   "5 press 3 down\n6 press 3 up\n6 press space down\n"
                                   "6 controller-disconnect 1\n7 resign\n8 quit\n");
    SetKeyObserver(nullptr);
    NotificationCenter::Default().RemoveObserver(token);
    // The last entry has two spaces: the first is the key itself, the second the one before
    // "down".
    EXPECT_EQ(keys, (std::vector<std::string>{"3 down", "3 up", "  down"}));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(field->GetText(), "fin") << "the text with '!' was refused";
    EXPECT_EQ(textDelegate.returns, 1);
    // Two entries from the first probe, one from the second. to_string writes the bool as "1" and
    // the axis with six decimals.
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "1 0.250000", "0"}));
    // The focus is shared by the whole process and would otherwise stay on this field.
    field->ResignFirstResponder();
}

// SDL's events as the SDL back end turns them into text and controller
// input; SDL's library is loaded, no window is needed.
TEST(HostSdlInput, SdlEventsBecomeTypedTextAndControllerState)
{
    std::string error;
    const SdlLibrary* sdl = LoadSdlLibrary(error);
    // A machine without SDL skips the test instead of failing it; nothing has been started yet
    // that would need undoing.
    if (sdl == nullptr)
        GTEST_SKIP() << "SDL is not installed here: " << error;
    GameController::DisconnectAll();
    // Paired with StopSdlInput at the end of the test; the events between them go to
    // HandleSdlInputEvent by hand, without SDL's queue.
    StartSdlInput(*sdl);
    RecordingTextDelegate delegate;
    auto field = View::Make<TextField>(Rect{{0, 0}, {100, 30}});
    field->SetDelegate(&delegate);

    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // The event's text is a fixed array, so the copy is bounded by its size and always ends with a
    // zero.
    std::snprintf(event.text.text, sizeof(event.text.text), "%s", "ignored");
    // The event counts as handled although no input has the focus. Its text is lost: "ignored"
    // does not show up in the field later.
    EXPECT_TRUE(HandleSdlInputEvent(event)) << "text events are always the text input's";
    // What the SDL back end does when a text view becomes the first responder.
    field->BecomeFirstResponder();
    // Called by hand, as no back end is running here to react to the new first responder.
    SetSdlTextInput(true);
    std::snprintf(event.text.text, sizeof(event.text.text), "%s", "r\xC3\xA9");
    HandleSdlInputEvent(event);
    // SDL_Event is a union, so the typed text still lies over the fields of a key event. Clearing
    // it keeps those bytes out of the key press.
    event = SDL_Event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = SDLK_BACKSPACE;
    EXPECT_TRUE(HandleSdlInputEvent(event));
    event.key.keysym.sym = SDLK_ESCAPE;
    EXPECT_TRUE(HandleSdlInputEvent(event));
    // The result tells the caller whether the event was used up. A key that means nothing to text
    // input must come back as false.
    event.key.keysym.sym = SDLK_F11;
    EXPECT_FALSE(HandleSdlInputEvent(event)) << "other keys stay the window's";
    // The backspace took "é" as one character, though it was two bytes.
    EXPECT_EQ(field->GetText(), "r");
    EXPECT_EQ(delegate.escapes, 1);
    field->ResignFirstResponder();
    SetSdlTextInput(false);
    // The event is still a key press from above; only the key is set again. The same Escape that
    // was handled before is now passed on.
    event.key.keysym.sym = SDLK_ESCAPE;
    EXPECT_FALSE(HandleSdlInputEvent(event)) << "without a text view Escape is the window's";

    // A controller SDL knows by instance id 42.
    auto controller = GameController::Connect(42, "pad");
    // Counts the calls for a press and a release of Start together.
    int pauses = 0;
    controller->SetPauseHandler([&](GameController&) { ++pauses; });
    // Builds a button event for controller 42. The parameter `which` is the button; the event's
    // own field of that name is the controller's id.
    const auto button = [](Uint8 which, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.which = 42;
        e.cbutton.button = which;
        e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
        return e;
    };
    // The same for an axis. SDL gives its position as a signed 16-bit number from -32768 to 32767.
    const auto axis = [](Uint8 which, Sint16 value) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.which = 42;
        e.caxis.axis = which;
        e.caxis.value = value;
        return e;
    };
    HandleSdlInputEvent(button(SDL_CONTROLLER_BUTTON_A, true));
    HandleSdlInputEvent(button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true));
    HandleSdlInputEvent(button(SDL_CONTROLLER_BUTTON_START, true));
    HandleSdlInputEvent(button(SDL_CONTROLLER_BUTTON_START, false));
    // The lowest value, stick fully up, must arrive as +1: the sign is turned round, and the
    // range, uneven by one, must not lead past 1.
    HandleSdlInputEvent(axis(SDL_CONTROLLER_AXIS_LEFTY, -32768));
    // Half way: 16384 / 32767 is about 0.50002, which is why the check below allows a small
    // difference.
    HandleSdlInputEvent(axis(SDL_CONTROLLER_AXIS_RIGHTX, 16384));
    // SDL reports a trigger as an axis, while here it is read back as the value of a button. The
    // highest position must be exactly 1.
    HandleSdlInputEvent(axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767));
    EXPECT_TRUE(controller->IsButtonPressed(ControllerButton::A));
    EXPECT_TRUE(controller->IsButtonPressed(ControllerButton::DpadLeft));
    EXPECT_EQ(pauses, 1) << "Start pauses once per press";
    EXPECT_EQ(controller->GetAxis(ControllerAxis::LeftY), 1.0f) << "SDL's y grows downwards";
    EXPECT_NEAR(controller->GetAxis(ControllerAxis::RightX), 0.5f, 1e-4f);
    EXPECT_EQ(controller->GetButtonValue(ControllerButton::RightTrigger), 1.0f);
    HandleSdlInputEvent(button(SDL_CONTROLLER_BUTTON_A, false));
    EXPECT_FALSE(controller->IsButtonPressed(ControllerButton::A));

    // SDL names a removed controller by its instance id, the same 42 as in the events above. The
    // local pointer still holds the object, but the list must be empty.
    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    removed.cdevice.which = 42;
    EXPECT_TRUE(HandleSdlInputEvent(removed));
    EXPECT_TRUE(GameController::Controllers().empty());
    StopSdlInput();
}
