#pragma once
// InputAxis: a named virtual control that the input manager recomputes every
// playing frame from keys and buttons, mouse movement or a joystick axis.
//
// - Keys (type 0): the value moves towards +1 or -1 at `sensitivity` per
//   second while its keys are down and falls back to 0 at `gravity` per
//   second; `snap` drops it to 0 when the opposite direction is pressed.
// - Mouse movement (type 1): the frame's movement along `axis` times
//   `sensitivity`.
// - Joystick axis (type 2): column `axis` of joystick row `joyNum` times
//   `sensitivity`, limited to -1..1, with the dead zone `dead` cut out and
//   the rest rescaled to reach 1.
// - `invert` negates value and raw value. Any other type leaves the value.
//
// Several axes may share a name (a keyboard and a joystick "Horizontal").
// Stored form, version 3 (see Transfer): key codes are stored as key names;
// the value and raw value are not stored. Main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Containers/stl_allocator.h"
#include "Runtime/CoreServices/Serialize/SerializeTraits.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/Player/Input/KeyCodes.h"

class InputManager;

namespace InputAxisType
{
enum : int32_t
{
    KeyOrButton = 0,
    MouseMovement = 1,
    JoystickAxis = 2,
};
}  // namespace InputAxisType

class InputAxis
{
public:
    DECLARE_SERIALIZE(InputAxis)

    InputAxis() = default;
    explicit InputAxis(const char* name) : m_Name(name) {}

    // One frame: `deltaTime` is the active clock's delta of the time manager.
    void Update(const InputManager& input, float deltaTime);

    float GetValue() const { return value; }
    float GetRawValue() const { return rawValue; }
    // The current value only (the raw value stays).
    void ResetValue() { value = 0.0f; }

    core::string m_Name;
    core::string descriptiveName;
    core::string descriptiveNegativeName;
    int32_t positiveButton = KeyCode::None;
    int32_t negativeButton = KeyCode::None;
    int32_t altPositiveButton = KeyCode::None;
    int32_t altNegativeButton = KeyCode::None;
    int32_t joyNum = 0;  // 0: all joysticks merged; 1-11: one joystick
    int32_t type = InputAxisType::KeyOrButton;
    float value = 0.0f;
    float rawValue = 0.0f;
    // Mouse: 0 x, 1 y, 3 the third component, 2 and any other the fourth.
    // Joystick: the column of the joystick table (0-27).
    int32_t axis = 0;
    float gravity = 0.0f;
    float dead = 0.001f;
    float sensitivity = 0.1f;
    bool snap = false;
    bool invert = false;

private:
    void UpdateKeys(const InputManager& input, float deltaTime);
    void UpdateMouseMovement(const InputManager& input);
    void UpdateJoystickAxis(const InputManager& input);

    template <class TransferFunction>
    static void TransferKeyName(TransferFunction& transfer, int32_t& code, const char* name);
};

using InputAxisList = std::vector<InputAxis, stl_allocator<InputAxis, kMemInput>>;

// The 18 default axes, in order. Rows 15-17 ("Submit", "Submit", "Cancel")
// are also what stored data of input manager version 1 lacks.
void BuildDefaultInputAxes(InputAxisList& axes);
void AppendSubmitAndCancelAxes(InputAxisList& axes);

template <class TransferFunction>
void InputAxis::TransferKeyName(TransferFunction& transfer, int32_t& code, const char* name)
{
    core::string keyName(KeyToString(code));
    transfer.Transfer(keyName, name);
    // A name outside the key table (a typo, "Space") reads as no key.
    if (transfer.IsReading() && WasFieldStored(transfer))
        code = StringToKey(keyName);
}

template <class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    TRANSFER(m_Name);
    TRANSFER(descriptiveName);
    TRANSFER(descriptiveNegativeName);
    TransferKeyName(transfer, negativeButton, "negativeButton");
    TransferKeyName(transfer, positiveButton, "positiveButton");
    TransferKeyName(transfer, altNegativeButton, "altNegativeButton");
    TransferKeyName(transfer, altPositiveButton, "altPositiveButton");
    TRANSFER(gravity);
    TRANSFER(dead);
    TRANSFER(sensitivity);
    TRANSFER(snap);
    TRANSFER(invert);
    transfer.Align();
    TRANSFER(type);
    TRANSFER(axis);
    TRANSFER(joyNum);
}
