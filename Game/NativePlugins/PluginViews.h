#pragma once
// Where the plug-in's views go: the root view controller of the host's main
// window (the controller the application shell installs there) and its
// view, the one the game renders into. Null when no window has a root
// controller (a run that has not launched, or the tests that build none).
// Main thread only.

namespace host
{
class View;
class ViewController;
}  // namespace host

namespace NativePlugins
{

host::ViewController* GetRootViewController();
host::View* GetRootView();

}  // namespace NativePlugins
