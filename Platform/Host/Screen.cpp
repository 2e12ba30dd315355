#include "Platform/Host/Screen.h"

namespace host
{
namespace
{
// The main screen exists from the start (views may be made before the
// application runs); the back end gives it its size when it starts.
Screen g_MainScreen({1024.0, 768.0}, 1.0);
}  // namespace

Screen* Screen::Main()
{
    return &g_MainScreen;
}

std::vector<Screen*> Screen::GetScreens()
{
    return {&g_MainScreen};
}

}  // namespace host
