#include "Platform/Host/GameController.h"

#include <algorithm>
#include <cmath>

namespace host
{
namespace
{
std::vector<std::shared_ptr<GameController>> s_Controllers;

float ClampControllerValue(float value, float low)
{
    return std::isfinite(value) ? std::clamp(value, low, 1.0f) : 0.0f;
}

// The names SDL gives its standard mapping's buttons and axes.
constexpr const char* kButtonNames[] = {
    "a",           "b",           "x", "y", "dpup", "dpright", "dpdown", "dpleft", "leftshoulder", "rightshoulder",
    "lefttrigger", "righttrigger"};
constexpr const char* kAxisNames[] = {"leftx", "lefty", "rightx", "righty"};
static_assert(std::size(kButtonNames) == size_t(ControllerButton::Count));
static_assert(std::size(kAxisNames) == size_t(ControllerAxis::Count));
}  // namespace

const std::vector<std::shared_ptr<GameController>>& GameController::Controllers()
{
    return s_Controllers;
}

std::shared_ptr<GameController> GameController::Connect(int64_t id, std::string name, bool extendedProfile)
{
    if (Find(id) != nullptr)
        return nullptr;
    auto controller = std::make_shared<GameController>(id, std::move(name), extendedProfile);
    s_Controllers.push_back(controller);
    return controller;
}

bool GameController::Disconnect(int64_t id)
{
    const auto found = std::find_if(s_Controllers.begin(), s_Controllers.end(),
                                    [id](const std::shared_ptr<GameController>& c) { return c->GetId() == id; });
    if (found == s_Controllers.end())
        return false;
    s_Controllers.erase(found);
    return true;
}

GameController* GameController::Find(int64_t id)
{
    for (const std::shared_ptr<GameController>& controller : s_Controllers)
        if (controller->GetId() == id)
            return controller.get();
    return nullptr;
}

void GameController::DisconnectAll()
{
    s_Controllers.clear();
}

void GameController::SetButtonValue(ControllerButton button, float value)
{
    m_Buttons[size_t(button)] = ClampControllerValue(value, 0.0f);
}

void GameController::SetAxis(ControllerAxis axis, float value)
{
    m_Axes[size_t(axis)] = ClampControllerValue(value, -1.0f);
}

void GameController::PressPause()
{
    // The handler may disconnect this controller: keep it alive meanwhile.
    PauseHandler handler = m_PauseHandler;
    if (handler)
        handler(*this);
}

bool ControllerButtonFromName(const std::string& name, ControllerButton& button)
{
    for (size_t i = 0; i < std::size(kButtonNames); ++i)
        if (name == kButtonNames[i])
        {
            button = ControllerButton(i);
            return true;
        }
    return false;
}

bool ControllerAxisFromName(const std::string& name, ControllerAxis& axis)
{
    for (size_t i = 0; i < std::size(kAxisNames); ++i)
        if (name == kAxisNames[i])
        {
            axis = ControllerAxis(i);
            return true;
        }
    return false;
}

}  // namespace host
