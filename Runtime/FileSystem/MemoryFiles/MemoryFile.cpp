/*
 * Puts a cursor and an open mode on top of a reference-counted byte store. Read and Write pass the
 * cursor to ReadAt and WriteAt, which check the mode, let the store copy the bytes and leave the
 * cursor behind the last byte moved. Close drops the store; after it reads, writes, seeks and
 * length changes return false and the size is 0. The free functions at the end wrap a file in an
 * entry.
 */
#include "Runtime/FileSystem/MemoryFiles/MemoryFile.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/FileSystem/MemoryFiles/MemoryFileData.h"

MemoryFile::MemoryFile(MemoryLabel label, MemoryFileData* contents, uint32_t mode)
    : m_Contents(contents), m_Mode(mode), m_Label(label), m_Position(0)
{
    // A caller's store gains a reference here and the caller keeps its own. A store made here
    // already starts with one, so it needs no Retain.
    if (m_Contents != nullptr)
        m_Contents->Retain();
    else
        m_Contents = OMBRA_NEW(MultiBlocksMemoryFileData, label)(label, MultiBlocksMemoryFileData::kDefaultBlockSize);
}

MemoryFile::~MemoryFile()
{
    Close();
}

bool MemoryFile::Close()
{
    if (m_Contents != nullptr)
        m_Contents->Release();
    // Clearing the pointer makes a second Close harmless, which matters because the destructor
    // closes again.
    m_Contents = nullptr;
    return true;
}

bool MemoryFile::CanRead() const
{
    return m_Contents != nullptr && (m_Mode == kFileOpenRead || m_Mode == kFileOpenReadWrite);
}

bool MemoryFile::CanWrite() const
{
    return m_Contents != nullptr && m_Mode != kFileOpenRead;
}

bool MemoryFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    if (!CanRead())
        return false;
    if (position >= m_Contents->Size())
        return true;
    bytesRead = m_Contents->Read(position, size, buffer);
    // The cursor follows positioned reads too: 20 bytes asked at 90 of a 100-byte store give 10
    // and leave it at 100. A read that starts at or past the end returned earlier and left it
    // alone.
    m_Position = position + bytesRead;
    return true;
}

bool MemoryFile::Read(uint64_t size, void* buffer, uint64_t& bytesRead)
{
    return ReadAt(m_Position, size, buffer, bytesRead);
}

bool MemoryFile::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    if (!CanWrite())
        return false;
    bytesWritten = m_Contents->Write(position, size, data);
    m_Position = position + bytesWritten;
    return true;
}

bool MemoryFile::Write(uint64_t size, const void* data, uint64_t& bytesWritten)
{
    return WriteAt(m_Position, size, data, bytesWritten);
}

bool MemoryFile::Seek(int64_t offset, int origin)
{
    if (m_Contents == nullptr)
        return false;
    // 128 bits hold any unsigned 64-bit size or position plus or minus a signed 64-bit offset, so
    // the range check below sees the true target. From position 30, an offset of -40 gives -10 and
    // fails instead of wrapping.
    const __int128 size = m_Contents->Size();
    __int128 target = offset;
    if (origin == kFileSeekEnd)
        target = size - offset;
    else if (origin == kFileSeekCurrent)
        target = __int128(m_Position) + offset;
    if (target < 0 || target > size)
        return false;
    m_Position = uint64_t(target);
    return true;
}

bool MemoryFile::SetLength(uint64_t size)
{
    if (!CanWrite())
        return false;
    // The cursor stays where it was, so after shortening it can lie past the end; Read then gives
    // 0 bytes until a Seek or growth.
    m_Contents->SetLength(size);
    return true;
}

uint64_t MemoryFile::Size()
{
    return m_Contents != nullptr ? m_Contents->Size() : 0;
}

void CreateMemoryFileEntry(FileEntryData& entry, MemoryLabel label, uint32_t mode, void* bytes, uint64_t size,
                           bool takeOwnership)
{
    MemoryFileData* contents = OMBRA_NEW(SingleBlockMemoryFileData, label)(label, bytes, size, takeOwnership);
    MemoryFile* file = OMBRA_NEW(MemoryFile, label)(label, contents, mode);
    contents->Release();  // the file holds the only reference now
    AttachOpenFileToEntry(entry, file, label, true);
}

void MakeFileEntryForFile(FileEntryData& entry, MemoryLabel label, IFile* file)
{
    AttachOpenFileToEntry(entry, file, label, false);
}
