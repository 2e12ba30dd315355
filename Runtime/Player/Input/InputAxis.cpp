/*
 * Builds the default input axes from a constant table and advances an axis by one frame. Table
 * rows become axes by translating their key names, so the key-name map must be filled first.
 * Update picks a handler by axis type: keys move the value gradually over time, while mouse and
 * joystick axes compute it afresh from the current input. Each handler sets both the smoothed
 * value and rawValue, and Update applies inversion around them.
 */
#include "Runtime/Player/Input/InputAxis.h"

#include <algorithm>

#include "Runtime/Player/Input/InputManager.h"

namespace
{
// Plain constant data that mirrors the axis fields, with keys as text because they can only be
// translated at run time.
struct DefaultAxisRow
{
    const char* name;
    int32_t type;
    const char* positiveButton;
    const char* negativeButton;
    const char* altPositiveButton;
    const char* altNegativeButton;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;
    int32_t axis;
    int32_t joyNum;
};

// The default axes; "" is no key. Rows from kFirstSubmitAxis on are the group
// that stored data of input manager version 1 lacks.
constexpr DefaultAxisRow kDefaultAxes[] = {
    {"Horizontal", 0, "right", "left", "d", "a", 3, 0.001f, 3, true, false, 0, 0},
    {"Vertical", 0, "up", "down", "w", "s", 3, 0.001f, 3, true, false, 0, 0},
    {"Fire1", 0, "left ctrl", "", "mouse 0", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Fire2", 0, "left alt", "", "mouse 1", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Fire3", 0, "left shift", "", "mouse 2", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Jump", 0, "space", "", "", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Mouse X", 1, "", "", "", "", 0, 0, 0.1f, false, false, 0, 0},
    {"Mouse Y", 1, "", "", "", "", 0, 0, 0.1f, false, false, 1, 0},
    {"Mouse ScrollWheel", 1, "", "", "", "", 0, 0, 0.1f, false, false, 2, 0},
    {"Horizontal", 2, "", "", "", "", 0, 0.19f, 1, false, false, 0, 0},
    {"Vertical", 2, "", "", "", "", 0, 0.19f, 1, false, true, 1, 0},
    {"Fire1", 0, "joystick button 0", "", "", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Fire2", 0, "joystick button 1", "", "", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Fire3", 0, "joystick button 2", "", "", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Jump", 0, "joystick button 3", "", "", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Submit", 0, "return", "", "joystick button 0", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Submit", 0, "enter", "", "space", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Cancel", 0, "escape", "", "joystick button 1", "", 1000, 0.001f, 1000, false, false, 0, 0},
};
// Index of the first "Submit" row. It has to follow when rows are inserted or removed before that
// one, since the assert on the total count does not check this position.
constexpr size_t kFirstSubmitAxis = 15;
constexpr size_t kDefaultAxisCount = sizeof(kDefaultAxes) / sizeof(kDefaultAxes[0]);
static_assert(kDefaultAxisCount == 18);

InputAxis MakeDefaultAxis(const DefaultAxisRow& row)
{
    InputAxis axis(row.name);
    axis.type = row.type;
    axis.positiveButton = StringToKey(row.positiveButton);
    axis.negativeButton = StringToKey(row.negativeButton);
    axis.altPositiveButton = StringToKey(row.altPositiveButton);
    axis.altNegativeButton = StringToKey(row.altNegativeButton);
    axis.gravity = row.gravity;
    axis.dead = row.dead;
    axis.sensitivity = row.sensitivity;
    axis.snap = row.snap;
    axis.invert = row.invert;
    axis.axis = row.axis;
    axis.joyNum = row.joyNum;
    return axis;
}

// Appends rows first up to but not including end, and keeps what the list already holds.
void AppendDefaultAxes(InputAxisList& axes, size_t first, size_t end)
{
    // "space" serves as a probe: if even this name gives None, the map is not filled and the
    // default axes would be built without their keys.
    AssertMsg(StringToKey("space") != KeyCode::None,
              "The default input axes need the key-name map: run the InputManager class start-up first.");
    for (size_t row = first; row < end; ++row)
        axes.push_back(MakeDefaultAxis(kDefaultAxes[row]));
}
}  // namespace

void BuildDefaultInputAxes(InputAxisList& axes)
{
    AppendDefaultAxes(axes, 0, kDefaultAxisCount);
}

