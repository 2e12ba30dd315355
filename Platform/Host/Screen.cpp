#include "Platform/Host/Screen.h"

#include <algorithm>
#include <memory>

#include "Platform/Host/Foundation/NotificationCenter.h"

namespace host
{
namespace
{
// The main screen exists from the start (views may be made before the
// application runs); the back end gives it its size when it starts.
Screen s_MainScreen({1024.0, 768.0}, 1.0);
std::vector<std::unique_ptr<Screen>> s_OtherScreens;
}  // namespace

Screen* Screen::Main()
{
    return &s_MainScreen;
}

std::vector<Screen*> Screen::GetScreens()
{
    std::vector<Screen*> screens{&s_MainScreen};
    for (const auto& screen : s_OtherScreens)
        screens.push_back(screen.get());
    return screens;
}

Screen* Screen::Connect(Size size, double scale)
{
    s_OtherScreens.push_back(std::make_unique<Screen>(size, scale));
    Screen* screen = s_OtherScreens.back().get();
    NotificationCenter::Default().Post(kScreenDidConnectNotification, screen);
    return screen;
}

bool Screen::Disconnect(Screen* screen)
{
    auto found = std::find_if(s_OtherScreens.begin(), s_OtherScreens.end(),
                              [screen](const auto& other) { return other.get() == screen; });
    if (found == s_OtherScreens.end())
        return false;
    NotificationCenter::Default().Post(kScreenDidDisconnectNotification, screen);
    // The observers may have connected or disconnected screens in turn.
    found = std::find_if(s_OtherScreens.begin(), s_OtherScreens.end(),
                         [screen](const auto& other) { return other.get() == screen; });
    if (found != s_OtherScreens.end())
        s_OtherScreens.erase(found);
    return true;
}

}  // namespace host
