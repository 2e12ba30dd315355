#pragma once
// AppScreen: what a top-level screen (the game screen, the main menu) is to
// the application controller. AppMain holds the current one and forwards
// the application's events to it through these ten operations, in this slot
// order:
//   0 Close                     AppMain::CloseScreen
//   1 Update (dt)               AppMain::Update
//   2 FrameworkUpdate (dt)      the scene framework's update signal
//   3 FrameworkLateUpdate (dt)  the scene framework's late-update signal
//   4 ApplyAppearance           AppMain::ApplyAppearance
//   5 OnProfileChanged          AppMain::OnProfileChanged
//   6 OnOrientationChanged      AppMain::OnScreenChanged (true)
//   7 Resize (width, height)    AppMain::Resize
//   8 Resume                    AppMain::OnApplicationPause (false)
//   9 Pause                     AppMain::OnApplicationPause (true)
// Every dt is the engine's frame time, read at the call. Main thread only.

#include <array>
#include <cstdint>
#include <string_view>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class AppScreen
{
public:
    static constexpr std::array<std::string_view, 10> kSlotNames = {
        "Close",
        "Update",
        "FrameworkUpdate",
        "FrameworkLateUpdate",
        "ApplyAppearance",
        "OnProfileChanged",
        "OnOrientationChanged",
        "Resize",
        "Resume",
        "Pause",
    };

    virtual void Close() = 0;
    virtual void Update(float dt) = 0;
    virtual void FrameworkUpdate(float dt) = 0;
    virtual void FrameworkLateUpdate(float dt) = 0;
    virtual void ApplyAppearance() = 0;
    virtual void OnProfileChanged() = 0;
    virtual void OnOrientationChanged() = 0;
    virtual void Resize(std::int32_t width, std::int32_t height) = 0;
    virtual void Resume() = 0;
    virtual void Pause() = 0;

    QUARN_INTERFACE("Game", AppScreen)
    {
        QUARN_METHOD(Close);
        QUARN_METHOD(Update);
        QUARN_METHOD(FrameworkUpdate);
        QUARN_METHOD(FrameworkLateUpdate);
        QUARN_METHOD(ApplyAppearance);
        QUARN_METHOD(OnProfileChanged);
        QUARN_METHOD(OnOrientationChanged);
        QUARN_METHOD(Resize);
        QUARN_METHOD(Resume);
        QUARN_METHOD(Pause);
    }

protected:
    ~AppScreen() = default;
};

}  // namespace Game
