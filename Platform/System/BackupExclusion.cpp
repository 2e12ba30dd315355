/*
 * Marks a path as excluded from backups, clears the mark and reads it back through one extended
 * attribute.
 */
#include "Platform/System/BackupExclusion.h"

#include <sys/xattr.h>

#include <cerrno>

const char* const kBackupExclusionAttribute = "user.com.apple.MobileBackup";

namespace
{
bool AttributesUnsupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP;
}
}  // namespace

bool SetExcludedFromBackup(const char* path, bool exclude)
{
    if (exclude)
    {
        const unsigned char value = 1;
        if (setxattr(path, kBackupExclusionAttribute, &value, sizeof(value), 0) == 0)
            return true;
        return AttributesUnsupported(errno);
    }
    if (removexattr(path, kBackupExclusionAttribute) == 0)
        return true;
    // ENODATA means the attribute was already absent, which is the state asked for.
    return errno == ENODATA || AttributesUnsupported(errno);
}

bool IsExcludedFromBackup(const char* path)
{
    unsigned char value = 0;
    // A value longer than the one-byte buffer makes getxattr fail, so it reads as not excluded.
    return getxattr(path, kBackupExclusionAttribute, &value, sizeof(value)) == static_cast<ssize_t>(sizeof(value)) &&
           value == 1;
}
