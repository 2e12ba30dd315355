#pragma once
// Handlers for tests: ones that only claim paths, and a second "volume" of
// local files that behaves like another device.

#include <string>

#include "Runtime/FileSystem/FileSystemHandler.h"
#include "Runtime/FileSystem/LocalFileSystem.h"

// Claims paths that begin with a prefix; serves nothing.
class PrefixHandler : public FileSystemHandler
{
public:
    explicit PrefixHandler(const char* prefix) : m_Prefix(prefix) {}

    bool Open(FileEntryData& entry, uint32_t, uint32_t) override { return Fail(entry); }
    bool ReadAt(FileEntryData&, uint64_t, uint64_t, void*, uint64_t&) override { return false; }
    bool Read(FileEntryData&, uint64_t, void*, uint64_t&) override { return false; }
    bool WriteAt(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t&) override { return false; }
    bool Write(FileEntryData&, uint64_t, const void*, uint64_t&) override { return false; }
    bool Close(FileEntryData&) override { return true; }
    bool Seek(FileEntryData&, int64_t, int) override { return false; }
    uint64_t Position(FileEntryData&) override { return 0; }
    bool SetLength(FileEntryData&, uint64_t) override { return false; }
    uint64_t Size(FileEntryData&) override { return 0; }

    bool CanHandlePath(const char* path) override { return Claims(path); }
    core::string ToAbsolutePath(const char* path) override { return core::string(path); }
    bool IsAbsolutePath(const char* path) override { return Claims(path); }
    const char* GetName() const override { return "Prefix"; }
    bool IsDirectory(FileEntryData&) override { return false; }
    bool CreateAsDirectory(FileEntryData& entry) override { return Fail(entry); }
    bool Delete(FileEntryData& entry, bool) override { return Fail(entry); }
    bool Enumerate(FileEntryData&, FileEntryInfoList&, bool, void*, uint32_t) override { return false; }
    bool Exists(FileEntryData&) override { return false; }

protected:
    virtual bool Claims(const char* path) const { return path != nullptr && std::string(path).rfind(m_Prefix, 0) == 0; }

    static bool Fail(FileEntryData& entry)
    {
        entry.m_Error = kFileErrorNotSupported;
        return false;
    }

    std::string m_Prefix;
};

// Claims paths that contain a text anywhere (as the memory file system does).
class SubstringHandler : public PrefixHandler
{
public:
    using PrefixHandler::PrefixHandler;

protected:
    bool Claims(const char* path) const override
    {
        return path != nullptr && std::string(path).find(m_Prefix) != std::string::npos;
    }
};

// Local files below a folder, served as if they lay on another device: its
// own Move fails with "other device" (as rename does across volumes), and
// writes can be made to fail after a number of bytes.
class VolumeHandler : public LocalFileSystemPosix
{
public:
    explicit VolumeHandler(const std::string& folder) : m_Folder(folder + "/") {}

    bool CanHandlePath(const char* path) override { return std::string(path).rfind(m_Folder, 0) == 0; }
    const char* GetName() const override { return "Volume"; }

    bool Move(FileEntryData& from, FileEntryData& to) override
    {
        ++moveCalls;
        from.m_Error = kFileErrorOtherDevice;
        return false;
    }

    bool Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t& bytesWritten) override
    {
        ++writeCalls;
        largestWrite = size > largestWrite ? size : largestWrite;
        if (writeBudget >= 0 && static_cast<int64_t>(size) > writeBudget)
        {
            bytesWritten = 0;
            entry.m_Error = kFileErrorOther;
            return false;
        }
        if (writeBudget >= 0)
            writeBudget -= static_cast<int64_t>(size);
        return LocalFileSystemPosix::Write(entry, size, data, bytesWritten);
    }

    bool Delete(FileEntryData& entry, bool recursive) override
    {
        if (refuseDeleteOf == entry.GetPath())
        {
            entry.m_Error = kFileErrorOther;
            return false;
        }
        return LocalFileSystemPosix::Delete(entry, recursive);
    }

    // A path whose deletion fails (nothing is deleted).
    std::string refuseDeleteOf;
    // Bytes that may still be written; negative: no limit.
    int64_t writeBudget = -1;
    int moveCalls = 0;
    int writeCalls = 0;
    uint64_t largestWrite = 0;

private:
    std::string m_Folder;
};
