/*
 * Looks the root controller up afresh on each call, from the main screen's window or, only when
 * there is none, the key window. A main window without a root controller gives null and is not
 * passed over for the key window.
 */
#include "Game/NativePlugins/PluginViews.h"

#include "Platform/Host/Application.h"
#include "Platform/Host/View.h"
#include "Platform/Host/ViewController.h"

namespace NativePlugins
{

host::ViewController* GetRootViewController()
{
    const host::Window* window = host::Application::Shared().GetMainScreenWindow();
    if (window == nullptr)
        window = host::Application::Shared().GetKeyWindow();
    return window != nullptr ? window->GetRootViewController() : nullptr;
}

host::View* GetRootView()
{
    host::ViewController* root = GetRootViewController();
    return root != nullptr ? root->GetView() : nullptr;
}

}  // namespace NativePlugins
