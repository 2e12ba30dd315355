// The local handler the front creates: folders from the platform layer, and
// file flags that keep files out of backups.

#include "Runtime/FileSystem/LocalFileSystem.h"

#include "Platform/System/ApplicationBundle.h"
#include "Platform/System/BackupExclusion.h"
#include "Platform/System/PlatformSystem.h"

namespace
{
// Copies by pointer and length, so the size is kept even if the text contains a zero byte.
core::string FromPlatform(const std::string& text)
{
    return core::string(text.c_str(), text.size());
}

constexpr uint32_t kBackupBits = kFileFlagExcludeFromBackup | kFileFlagBackupAttribute;
}  // namespace

bool LocalFileSystemLinux::SetFlags(FileEntryData& entry, uint32_t mask, uint32_t value)
{
    if ((mask & kBackupBits) == 0)
        return true;
    const bool exclude = (value & kBackupBits) != 0;
    // With only kFileFlagExcludeFromBackup in the mask, a value of 0 stops here, so that bit can
    // set the attribute but not remove it.
    if ((mask & kFileFlagBackupAttribute) == 0 && !exclude)
        return true;
    const core::string path = ToAbsolutePath(entry.GetPath());
    return SetExcludedFromBackup(path.c_str(), exclude);
}

core::string LocalFileSystemLinux::GetApplicationPath()
{
    return FromPlatform(GetBundlePath());
}

core::string LocalFileSystemLinux::GetApplicationFolder()
{
    // The base class strips the last path component here; this one uses the bundle path itself as
    // the folder, and GetDataFolder builds on it.
    return GetApplicationPath();
}

core::string LocalFileSystemLinux::GetCachesFolder()
{
    // Without the leading :: the name would find this member instead of the platform function.
    return FromPlatform(::GetCachesFolder());
}

core::string LocalFileSystemLinux::GetUserDataFolder()
{
    return FromPlatform(GetUserLibraryPath());
}
