#pragma once
// A FileOps table for tests of durable writes: its call number `s_Target`
// (counting from 1) fails with EIO or, with `s_Crash`, stops the write there
// as a killed process would (an exception that unwinds past everything the
// write would still have done). Every other call is the system's.

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "Platform/System/StoredFiles.h"

namespace stored_files_testing
{

struct FaultyFileOps
{
    static inline int s_Calls = 0;
    static inline int s_Target = 0;
    static inline bool s_Crash = false;
    struct Crash : std::runtime_error
    {
        Crash() : std::runtime_error("crashed") {}
    };

    static bool Fault()
    {
        if (++s_Calls != s_Target)
            return false;
        if (s_Crash)
            throw Crash();
        errno = EIO;
        return true;
    }
    static int MakeTemporary(char* pattern, int flags) { return Fault() ? -1 : mkostemp(pattern, flags); }
    static ssize_t Write(int fd, const void* data, size_t size)
    {
        // Half the bytes reach the file before a failure or a stop.
        if (s_Calls + 1 == s_Target)
            (void)write(fd, data, size / 2);
        return Fault() ? -1 : write(fd, data, size);
    }
    static int Fsync(int fd) { return Fault() ? -1 : fsync(fd); }
    static int Close(int fd) { return Fault() ? (close(fd), -1) : close(fd); }
    static int Unlink(const char* path) { return Fault() ? -1 : unlink(path); }
    static int Link(const char* from, const char* to) { return Fault() ? -1 : link(from, to); }
    static int Rename(const char* from, const char* to) { return Fault() ? -1 : rename(from, to); }
    static int OpenFolder(const char* path) { return Fault() ? -1 : SystemFileOps().openFolder(path); }
    static const FileOps& Table()
    {
        static const FileOps table = {&MakeTemporary, &Write, &Fsync, &Close, &Unlink, &Link, &Rename, &OpenFolder};
        return table;
    }
};

}  // namespace stored_files_testing
