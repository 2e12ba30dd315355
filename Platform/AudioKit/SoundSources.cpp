// Where a sound's bytes come from: files through their callbacks (the
// kit's own POSIX reading when none are installed), windows of them read
// through an aligned buffer, and memory.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "Platform/AudioKit/SoundFiles.h"

namespace AudioKit::Internal
{
namespace
{
// --- the kit's own file reading ---

// Handles are the descriptor plus one, so that no handle is null.
int Descriptor(void* handle)
{
    // Undoes the shift made in OwnOpen: descriptor 0 is handed out as 1 and comes back here as 0.
    // OwnClose and OwnRead refuse a null handle before they get this far, so the result is not -1.
    return int(reinterpret_cast<std::intptr_t>(handle) - 1);
}

Result OwnOpen(const char* name, unsigned int* filesize, void** handle)
{
    if (!name || !*name)
        return ERR_FILE_NOTFOUND;
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    // A missing file and a path that runs through something other than a directory both count as
    // not found. Other failures, such as missing permission, are a bad file.
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ERR_FILE_NOTFOUND : ERR_FILE_BAD;
    // Opening a directory for reading can succeed, so the type is checked as well as the size. The
    // descriptor is closed on this path because the caller never gets a handle for it.
    struct stat status = {};
    // The callbacks' sizes are 32-bit: larger files are not sounds of ours.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || std::uint64_t(status.st_size) > UINT_MAX)
    {
        ::close(fd);
        return ERR_FILE_BAD;
    }
    if (filesize)
        *filesize = static_cast<unsigned int>(status.st_size);
    *handle = reinterpret_cast<void*>(std::intptr_t(fd) + 1);
    return OK;
}

Result OwnClose(void* handle)
{
    if (!handle)
        return ERR_FILE_BAD;
    return ::close(Descriptor(handle)) == 0 ? OK : ERR_FILE_BAD;
}

Result OwnRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread)
{
    if (!handle)
        return ERR_INTERNAL;
    unsigned int done = 0;
    // read() may return fewer bytes than asked for, or be interrupted by a signal, so it is
    // repeated until the request is full, the file ends or a real error comes.
    while (done < sizebytes)
    {
        const ssize_t got = ::read(Descriptor(handle), static_cast<char*>(buffer) + done, sizebytes - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return ERR_FILE_BAD;
        if (got == 0)
            break;
        done += static_cast<unsigned int>(got);
    }
    if (bytesread)
        *bytesread = done;
    // A short read still reports its bytes. With 100 bytes left and 256 asked for, bytesread is
    // 100 and the result ERR_FILE_EOF, which Fill takes as good data.
    return done < sizebytes ? ERR_FILE_EOF : OK;
}

Result OwnSeek(void* handle, unsigned int pos)
{
    if (!handle)
        return ERR_INTERNAL;
    return ::lseek(Descriptor(handle), off_t(pos), SEEK_SET) == off_t(pos) ? OK : ERR_FILE_COULDNOTSEEK;
}

// File buffers of the reads of an open (whole samples, headers): large
// enough that a sound is read in few calls.
constexpr std::uint32_t kMaxFileBuffer = 16u << 20;
}  // namespace

FileCallbacks OwnFileCallbacks()
{
    return FileCallbacks{OwnOpen, OwnClose, OwnRead, OwnSeek};
}

Result OpenSharedFile(const FileCallbacks& callbacks, int blockAlign, const char* name, SharedFile** file)
{
    unsigned int size = 0;
    void* handle = nullptr;
    const Result opened = callbacks.open(name, &size, &handle);
    // Only these two codes pass through to the caller. Whatever else an installed callback returns
    // becomes ERR_FILE_BAD.
    if (opened != OK)
        return opened == ERR_FILE_NOTFOUND || opened == ERR_MEMORY ? opened : ERR_FILE_BAD;
    SharedFile* shared = KitNew<SharedFile>();
    if (!shared)
    {
        callbacks.close(handle);
        return ERR_MEMORY;
    }
    // The callbacks are copied into the file, so it is read and closed by the ones that opened it
    // even if setFileSystem installs others meanwhile.
    shared->callbacks = callbacks;
    shared->handle = handle;
    shared->size = size;
    shared->position = 0;
    shared->blockAlign = blockAlign;
    *file = shared;
    return OK;
}

void RetainSharedFile(SharedFile& file)
{
    ++file.users;
}

void ReleaseSharedFile(SharedFile* file)
{
    // The last user closes the handle and frees the record; callers must not touch the file after
    // giving up their use.
    if (!file || --file->users > 0)
        return;
    file->callbacks.close(file->handle);
    KitDelete(file);
}

// --- byte sources ---

bool ByteSource::Seek(std::uint64_t position)
{
    // The end itself is a valid position: a Read from there succeeds with got at 0.
    if (position > m_Size)
        return false;
    m_Position = position;
    return true;
}

bool ByteSource::Read(void* out, std::size_t bytes, std::size_t& got)
{
    got = 0;
    if (m_Failed)
        return false;
    // A read past the end is cut, not refused. With 10 bytes left and 64 asked for, Read returns
    // true with got at 10, while ReadAll returns false.
    const std::size_t count = std::size_t(std::min<std::uint64_t>(bytes, m_Size - m_Position));
    if (count > 0 && !ReadAt(m_Position, static_cast<unsigned char*>(out), count))
    {
        // A failure sticks: later Reads are refused at once, and Seek does not clear it.
        m_Failed = true;
        return false;
    }
    m_Position += count;
    got = count;
    return true;
}

bool ByteSource::ReadAll(void* out, std::size_t bytes)
{
    std::size_t got = 0;
    return Read(out, bytes, got) && got == bytes;
}

bool MemorySource::ReadAt(std::uint64_t position, unsigned char* out, std::size_t bytes)
{
    // Needs no range check of its own, since Read has already cut the count to what lies before
    // m_Size.
    std::memcpy(out, m_Data + position, bytes);
    return true;
}

FileWindowSource::FileWindowSource(SharedFile& file, std::uint64_t base, std::uint64_t size, std::uint32_t bufferBytes)
    : ByteSource(size), m_File(file), m_Base(base)
{
    RetainSharedFile(m_File);
    const std::uint32_t align = m_File.blockAlign > 0 ? std::uint32_t(m_File.blockAlign) : 1u;
    std::uint64_t capacity = std::clamp<std::uint64_t>(bufferBytes, 1, kMaxFileBuffer);
    // Rounded up to whole blocks, so that each read is a multiple of the alignment: 5000 bytes
    // with blocks of 2048 become 6144.
    capacity = (capacity + align - 1) / align * align;
    m_Buffer = static_cast<unsigned char*>(KitAlloc(std::size_t(capacity), MEMORY_STREAM_FILE));
    m_Capacity = m_Buffer ? std::uint32_t(capacity) : 0;
}

FileWindowSource::~FileWindowSource()
{
    KitFree(m_Buffer, MEMORY_STREAM_FILE);
    ReleaseSharedFile(&m_File);
}

bool FileWindowSource::Fill(std::uint64_t absolute)
{
    const std::uint64_t align = m_File.blockAlign > 0 ? std::uint64_t(m_File.blockAlign) : 1u;
    // Reads start on a block boundary: for byte 5000 with blocks of 2048 the start is 4096.
    const std::uint64_t start = absolute - absolute % align;
    if (start >= m_File.size)
        return false;
    // Windows of one file share its handle and position, so a seek is needed only when the last
    // read did not end here. The position is set to -1 first, so that a failed seek forces a new
    // one next time.
    if (m_File.position != std::int64_t(start))
    {
        m_File.position = -1;
        if (m_File.callbacks.seek(m_File.handle, static_cast<unsigned int>(start)) != OK)
            return false;
    }
    unsigned int got = 0;
    const Result result = m_File.callbacks.read(m_File.handle, m_Buffer, m_Capacity, &got);
    if ((result != OK && result != ERR_FILE_EOF) || got > m_Capacity)
    {
        m_File.position = -1;
        return false;
    }
    m_File.position = std::int64_t(start + got);
    m_BufferStart = start;
    m_BufferFill = got;
    // The read may have ended before the byte wanted. That counts as failure, which also keeps
    // ReadAt's loop from going round without progress.
    return start + got > absolute;
}

bool FileWindowSource::ReadAt(std::uint64_t position, unsigned char* out, std::size_t bytes)
{
    if (!m_Buffer)
        return false;
    // Positions are relative to the window; the buffer is tracked in positions of the whole file.
    // Bytes left in the buffer by an earlier call are used before Fill is asked for more.
    std::uint64_t absolute = m_Base + position;
    while (bytes > 0)
    {
        if (absolute < m_BufferStart || absolute >= m_BufferStart + m_BufferFill)
        {
            if (!Fill(absolute))
                return false;
        }
        const std::size_t offset = std::size_t(absolute - m_BufferStart);
        const std::size_t run = std::min<std::size_t>(bytes, m_BufferFill - offset);
        std::memcpy(out, m_Buffer + offset, run);
        out += run;
        bytes -= run;
        absolute += run;
    }
    return true;
}
}  // namespace AudioKit::Internal
