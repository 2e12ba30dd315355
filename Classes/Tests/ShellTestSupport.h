#pragma once
// What the shell tests share: a bundle whose "Data" folder holds the global
// managers written by the engine's own writer (with stand-ins for the
// start-up managers whose classes the program does not have yet), and a
// headless run of the shell in this process.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/OmbraAppController.h"
#include "Runtime/ObjectModel/Types/ClassRegistration.h"

namespace shell_test
{

// A temporary bundle: <folder>/Data/globalgamemanagers,
// globalgamemanagers.assets and a first scene ("level0") without objects. While it lives, the classes of the start-up
// managers without a class of their own are bound to stand-ins. The player
// settings show the engine's splash screen only when asked: the shell then
// holds the first scene and the input back until the splash has finished.
class ShellBundle
{
public:
    explicit ShellBundle(bool showSplashScreen = false);
    ~ShellBundle();
    ShellBundle(const ShellBundle&) = delete;
    ShellBundle& operator=(const ShellBundle&) = delete;
    const std::string& Path() const { return m_Folder; }
    std::string Write(const std::string& name, const std::string& text) const;

private:
    std::string m_Folder;
    std::vector<std::pair<BuiltinType, ClassBinding>> m_PreviousBindings;
};

// The arguments of a headless run that its script ends (a "quit" line): a
// frame count the run never reaches. Without one the player keeps the run's
// refreshes to real time; with one they come as fast as the work allows,
// the same refreshes on the same virtual clock.
inline const std::vector<std::string> kUntilTheScriptQuits = {"--frames", "1000000"};

// Runs the shell's program entry headless in this process with `controller`
// and the arguments after the program name; the bundle is `bundleFolder`. A
// non-empty script becomes the headless script. The user's data (the
// application folders) is "<bundle>/home". Returns the exit status.
// The process-wide shell state is reset before and after. With `headless`
// false the platform opens its window where it can.
int RunShell(OmbraAppController& controller, const std::string& bundleFolder, std::vector<std::string> arguments,
             const std::string& script = "", bool headless = true);

}  // namespace shell_test
