/*
 * Lets an already open file object be used through a file entry. The adapter forwards reads,
 * writes and seeks to the one file it holds and changes the entry only in Open and Close.
 * AttachOpenFileToEntry creates the adapter and Close ends its life. AdoptOpenedFile is the other
 * route, where a handler serves the file itself and no adapter is made.
 */
#include "Runtime/FileSystem/IFile.h"

#include <new>

IFileAdapter::IFileAdapter(IFile* file, MemoryLabel label, bool ownsFile)
    : m_File(file), m_Label(label), m_OwnsFile(ownsFile)
{
}

bool IFileAdapter::Open(FileEntryData& entry, uint32_t mode, uint32_t flags)
{
    // The file is not reopened or rewound, so reading goes on from wherever it was left.
    entry.m_File = m_File;
    entry.m_Error = kFileErrorNone;
    return true;
}

bool IFileAdapter::ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    // Without a file this fails before bytesRead is written, so the caller's value stays.
    return m_File != nullptr && m_File->ReadAt(position, size, buffer, bytesRead);
}

bool IFileAdapter::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    return m_File != nullptr && m_File->Read(size, buffer, bytesRead);
}

bool IFileAdapter::WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* data,
                           uint64_t& bytesWritten)
{
    return m_File != nullptr && m_File->WriteAt(position, size, data, bytesWritten);
}

bool IFileAdapter::Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t& bytesWritten)
{
    return m_File != nullptr && m_File->Write(size, data, bytesWritten);
}

bool IFileAdapter::Close(FileEntryData& entry)
{
    bool result = true;
    if (m_OwnsFile && m_File != nullptr)
    {
        result = m_File->Close();
        m_File->~IFile();
        // The destructor call and FreeMemory stand in for delete, because the block came from the
        // labelled allocator.
        FreeMemory(m_File, m_Label);
    }
    entry.m_File = nullptr;
    entry.m_AccessorHandler = nullptr;

    // The adapter serves one open-close cycle and goes away with it.
    const MemoryLabel label = m_Label;
    // The label was copied first because m_Label ends with the object; from here on only locals
    // may be used.
    this->~IFileAdapter();
    FreeMemory(this, label);
    return result;
}

bool IFileAdapter::Seek(FileEntryData& entry, int64_t offset, int origin)
{
    return m_File != nullptr && m_File->Seek(offset, origin);
}

uint64_t IFileAdapter::Position(FileEntryData& entry)
{
    return m_File != nullptr ? m_File->Position() : 0;
}

bool IFileAdapter::SetLength(FileEntryData& entry, uint64_t size)
{
    return m_File != nullptr && m_File->SetLength(size);
}

uint64_t IFileAdapter::Size(FileEntryData& entry)
{
    return m_File != nullptr ? m_File->Size() : 0;
}

bool AdoptOpenedFile(FileSystemHandler& handler, FileEntryData& entry, IFile* file)
{
    if (!file->IsValid())
    {
        // Ownership passes to this function even on failure, so the caller must not touch the file
        // after false.
        OMBRA_DELETE(file, kMemFile);
        entry.m_Error = kFileErrorOther;
        return false;
    }
    entry.m_Handler = &handler;
    entry.m_AccessorHandler = &handler;
    entry.m_File = file;
    entry.m_Error = kFileErrorNone;
    return true;
}

void AttachOpenFileToEntry(FileEntryData& entry, IFile* file, MemoryLabel label, bool ownsFile)
{
    // Must come before the fields are overwritten, while the entry still knows its former handler.
    entry.Detach();
    entry.m_Path[0] = '\0';
    entry.m_Handler = nullptr;
    entry.m_File = nullptr;
    entry.m_Error = kFileErrorNone;
    void* memory = AllocateMemory(sizeof(IFileAdapter), alignof(IFileAdapter), label);
    entry.m_AccessorHandler = new (memory) IFileAdapter(file, label, ownsFile);
}
