#include "Runtime/Player/Input/InputManager.h"

#include <cfloat>
#include <cmath>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/Player/Input/TouchInput.h"
#include "Runtime/Player/Time/TimeManager.h"

OMBRA_BIND_OBJECT_CLASS(InputManager, &InputManager::InitializeClass, nullptr, &InputManager::CleanupClass);
OMBRA_INSTANTIATE_TRANSFER(InputManager);

namespace
{
// Mouse movement below this (squared, all four components) queues no event.
constexpr float kMouseMoveThreshold = 1e-6f;
// An up event is followed by a record with the pointer far outside any screen,
// so hover states end.
constexpr float kPointerGone = FLT_MAX;
}  // namespace

// --- key bits ---------------------------------------------------------------------------

InputManager::KeyBits::KeyBits() : m_Words(kMemDefault)
{
    m_Words.resize_initialized((KeyCode::Count + 31) / 32, 0u);
}

void InputManager::KeyBits::Set(int32_t code, bool on)
{
    const uint32_t mask = 1u << (code & 31);
    uint32_t& word = m_Words[size_t(code) >> 5];
    word = on ? (word | mask) : (word & ~mask);
}

void InputManager::KeyBits::ClearAll()
{
    for (uint32_t& word : m_Words)
        word = 0;
}

// --- life cycle -------------------------------------------------------------------------

InputManager::InputManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    BuildDefaultInputAxes(m_Axes);
}

void InputManager::InitializeClass()
{
    InitializeKeyNames();
}

void InputManager::CleanupClass()
{
    CleanupKeyNames();
}

void InputManager::CheckConsistency()
{
    Super::CheckConsistency();
    ResetInputState();
}

void InputManager::Reset()
{
    Super::Reset();
    m_Axes.clear();
    BuildDefaultInputAxes(m_Axes);
}

// --- keys and joysticks -------------------------------------------------------------------

void InputManager::SetKeyState(int32_t code, bool pressed)
{
    if (!IsKeyCode(code) || code == KeyCode::None)
        return;
    const bool held = m_HeldKeys.Get(code);
    if (pressed && !held)
        m_PressedKeys.Set(code, true);
    else if (!pressed && held)
        m_ReleasedKeys.Set(code, true);
    m_HeldKeys.Set(code, pressed);
}

bool InputManager::GetKey(int32_t code) const
{
    return IsKeyCode(code) && code != KeyCode::None && (m_HeldKeys.Get(code) || m_PressedKeys.Get(code));
}

bool InputManager::GetKeyDown(int32_t code) const
{
    return IsKeyCode(code) && code != KeyCode::None && m_PressedKeys.Get(code);
}

bool InputManager::GetKeyUp(int32_t code) const
{
    return IsKeyCode(code) && code != KeyCode::None && m_ReleasedKeys.Get(code);
}

bool InputManager::IsJoystickCell(int joystick, int axis)
{
    return joystick >= 0 && joystick < kJoystickRowCount && axis >= 0 && axis < kJoystickAxisCount;
}

void InputManager::SetJoystickPosition(int joystick, int axis, float value)
{
    if (IsJoystickCell(joystick, axis))
        m_Joysticks[joystick][axis] = value;
}

float InputManager::GetJoystickPosition(int joystick, int axis) const
{
    return IsJoystickCell(joystick, axis) ? m_Joysticks[joystick][axis] : 0.0f;
}

// --- per frame ------------------------------------------------------------------------------

void InputManager::ProcessInput()
{
    ASSERT_MAIN_THREAD();
    MergeJoysticks();
    const TimeManager* time = GetTimeManagerPtr();
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    for (InputAxis& axis : m_Axes)
        axis.Update(*this, deltaTime);
}

// Row 0 holds, per axis, the value of largest magnitude of any joystick; on
// equal magnitudes the lower-numbered joystick wins.
void InputManager::MergeJoysticks()
{
    float* merged = m_Joysticks[0];
    for (int axis = 0; axis < kJoystickAxisCount; ++axis)
        merged[axis] = 0.0f;
    for (int joystick = 1; joystick < kJoystickRowCount; ++joystick)
    {
        for (int axis = 0; axis < kJoystickAxisCount; ++axis)
        {
            const float value = m_Joysticks[joystick][axis];
            if (std::fabs(value) > std::fabs(merged[axis]))
                merged[axis] = value;
        }
    }
}

void InputManager::ClearFrameState()
{
    m_PressedKeys.ClearAll();
    m_ReleasedKeys.ClearAll();
    m_MouseDelta = Vector4f();
}

void InputManager::ResetInputState()
{
    for (InputAxis& axis : m_Axes)
        axis.ResetValue();
    m_HeldKeys.ClearAll();
    m_PressedKeys.ClearAll();
    m_ReleasedKeys.ClearAll();
    for (auto& row : m_Joysticks)
    {
        for (float& value : row)
            value = 0.0f;
    }
    m_MouseDelta = Vector4f();
}

