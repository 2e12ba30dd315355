#pragma once
// InputManager: the engine's view of the input devices for the current frame
// (global manager table entry 1).
//
// Per frame:
//   the shell reports keys, buttons and joystick values (SetKeyState,
//   SetJoystickPosition) at any time between frames, and once per frame turns
//   the touches into the emulated mouse (SimulateMouseWithTouches);
//   the player loop runs ProcessInput in playing frames (merged joystick row,
//   axes), scripts read keys, axes and the mouse, and at the end of the frame
//   the loop calls ClearFrameState and empties the event queue;
//   after the frame the shell reads the stop-player and quit requests.
//
// Contract:
// - Key state per code: held, pressed this frame, released this frame. A key
//   that goes down and up between two frames reads, in the next frame, as
//   pressed and released (GetKey and GetKeyDown and GetKeyUp all true).
// - Codes outside 1-569, joysticks outside 0-11 and axes outside 0-27 are
//   ignored on write and read as false or 0. Code 0 is "no key": a report of
//   it changes nothing, so an unnamed button can never hold every axis key
//   that is "none".
// - The requests, once set, stay set; the shell shuts the player down after
//   the frame in which it sees one.
// - The key-name map (KeyCodes.h) lives from the class's start-up hook to its
//   shut-down hook; the default axes are built from it.
// - Stored form, version 2: "m_Axes" only. Data of version 1 gains the
//   "Submit", "Submit" and "Cancel" axes after its own.
// - Main thread only; no locks.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/Player/Input/InputAxis.h"
#include "Runtime/Player/Input/InputEvent.h"

class TouchInputPlatform;

class InputManager final : public GlobalGameManager
{
public:
    OMBRA_OBJECT_CLASS(InputManager, GlobalGameManager)

    // Row 0 merges rows 1-11, one per joystick.
    static constexpr int kJoystickRowCount = 12;
    static constexpr int kJoystickAxisCount = 28;
    // Touches drive mouse buttons 0-2.
    static constexpr int kSimulatedMouseButtons = 3;

    InputManager(MemoryLabel label, ObjectCreationMode mode);

    OMBRA_DECLARE_TRANSFER_SLOTS(InputManager)

    // ResetInputState.
    void CheckConsistency() override;
    // The axes become the 18 defaults again.
    void Reset() override;

    // The class's start-up and shut-down hooks: the key-name map.
    static void InitializeClass();
    static void CleanupClass();

    // --- the shell's reports ---------------------------------------------------
    void SetKeyState(int32_t code, bool pressed);
    void SetJoystickPosition(int joystick, int axis, float value);

    // --- readers ---------------------------------------------------------------
    // Held or pressed this frame.
    bool GetKey(int32_t code) const;
    bool GetKeyDown(int32_t code) const;
    bool GetKeyUp(int32_t code) const;
    float GetJoystickPosition(int joystick, int axis) const;
    const Vector4f& GetMouseDelta() const { return m_MouseDelta; }
    const Vector2f& GetMousePosition() const { return m_MousePosition; }
    InputAxisList& GetAxes() { return m_Axes; }
    const InputAxisList& GetAxes() const { return m_Axes; }

    // --- per frame (the player loop) -------------------------------------------
    // Merges the joysticks into row 0, then updates every axis in order with
    // the time manager's active delta (0 while there is no time manager).
    void ProcessInput();
    // Clears the pressed and released bits and the mouse delta.
    void ClearFrameState();
    // Every axis value, every key bit, every joystick value and the mouse
    // delta to 0; the mouse position and the raw axis values stay.
    void ResetInputState();

    // --- the touch-driven mouse -------------------------------------------------
    // Mouse buttons 0-2 follow the number of active touches, the position the
    // mean of the touches, and mouse events are queued (see the .cpp).
    void SimulateMouseWithTouches(const TouchInputPlatform& touches, GUIEventManager* queue, int displayIndex);

    // --- requests ----------------------------------------------------------------
    bool GetShouldQuit() const { return m_ShouldQuit; }
    void SetShouldQuit(bool quit) { m_ShouldQuit = quit; }
    bool GetShouldStopPlayer() const { return m_ShouldStopPlayer; }
    void SetShouldStopPlayer(bool stop) { m_ShouldStopPlayer = stop; }
    // The player loop clears all input state at the end of a frame in which
    // this became set.
    bool GetInputResetRequested() const { return m_InputResetRequested; }
    void SetInputResetRequested(bool requested) { m_InputResetRequested = requested; }
    bool GetSimulateMouseWithTouches() const { return m_SimulateMouseWithTouches; }
    void SetSimulateMouseWithTouches(bool simulate) { m_SimulateMouseWithTouches = simulate; }

private:
    // One bit per key code, in 32-bit words.
    class KeyBits
    {
    public:
        KeyBits();
        bool Get(int32_t code) const { return (m_Words[size_t(code) >> 5] >> (code & 31)) & 1u; }
        void Set(int32_t code, bool on);
        void ClearAll();

    private:
        dynamic_array<uint32_t> m_Words;
    };

    static bool IsJoystickCell(int joystick, int axis);
    void MergeJoysticks();
    void SimulateMouseButtons(int activeTouches);
    void MoveMouseToTouches(const TouchInputPlatform& touches);
    void QueueMouseEvents(const TouchInputPlatform& touches, GUIEventManager* queue, int displayIndex,
                          int activeTouches);
    InputEvent MakeMouseEvent(const TouchInputPlatform& touches, int displayIndex) const;
    void QueueButtonEvent(const TouchInputPlatform& touches, GUIEventManager* queue, int displayIndex, int button,
                          bool down);

    InputAxisList m_Axes;
    KeyBits m_HeldKeys;
    KeyBits m_PressedKeys;
    KeyBits m_ReleasedKeys;
    Vector4f m_MouseDelta;
    Vector2f m_MousePosition;
    float m_Joysticks[kJoystickRowCount][kJoystickAxisCount] = {};
    bool m_InputResetRequested = false;
    bool m_ShouldStopPlayer = false;
    bool m_ShouldQuit = false;
    bool m_SimulateMouseWithTouches = true;

    // What the touch-driven mouse remembers between its calls.
    int m_PreviousActiveTouches = 0;
    Vector2f m_PreviousMousePosition;
    bool m_PreviousButtonDown[kSimulatedMouseButtons] = {};
};

template <class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Super::Transfer(transfer);
    // Axes hold no object references.
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Axes, "m_Axes");
    if (transfer.IsReading() && transfer.IsStoredVersionAtMost(1))
        AppendSubmitAndCancelAxes(m_Axes);
}

// Entry 1 of the manager table; the caller relies on it being loaded.
InputManager& GetInputManager();
// The same, or null while no input manager is loaded.
InputManager* GetInputManagerPtr();

// The shell's per-frame call after it processed the frame's touches: the
// loaded input manager follows the installed platform's touches and queues
// its events on the process-wide queue. Nothing happens without a manager.
void SimulateMouseWithTouches(int displayIndex);
