#pragma once
// Game controllers: the connected gamepads, in the order they connected,
// with the state of their buttons and sticks and a pause handler.
//
// The SDL back end feeds them from SDL's game-controller API: every
// controller SDL knows has its standard mapping (two sticks, a pad, A B X
// Y, two shoulders, two triggers), so every controller has the extended
// profile; Start is the pause button. Headless, the script's controller
// commands connect, disconnect, press, move and pause them. Tests connect
// them directly (Connect / Disconnect).
//
// Values: sticks -1 to 1 with up and right positive; buttons and triggers
// 0 to 1, pressed when above 0. No controller here reports motion.
//
// Main thread only. A controller removed from the list stays a valid
// object while someone holds it.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host
{

enum class ControllerButton
{
    A,
    B,
    X,
    Y,
    DpadUp,
    DpadRight,
    DpadDown,
    DpadLeft,
    LeftShoulder,
    RightShoulder,
    LeftTrigger,
    RightTrigger,
    Count,
};

enum class ControllerAxis
{
    LeftX,
    LeftY,
    RightX,
    RightY,
    Count,
};

class GameController
{
public:
    using PauseHandler = std::function<void(GameController&)>;

    // The connected controllers, oldest first.
    static const std::vector<std::shared_ptr<GameController>>& Controllers();
    // Connects a controller with the caller's id (the SDL instance id, the
    // script's number); null when that id is connected already.
    static std::shared_ptr<GameController> Connect(int64_t id, std::string name, bool extendedProfile = true);
    // False when no controller has that id.
    static bool Disconnect(int64_t id);
    static GameController* Find(int64_t id);
    static void DisconnectAll();

    int64_t GetId() const { return m_Id; }
    const std::string& GetName() const { return m_Name; }
    // The extended profile: sticks, pad, four buttons, shoulders, triggers.
    // Otherwise the standard one: pad, four buttons, shoulders.
    bool HasExtendedProfile() const { return m_Extended; }
    bool HasMotion() const { return false; }

    float GetButtonValue(ControllerButton button) const { return m_Buttons[size_t(button)]; }
    bool IsButtonPressed(ControllerButton button) const { return GetButtonValue(button) > 0.0f; }
    void SetButtonValue(ControllerButton button, float value);
    float GetAxis(ControllerAxis axis) const { return m_Axes[size_t(axis)]; }
    void SetAxis(ControllerAxis axis, float value);

    bool HasPauseHandler() const { return static_cast<bool>(m_PauseHandler); }
    void SetPauseHandler(PauseHandler handler) { m_PauseHandler = std::move(handler); }
    // The pause button was pressed: runs the handler.
    void PressPause();

    GameController(int64_t id, std::string name, bool extendedProfile)
        : m_Id(id), m_Name(std::move(name)), m_Extended(extendedProfile)
    {
    }

private:
    int64_t m_Id;
    std::string m_Name;
    bool m_Extended;
    std::array<float, size_t(ControllerButton::Count)> m_Buttons{};
    std::array<float, size_t(ControllerAxis::Count)> m_Axes{};
    PauseHandler m_PauseHandler;
};

// Script and SDL names of the buttons and axes ("a", "dpup", "leftx", ...);
// false for an unknown name.
bool ControllerButtonFromName(const std::string& name, ControllerButton& button);
bool ControllerAxisFromName(const std::string& name, ControllerAxis& axis);

}  // namespace host