// --- the touch-driven mouse -------------------------------------------------------------------
//
// Once per frame, after the platform updated its touches:
// 1. mouse button b (0-2) is down while at least b + 1 touches are active;
//    a button whose touch went away since the last call is released;
// 2. the mouse position becomes the mean position of the frame's direct
//    touches and the mouse delta its movement since the last call (with no
//    such touch both stay as they were);
// 3. events: a move (or drag, while button 0 or 1 stays down) when the mouse
//    moved, then a down or up event for each change of button 0 and of
//    button 1. Event positions have y turned over (screen height - y).

void InputManager::SimulateMouseWithTouches(const TouchInputPlatform& touches, GUIEventManager* queue, int displayIndex)
{
    const int activeTouches = touches.GetActiveTouchCount();
    SimulateMouseButtons(activeTouches);
    MoveMouseToTouches(touches);
    QueueMouseEvents(touches, queue, displayIndex, activeTouches);
}

void InputManager::SimulateMouseButtons(int activeTouches)
{
    if (m_SimulateMouseWithTouches)
    {
        for (int button = 0; button < kSimulatedMouseButtons; ++button)
        {
            if (button < activeTouches)
                SetKeyState(MouseButtonKey(button), true);
            else if (button < m_PreviousActiveTouches)
                SetKeyState(MouseButtonKey(button), false);
        }
    }
    m_PreviousActiveTouches = activeTouches;
}

void InputManager::MoveMouseToTouches(const TouchInputPlatform& touches)
{
    const int total = touches.GetTouchCount();
    Vector2f sum;
    int summed = 0;
    for (int index = 0; index < total; ++index)
    {
        Touch touch;
        if (touches.GetTouch(index, touch) && touch.type != TouchType::Indirect)
        {
            sum += touch.position;
            ++summed;
        }
    }
    // The mean of the touches that were summed: an indirect touch must not
    // pull the pointer towards the origin.
    if (summed == 0)
        return;
    m_MousePosition = sum * (1.0f / float(summed));
    const Vector2f moved = m_MousePosition - m_PreviousMousePosition;
    m_MouseDelta = Vector4f(moved.x, moved.y, 0.0f, 0.0f);
    m_PreviousMousePosition = m_MousePosition;
}

void InputManager::QueueMouseEvents(const TouchInputPlatform& touches, GUIEventManager* queue, int displayIndex,
                                    int activeTouches)
{
    const bool down[2] = {0 < activeTouches, 1 < activeTouches};
    const Vector4f& d = m_MouseDelta;
    if (d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w > kMouseMoveThreshold)
    {
        InputEvent event = MakeMouseEvent(touches, displayIndex);
        event.type = InputEventType::MouseMove;
        event.button = 0;
        if (down[0] && m_PreviousButtonDown[0])
            event.type = InputEventType::MouseDrag;
        if (down[1] && m_PreviousButtonDown[1])
        {
            event.type = InputEventType::MouseDrag;
            event.button = 1;
        }
        if (queue != nullptr)
            queue->QueueEvent(event);
    }
    for (int button = 0; button < 2; ++button)
    {
        if (down[button] == m_PreviousButtonDown[button])
            continue;
        QueueButtonEvent(touches, queue, displayIndex, button, down[button]);
        m_PreviousButtonDown[button] = down[button];
    }
}

InputEvent InputManager::MakeMouseEvent(const TouchInputPlatform& touches, int displayIndex) const
{
    InputEvent event;
    event.displayIndex = displayIndex;
    event.mousePosition = Vector2f(m_MousePosition.x, touches.GetScreenHeight() - m_MousePosition.y);
    event.delta = Vector2f(m_MouseDelta.x, m_MouseDelta.y);
    event.pressure = 1.0f;
    event.clickCount = 1;
    const int active = touches.GetActiveTouchCount();
    for (int index = 0; index < active; ++index)
    {
        Touch touch;
        if (touches.GetTouch(index, touch) && touch.tapCount > event.clickCount)
            event.clickCount = touch.tapCount;
    }
    return event;
}

void InputManager::QueueButtonEvent(const TouchInputPlatform& touches, GUIEventManager* queue, int displayIndex,
                                    int button, bool down)
{
    if (queue == nullptr)
        return;
    InputEvent event = MakeMouseEvent(touches, displayIndex);
    event.button = button;
    event.type = down ? InputEventType::MouseDown : InputEventType::MouseUp;
    queue->QueueEvent(event);
    if (down)
        return;
    InputEvent gone;
    gone.displayIndex = displayIndex;
    gone.type = InputEventType::MouseUp;
    gone.mousePosition = Vector2f(kPointerGone, kPointerGone);
    queue->QueueEvent(gone);
}

// --- the table entry ----------------------------------------------------------------------------

InputManager& GetInputManager()
{
    InputManager* manager = GetInputManagerPtr();
    AssertMsg(manager != nullptr, "GetInputManager: no input manager is loaded yet (entry 1 of the manager table).");
    return *manager;
}

InputManager* GetInputManagerPtr()
{
    return static_cast<InputManager*>(GetGameManagerPtr(ManagerIndex::InputManager));
}

void SimulateMouseWithTouches(int displayIndex)
{
    InputManager* input = GetInputManagerPtr();
    const TouchInputPlatform* touches = GetTouchInputPlatform();
    if (input == nullptr || touches == nullptr)
        return;
    input->SimulateMouseWithTouches(*touches, GetGUIEventManager(), displayIndex);
}