// Adds rows 15 to 17 only, without looking for axes of the same name in the list.
void AppendSubmitAndCancelAxes(InputAxisList& axes)
{
    AppendDefaultAxes(axes, kFirstSubmitAxis, kDefaultAxisCount);
}

// --- per frame ------------------------------------------------------------------------------

void InputAxis::Update(const InputManager& input, float deltaTime)
{
    // Between frames an inverted axis keeps its value negated.
    if (invert)
        value = -value;
    switch (type)
    {
    case InputAxisType::KeyOrButton: UpdateKeys(input, deltaTime); break;
    case InputAxisType::MouseMovement: UpdateMouseMovement(input); break;
    case InputAxisType::JoystickAxis: UpdateJoystickAxis(input); break;
    default: break;
    }
    // Only value is negated on entry as well, because the key handler continues from it; each
    // handler writes rawValue anew. An inverted axis stored as -0.5 enters as 0.5, may grow to
    // 0.56 and is stored as -0.56.
    if (invert)
    {
        value = -value;
        rawValue = -rawValue;
    }
}

void InputAxis::UpdateKeys(const InputManager& input, float deltaTime)
{
    const bool positive = input.GetKey(positiveButton) || input.GetKey(altPositiveButton);
    const bool negative = input.GetKey(negativeButton) || input.GetKey(altNegativeButton);
    rawValue = 0.0f;
    // Opposite keys held together cancel out in rawValue, but value stays where it was: neither
    // sensitivity nor gravity acts on it in this frame.
    if (positive && negative)
        return;
    if (positive)
    {
        // Snapping spends this frame on the jump to 0; the value starts to rise in the next one.
        if (snap && value < 0.0f)
        {
            value = 0.0f;
        }
        else
        {
            // With sensitivity 3, gravity 3 and a frame of 0.02 s, a value of -0.5 without snap
            // first rises to -0.44 and, being still negative, then to -0.38. From 0 upwards it
            // gains only 0.06 a frame.
            value += deltaTime * sensitivity;
            // Coming back from the other side also gets gravity's help.
            if (value < 0.0f)
                value += deltaTime * gravity;
        }
        value = std::min(value, 1.0f);
        rawValue = 1.0f;
    }
    else if (negative)
    {
        // The mirror image of the positive branch, with the lower limit at -1.
        if (snap && value > 0.0f)
        {
            value = 0.0f;
        }
        else
        {
            value -= deltaTime * sensitivity;
            if (value > 0.0f)
                value -= deltaTime * gravity;
        }
        value = std::max(value, -1.0f);
        rawValue = -1.0f;
    }
    else if (gravity != 0.0f)
    {
        // Back towards 0, never past it.
        if (value > 0.0f)
            value = std::max(value - gravity * deltaTime, 0.0f);
        else if (value < 0.0f)
            value = std::min(value + gravity * deltaTime, 0.0f);
    }
}

void InputAxis::UpdateMouseMovement(const InputManager& input)
{
    const Vector4f& delta = input.GetMouseDelta();
    float movement;
    // Axis 2, used by the scroll wheel row, has no case of its own and reads w through the
    // default.
    switch (axis)
    {
    case 0: movement = delta.x; break;
    case 1: movement = delta.y; break;
    case 3: movement = delta.z; break;
    default: movement = delta.w; break;
    }
    rawValue = movement;
    // Neither clamped nor scaled by the frame time, so the result can lie outside -1 to 1.
    value = movement * sensitivity;
}

void InputAxis::UpdateJoystickAxis(const InputManager& input)
{
    const float position = input.GetJoystickPosition(joyNum, axis);
    // The raw value is the position before sensitivity, limits and dead zone.
    rawValue = position;
    const float scaled = position * sensitivity;
    // The limits are tested first, so the later branches see only -1 to 1. What lies outside the
    // dead zone is stretched to start at 0: with dead 0.19 and sensitivity 1, a position of 0.595
    // gives 0.405 / 0.81 = 0.5. The test for dead >= 1 has to precede the divisions, as a dead
    // zone of exactly 1 would divide by zero.
    if (scaled > 1.0f)
        value = 1.0f;
    else if (scaled < -1.0f)
        value = -1.0f;
    else if (scaled > -dead && scaled < dead)
        value = 0.0f;
    else if (dead >= 1.0f)
        value = 0.0f;  // a dead zone of the whole range: nothing is left to rescale
    else if (scaled > 0.0f)
        value = (scaled - dead) / (1.0f - dead);
    else
        value = -((-scaled - dead) / (1.0f - dead));
}
