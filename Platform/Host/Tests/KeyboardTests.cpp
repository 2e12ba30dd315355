// The window's own keys: which key toggles fullscreen, which quits, and that
// every other key reaches the key observer.

#include <gtest/gtest.h>

#include <vector>

#include "Platform/Host/Keyboard.h"

using namespace host;

// Each row passes one key event to WindowActionForKey and names the action expected. None means
// that the window makes no use of the key.
TEST(HostKeyboard, TheWindowKeepsFullscreenAndQuitKeys)
{
    struct Case
    {
        const char* name;
        // The braces below fill in the key, its modifiers, whether it is pressed and whether it is
        // an auto-repeat, in that order.
        KeyEvent event;
        WindowKeyAction action;
    };
    // Extra modifiers are not treated alike: Shift added to Ctrl+Q still quits, but Control added
    // to Escape or F11 cancels their action. The key stays a lower-case q while Shift is held.
    const Case cases[] = {
        {"F11", {kKeyF11, 0, true, false}, WindowKeyAction::ToggleFullscreen},
        {"Alt+Enter", {kKeyReturn, kKeyModifierAlt, true, false}, WindowKeyAction::ToggleFullscreen},
        {"Enter alone", {kKeyReturn, 0, true, false}, WindowKeyAction::None},
        {"Escape", {kKeyEscape, 0, true, false}, WindowKeyAction::Quit},
        {"Ctrl+Q", {'q', kKeyModifierControl, true, false}, WindowKeyAction::Quit},
        {"Ctrl+Shift+Q", {'q', kKeyModifierControl | kKeyModifierShift, true, false}, WindowKeyAction::Quit},
        {"Q alone", {'q', 0, true, false}, WindowKeyAction::None},
        {"Ctrl+Escape", {kKeyEscape, kKeyModifierControl, true, false}, WindowKeyAction::None},
        {"Ctrl+F11", {kKeyF11, kKeyModifierControl, true, false}, WindowKeyAction::None},
        // Only the press acts, once: releases and auto-repeats do nothing.
        {"F11 released", {kKeyF11, 0, false, false}, WindowKeyAction::None},
        {"F11 repeated", {kKeyF11, 0, true, true}, WindowKeyAction::None},
        {"Escape released", {kKeyEscape, 0, false, false}, WindowKeyAction::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowActionForKey(c.event), c.action) << c.name;
}

TEST(HostKeyboard, OtherKeysReachTheObserver)
{
    std::vector<int32_t> seen;
    // The observer holds a reference to the local list, so it must be removed before this test
    // returns.
    SetKeyObserver([&seen](const KeyEvent& event) { seen.push_back(event.key); });
    DeliverKey({'a', 0, true, false});
    DeliverKey({kKeyLeft, 0, true, false});
    SetKeyObserver(nullptr);
    // With no observer set, a delivered key is dropped, so b must not show up in the list.
    DeliverKey({'b', 0, true, false});
    EXPECT_EQ(seen, (std::vector<int32_t>{'a', kKeyLeft}));
}
