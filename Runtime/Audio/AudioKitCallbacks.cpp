/*
 * Serves the kit's memory and file requests from the engine. The memory functions turn the kit's
 * memory type into a label through one shared mapping and forward the call. The file functions
 * pass a heap-allocated FileAccessor through the kit as an opaque handle: open creates it, read
 * and seek use it, and close destroys it.
 */
#include "Runtime/Audio/AudioKitCallbacks.h"

#include <cstdint>
#include <new>

#include "Runtime/Audio/AudioMessages.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/FileSystem/Async/StreamedResource.h"
#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/FileUtilities.h"

using namespace AudioKit;

namespace
{
constexpr std::size_t kKitAlignment = 16;

FileAccessor* NewAccessor()
{
    // Allowed to fail, so that AudioKitFileOpen can answer ERR_MEMORY on null.
    void* memory = AllocateMemory(sizeof(FileAccessor), alignof(FileAccessor) > 16 ? alignof(FileAccessor) : 16,
                                  kMemAudio, kAllocateOptionsCanFail, __FILE__, __LINE__);
    return memory != nullptr ? new (memory) FileAccessor() : nullptr;
}

void DeleteAccessor(FileAccessor* accessor)
{
    // The memory came from AllocateMemory and placement new, so the destructor is run by hand and
    // the block freed under the same label; a plain delete would not match.
    accessor->~FileAccessor();
    FreeMemory(accessor, kMemAudio);
}
}  // namespace

MemoryLabel GetAudioKitMemoryLabel(MemoryType type)
{
    // Bits above the low 16 are ignored: 0x10004 is treated as 4, sample data. The match is exact,
    // so a mix of types such as 3 takes the default label.
    switch (type & 0xFFFFu)
    {
    case MEMORY_STREAM_FILE:
    case MEMORY_STREAM_DECODE: return kMemAudioKitStream;
    case MEMORY_SAMPLEDATA: return kMemAudioKitSample;
    case MEMORY_DSP_BUFFER: return kMemAudioKitExtraDSP;
    default: return kMemAudioKit;
    }
}

void* AudioKitAlloc(unsigned int size, MemoryType type)
{
    return AllocateMemory(size, kKitAlignment, GetAudioKitMemoryLabel(type), kAllocateOptionsNone, "", __LINE__);
}

void* AudioKitRealloc(void* pointer, unsigned int size, MemoryType type)
{
    return ReallocateMemory(pointer, size, kKitAlignment, GetAudioKitMemoryLabel(type), kAllocateOptionsNone, "",
                            __LINE__);
}

void AudioKitFree(void* pointer, MemoryType type)
{
    FreeMemory(pointer, GetAudioKitMemoryLabel(type));
}

Result AudioKitFileOpen(const char* name, unsigned int* filesize, void** handle)
{
    FileAccessor* accessor = NewAccessor();
    if (accessor == nullptr)
        return ERR_MEMORY;
    // The kit opens what stored clips name: such names stay inside the data
    // folder or a mounted archive (relative ones are taken inside the data
    // folder), whatever they say.
    core::string confined;
    // Null is tested before a string is built from the name.
    if (name == nullptr || !ConfineStreamedResourcePath(core::string(name), confined))
    {
        ErrorStringFormat(AudioMessages::kFileOutsideData, name != nullptr ? name : "");
        DeleteAccessor(accessor);
        return ERR_FILE_NOTFOUND;
    }
    const core::string path = GetAbsolutePath(confined);
    if (!accessor->Open(path.c_str(), kFileOpenRead))
    {
        DeleteAccessor(accessor);
        return ERR_FILE_NOTFOUND;
    }
    const std::uint64_t size = accessor->Size();
    // The kit takes a 32-bit size: 4294967295 still fits, while 4294967296 would be cut to 0.
    if (size > 0xFFFFFFFFull)
    {
        ErrorStringFormat(AudioMessages::kFileTooLarge, name);
        accessor->Close();
        DeleteAccessor(accessor);
        return ERR_FILE_BAD;
    }
    if (filesize != nullptr)
        *filesize = static_cast<unsigned int>(size);
    if (handle != nullptr)
        *handle = accessor;
    else
    {
        // Nobody could ever close it.
        accessor->Close();
        DeleteAccessor(accessor);
    }
    return OK;
}

Result AudioKitFileClose(void* handle)
{
    if (handle == nullptr)
        return ERR_FILE_BAD;
    FileAccessor* accessor = static_cast<FileAccessor*>(handle);
    // The accessor is destroyed even when Close fails, so the handle is dead after this call
    // whatever the result.
    const bool closed = accessor->Close();
    DeleteAccessor(accessor);
    return closed ? OK : ERR_FILE_BAD;
}

Result AudioKitFileRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread)
{
    if (handle == nullptr)
        return ERR_INTERNAL;
    std::uint64_t read = 0;
    if (!static_cast<FileAccessor*>(handle)->Read(sizebytes, buffer, read))
        return ERR_FILE_BAD;
    // The count is stored before the result is chosen: with 4096 bytes asked and 1000 left, the
    // kit gets 1000 and ERR_FILE_EOF. A read that ends exactly at the end of the file still
    // answers OK.
    if (bytesread != nullptr)
        *bytesread = static_cast<unsigned int>(read);
    return read < sizebytes ? ERR_FILE_EOF : OK;
}

Result AudioKitFileSeek(void* handle, unsigned int position)
{
    if (handle == nullptr)
        return ERR_INTERNAL;
    // Positions count from the start of the file, and 32 bits reach all of it because open refuses
    // larger files.
    return static_cast<FileAccessor*>(handle)->Seek(position, kFileSeekBegin) ? OK : ERR_FILE_BAD;
}
