/*
 * Translates between key codes and key names in both directions. The names are composed during
 * compilation into a fixed table indexed by code, partly from number patterns and partly from a
 * list of single names. Code to name is a plain table read that works at any time; name to code
 * goes through a map built at run time from the same table, so the two directions cannot drift
 * apart.
 */
#include "Runtime/Player/Input/KeyCodes.h"

#include <map>
#include <string_view>

#include "Runtime/CoreServices/Containers/stl_allocator.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"

namespace
{
// --- the name table, built at compile time -------------------------------------------

constexpr int kLongestName = 24;  // "joystick 11 button 19" and its terminator fit

struct KeyNameTable
{
    // The zero fill matters twice: a code that gets no name reads as the empty string, and each
    // written name finds its terminator already in place.
    char names[KeyCode::Count][kLongestName] = {};
};

struct SingleName
{
    int32_t code;
    const char* name;
};

// Every code whose name is not made from a pattern below.
constexpr SingleName kSingleNames[] = {
    {8, "backspace"},      {9, "tab"},           {12, "clear"},        {13, "return"},      {19, "pause"},
    {27, "escape"},        {32, "space"},        {127, "delete"},      {266, "[.]"},        {267, "[/]"},
    {268, "[*]"},          {269, "[-]"},         {270, "[+]"},         {271, "enter"},      {272, "equals"},
    {273, "up"},           {274, "down"},        {275, "right"},       {276, "left"},       {277, "insert"},
    {278, "home"},         {279, "end"},         {280, "page up"},     {281, "page down"},  {300, "numlock"},
    {301, "caps lock"},    {302, "scroll lock"}, {303, "right shift"}, {304, "left shift"}, {305, "right ctrl"},
    {306, "left ctrl"},    {307, "right alt"},   {308, "left alt"},    {309, "right cmd"},  {310, "left cmd"},
    {311, "left super"},   {312, "right super"}, {313, "alt gr"},      {314, "compose"},    {315, "help"},
    {316, "print screen"}, {317, "sys req"},     {318, "break"},       {319, "menu"},       {320, "power"},
    {321, "euro"},         {322, "undo"},
};

// Codes named by the character whose ASCII code they are (37 has no name).
constexpr bool IsCharacterKey(int32_t code)
{
    // The capital letters, 65 to 90, are left out too: "a" is the name of 97, while "A" names no
    // key.
    return (code >= 33 && code <= 36) || (code >= 38 && code <= 64) || (code >= 91 && code <= 122);
}

// Appends at out[length] without a bounds check of its own and without writing a terminator.
struct NameWriter
{
    char* out;
    int length = 0;

    constexpr void Text(const char* text)
    {
        while (*text != '\0')
            out[length++] = *text++;
    }
    constexpr void Number(int value)
    {
        // Recursion puts the higher digits first: 19 writes '1' through Number(1), then '9'.
        if (value >= 10)
            Number(value / 10);
        out[length++] = char('0' + value % 10);
    }
};

// The name of a code that follows one of the numbered patterns.
constexpr void WritePatternName(int32_t code, NameWriter& writer)
{
    // 330 + 20 = 350, the first code that belongs to one particular joystick.
    const int32_t firstJoystickOwnButton = KeyCode::JoystickButton0 + KeyCode::JoystickButtonsPerJoystick;
    if (IsCharacterKey(code))
    {
        writer.out[writer.length++] = char(code);
    }
    else if (code >= 160 && code <= 255)
    {
        writer.Text("world ");
        writer.Number(code - 160);
    }
    else if (code >= 256 && code <= 265)
    {
        writer.Text("[");
        writer.Number(code - 256);
        writer.Text("]");
    }
    else if (code >= 282 && code <= 296)
    {
        writer.Text("f");
        // Function keys count from 1, so 282 gives "f1" and 296 gives "f15".
        writer.Number(code - 281);
    }
    else if (code >= KeyCode::Mouse0 && code < KeyCode::Mouse0 + KeyCode::MouseButtonCount)
    {
        writer.Text("mouse ");
        writer.Number(code - KeyCode::Mouse0);
    }
    else if (code >= KeyCode::JoystickButton0 && code < firstJoystickOwnButton)
    {
        writer.Text("joystick button ");
        writer.Number(code - KeyCode::JoystickButton0);
    }
    else if (code >= firstJoystickOwnButton)
    {
        // Counting from 330 makes joystick numbers start at 1: code 350 has offset 20, giving
        // joystick 1 button 0, and 569 has offset 239, giving 239 / 20 = 11 and 239 % 20 = 19.
        const int offset = code - KeyCode::JoystickButton0;
        writer.Text("joystick ");
        writer.Number(offset / KeyCode::JoystickButtonsPerJoystick);
        writer.Text(" button ");
        writer.Number(offset % KeyCode::JoystickButtonsPerJoystick);
    }
}

constexpr KeyNameTable BuildKeyNames()
{
    KeyNameTable table;
    for (int32_t code = 0; code < KeyCode::Count; ++code)
    {
        NameWriter writer{table.names[code]};
        WritePatternName(code, writer);
    }
    // These codes must stay apart from the pattern ranges: writing starts at the first character
    // again, so a shorter name would leave the tail of a longer one behind.
    for (const SingleName& single : kSingleNames)
    {
        NameWriter writer{table.names[single.code]};
        writer.Text(single.name);
    }
    return table;
}

// Constant evaluation rejects a write past a row's 24 characters, so an overlong name stops the
// build. A name may have at most 23 characters to keep its terminator.
constexpr KeyNameTable kKeyNames = BuildKeyNames();
static_assert(std::string_view(kKeyNames.names[569]) == "joystick 11 button 19");
static_assert(std::string_view(kKeyNames.names[37]).empty());

// --- the name-to-code map -----------------------------------------------------------------

using NameToCode = std::map<std::string_view, int32_t, std::less<>,
                            stl_allocator<std::pair<const std::string_view, int32_t>, kMemInput>>;
// The keys are views into kKeyNames, which lives as long as the program, so the map holds no text
// itself.
NameToCode* s_NameToCode = nullptr;
}  // namespace

const char* KeyToString(int32_t code)
{
    return IsKeyCode(code) ? kKeyNames.names[code] : "";
}

int32_t StringToKey(std::string_view name)
{
    // The empty name has to be turned away before the lookup, because the map does contain it,
    // with the last unnamed code, 299.
    if (name.empty() || s_NameToCode == nullptr)
        return KeyCode::None;
    auto found = s_NameToCode->find(name);
    return found != s_NameToCode->end() ? found->second : KeyCode::None;
}

int32_t StringToKey(const char* name)
{
    // Null is tested first because building a string_view from a null pointer is undefined.
    return name != nullptr ? StringToKey(std::string_view(name)) : KeyCode::None;
}

int32_t StringToKey(const core::string& name)
{
    return StringToKey(std::string_view(name.data(), name.size()));
}

void InitializeKeyNames()
{
    ASSERT_MAIN_THREAD();
    if (s_NameToCode != nullptr)
        return;
    s_NameToCode = OMBRA_NEW(NameToCode, kMemInput)();
    // Ascending codes: a later code takes over a name already entered, which
    // only happens to the empty name.
    for (int32_t code = 0; code < KeyCode::Count; ++code)
        (*s_NameToCode)[std::string_view(kKeyNames.names[code])] = code;
}

void CleanupKeyNames()
{
    ASSERT_MAIN_THREAD();
    OMBRA_DELETE(s_NameToCode, kMemInput);
    // Null makes lookups answer None again and lets InitializeKeyNames build a new map.
    s_NameToCode = nullptr;
}
