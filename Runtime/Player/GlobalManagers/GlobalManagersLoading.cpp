/*
 * Runs the two loading steps for the global managers and turns their outcome into a bool. Both get
 * an error text from the function they call, where an empty text means success, and print any
 * other text to the console. The step without graphics also checks that the file exists and loads
 * its objects before the managers are fetched.
 */
#include "Runtime/Player/GlobalManagers/GlobalManagersLoading.h"

#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/Persistence/Loading/PersistentObjectLoader.h"

namespace
{
constexpr int32_t kEveryManager = -1;
}

bool PlayerLoadGlobalManagersWithoutGraphics()
{
    const core::string path(kGlobalGameManagersPath);
    if (!IsFileCreated(path))
    {
        // The folder it was looked for in: the data folder.
        PrintConsoleError("No GlobalGameManagers file was found at %s, quitting player!\n",
                          DeleteLastPathNameComponent(GetAbsolutePath(path)).c_str());
        return false;
    }
    PersistentObjectLoader* loader = GetPersistentObjectLoader();
    AssertMsg(loader != nullptr, "PlayerLoadGlobalManagersWithoutGraphics needs the object loader: call "
                                 "InitPersistentObjectLoader first.");
    // Without a loader only this load is skipped; the call below still runs and its error text
    // decides the result.
    if (loader != nullptr)
        loader->LoadWholeFileAndAwake(path);
    const core::string error = LoadGlobalManagersWithoutGraphics(path);
    if (error.empty())
        return true;
    PrintConsoleError("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
    return false;
}

bool PlayerLoadGlobalManagersWithGraphics()
{
    // Unlike the other step, this one does not test for the files first; failures arrive through
    // the returned text.
    const core::string error = LoadGlobalManagersWithGraphics(
        core::string(kGlobalGameManagersPath), core::string(kGlobalGameManagersAssetsPath), kEveryManager);
    if (error.empty())
        return true;
    PrintConsoleError("PlayerInitEngineGraphics: %s\n", error.c_str());
    return false;
}
