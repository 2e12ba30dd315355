// The file system's rows of the start-up order: the front and the
// asynchronous reader.

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/FileSystem/Async/AsyncReadManager.h"
#include "Runtime/FileSystem/FileSystem.h"

namespace
{
bool InstallFileSystem()
{
    CreateFileSystem();
    return true;
}

bool InstallAsyncReadManager()
{
    CreateAsyncReadManager();
    return true;
}
}  // namespace

OMBRA_STARTUP_STEP(StartupStep::FileSystem, &InstallFileSystem, &DestroyFileSystem);
OMBRA_STARTUP_STEP(StartupStep::AsyncReadManager, &InstallAsyncReadManager, &DestroyAsyncReadManager);
