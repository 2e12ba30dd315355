#pragma once
// Keyboard events of the host: what the window's keyboard reports, in the
// host's own terms (no SDL types), for the application and, later, for the
// on-screen keyboard's text input.
//
// The window handles its own keys before anyone sees them: F11 and Alt+Enter
// toggle fullscreen; Escape and Ctrl+Q ask to quit the way the window's close
// button does. Every other key goes to the key observer, if one is set.
//
// Contract: main thread only; an observer is called from the run loop's
// input delivery.

#include <cstdint>
#include <functional>

namespace host
{

enum KeyModifier : uint32_t
{
    kKeyModifierShift = 1u << 0,
    kKeyModifierControl = 1u << 1,
    kKeyModifierAlt = 1u << 2,
    kKeyModifierSuper = 1u << 3,
};

// Key codes the host names; other keys carry their character (lower case
// for letters) or kKeyOther.
enum KeyCode : int32_t
{
    kKeyOther = 0,
    kKeyReturn = '\r',
    kKeyEscape = 27,
    kKeyBackspace = 8,
    kKeyTab = '\t',
    kKeyF11 = 0x10000 + 11,
    kKeyLeft = 0x20000,
    kKeyRight,
    kKeyUp,
    kKeyDown,
    kKeyLeftShift,
    kKeyRightShift,
};

struct KeyEvent
{
    int32_t key = kKeyOther;
    uint32_t modifiers = 0;
    bool down = true;
    bool repeat = false;
};

// What the window does with a key before the observer sees it.
enum class WindowKeyAction
{
    None,
    ToggleFullscreen,
    Quit,
};
// The rule above, in one place (the back ends and the tests read it).
WindowKeyAction WindowActionForKey(const KeyEvent& event);

using KeyObserver = std::function<void(const KeyEvent&)>;
// Sets the observer of the keys the window passes on (empty: none).
void SetKeyObserver(KeyObserver observer);
// Hands a key to the observer (the application loop's input delivery).
void DeliverKey(const KeyEvent& event);

}  // namespace host
