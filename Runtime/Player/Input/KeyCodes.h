#pragma once
// Key codes and their names.
//
// Codes 0-569; 0 means no key. Mouse button b (0-6) is 323 + b; joystick
// button m (0-19) of any joystick is 330 + m, of joystick n (1-11) it is
// 330 + 20 n + m. Every code has at most one name ("space", "left shift",
// "joystick 2 button 5", ...); many have none.
//
// Contract:
// - The name-to-code map exists between InitializeKeyNames and
//   CleanupKeyNames, which the InputManager class's start-up and shut-down
//   hooks call. Before (and after) it, StringToKey answers 0 for every name;
//   KeyToString needs no map.
// - Main thread only (the map is built and freed there).

#include <cstdint>
#include <string_view>

#include "Runtime/CoreServices/Strings/CoreString.h"

namespace KeyCode
{
enum : int32_t
{
    None = 0,
    Count = 570,
    Mouse0 = 323,
    MouseButtonCount = 7,
    JoystickButton0 = 330,
    JoystickButtonsPerJoystick = 20,
    JoystickCount = 11,
};
}  // namespace KeyCode

inline bool IsKeyCode(int32_t code)
{
    return code >= 0 && code < KeyCode::Count;
}

inline int32_t MouseButtonKey(int button)
{
    return KeyCode::Mouse0 + button;
}

// The name of a code; the empty name for codes without one and outside 0-569.
const char* KeyToString(int32_t code);
// Exact, case-sensitive lookup; the empty name, unknown names and any name
// while the map does not exist give 0.
int32_t StringToKey(std::string_view name);
int32_t StringToKey(const core::string& name);
int32_t StringToKey(const char* name);

void InitializeKeyNames();
void CleanupKeyNames();
