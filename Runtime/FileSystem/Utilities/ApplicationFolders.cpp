/*
 * Works out the application's folders on each call from the data folder set at start, the front
 * and the platform. Only the data folder is stored here, without a lock, so it must be set before
 * other threads read it. The two platform folders pass through EnsureFolder, which touches the
 * disk.
 */
#include "Runtime/FileSystem/Utilities/ApplicationFolders.h"

#include <string>

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/FileUtilities.h"

namespace
{
// Written on the main thread at the player's start, before other threads run.
core::string s_DataFolder;

// The folder when it exists or could be created; empty otherwise.
core::string EnsureFolder(const std::string& platformFolder)
{
    const core::string folder(platformFolder.c_str(), platformFolder.size());
    if (folder.empty())
        return folder;
    // Creation is tried only when the folder is not there yet, and the path is returned only if
    // one of the two succeeds.
    if (IsDirectoryCreated(folder) || CreateDirectoryRecursive(folder))
        return folder;
    return core::string();
}
}  // namespace

void SetApplicationDataFolder(const core::string& folder)
{
    s_DataFolder = folder;
}

core::string GetApplicationDataPath()
{
    if (!s_DataFolder.empty())
        return s_DataFolder;
    FileSystem* fileSystem = GetFileSystem();
    // Without a front the application folder is taken as empty.
    const core::string applicationFolder = fileSystem != nullptr ? fileSystem->GetApplicationFolder() : core::string();
    return AppendPathName(applicationFolder, "Data");
}

core::string GetStreamingAssetsPath()
{
    // Built on the data path, so it follows a folder set with SetApplicationDataFolder.
    return AppendPathName(GetApplicationDataPath(), "Raw");
}

core::string GetPersistentDataPath()
{
    return EnsureFolder(GetDocumentsFolder());
}

core::string GetTemporaryCachePath()
{
    return EnsureFolder(GetCachesFolder());
}

core::string GetSharedFolderPath()
{
    return core::string("Shared");
}
