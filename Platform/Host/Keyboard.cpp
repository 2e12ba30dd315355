/*
 * Picks out the key presses the window keeps for itself and passes keys to one process-wide
 * observer; DeliverKey does not filter, so a caller must ask WindowActionForKey first.
 */
#include "Platform/Host/Keyboard.h"

namespace host
{
namespace
{
KeyObserver s_KeyObserver;
}

WindowKeyAction WindowActionForKey(const KeyEvent& event)
{
    if (!event.down || event.repeat)
        return WindowKeyAction::None;
    // Shift is masked out: Shift+F11 still toggles, while Ctrl+F11 leaves a bit set and gives
    // None.
    const uint32_t others = event.modifiers & ~(kKeyModifierShift);
    if (event.key == kKeyF11 && others == 0)
        return WindowKeyAction::ToggleFullscreen;
    if (event.key == kKeyReturn && (event.modifiers & kKeyModifierAlt) != 0)
        return WindowKeyAction::ToggleFullscreen;
    if (event.key == kKeyEscape && others == 0)
        return WindowKeyAction::Quit;
    if (event.key == 'q' && (event.modifiers & kKeyModifierControl) != 0)
        return WindowKeyAction::Quit;
    return WindowKeyAction::None;
}

void SetKeyObserver(KeyObserver observer)
{
    s_KeyObserver = std::move(observer);
}

void DeliverKey(const KeyEvent& event)
{
    if (s_KeyObserver)
        s_KeyObserver(event);
}

}  // namespace host
