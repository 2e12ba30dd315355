#pragma once
// Keeping files out of device backups.
//
// The exclusion is the extended attribute kBackupExclusionAttribute (one byte
// of value 1) in the "user." namespace. Where the file system keeps no user
// attributes there is no backup to stay out of: the call does nothing and
// reports success. Any thread.

extern const char* const kBackupExclusionAttribute;  // "user.com.apple.MobileBackup"

// exclude true sets the attribute, false removes it (removing an attribute
// that is not there succeeds). Returns whether the system call succeeded.
bool SetExcludedFromBackup(const char* path, bool exclude);

// Whether the attribute is set on the path.
bool IsExcludedFromBackup(const char* path);
