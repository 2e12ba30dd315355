#pragma once
// The GI kit's base layer (namespace Geo): the 16-byte object id, releasable
// objects, the kit's byte streams, its installable allocator and its error
// channel. The rest of the kit (namespace Enlighten) builds on these.
//
// The GI kit is a small deterministic global-illumination solver of our own:
// it reads the precomputed data of GI systems and probe sets, takes lights,
// an environment and surface albedo and emission, and writes irradiance and
// directionality into textures and spherical-harmonics lighting into probe
// outputs, on a worker thread of its own and a group of solver threads. It
// knows nothing of the engine: it uses the core services' threads and mutex,
// the platform semaphore and std::atomic, and reaches memory and error
// reporting only through what is installed here.
//
// Contract:
// - GeoGuid: two unsigned 64-bit halves; ids order by the first half, then
//   the second, both as unsigned numbers. The zero id names nothing.
// - Memory: every kit allocation goes through GetMemoryAllocator() with a
//   size, an alignment (a power of two, at least 8) and a description of what
//   it is for; the same object frees it. Without an installed allocator the
//   kit's own AnsiAllocator (the C library heap) serves. Install before the
//   first kit object is made and uninstall after the last is gone.
// - Errors: the kit reports data it refuses ("ReadInputWorkspace failed :
//   invalid data format") through the installed error handler, on the thread
//   that read the data; without one they go to standard error.
// - Streams: IGeoInputStream reads, IGeoStream reads and writes. Read answers
//   the number of whole elements delivered; a stream whose IsOk turned false
//   stays bad. Readers of the kit check IsOk once after a whole record.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace Geo
{
struct GeoGuid
{
    uint64_t A = 0;
    uint64_t B = 0;

    static GeoGuid Create(uint64_t a, uint64_t b) { return GeoGuid{a, b}; }
    bool IsValid() const { return A != 0 || B != 0; }

    friend bool operator==(const GeoGuid& x, const GeoGuid& y) { return x.A == y.A && x.B == y.B; }
    friend bool operator!=(const GeoGuid& x, const GeoGuid& y) { return !(x == y); }
    friend bool operator<(const GeoGuid& x, const GeoGuid& y) { return x.A != y.A ? x.A < y.A : x.B < y.B; }
};
static_assert(sizeof(GeoGuid) == 16);

// 32 lower-case hexadecimal digits of the id's bytes in memory order.
void GeoGuidToString(const GeoGuid& id, char (&text)[33]);

// A kit object that its owner gives back with Release (which also frees it).
class IGeoReleasable
{
public:
    virtual void Release() = 0;

protected:
    virtual ~IGeoReleasable() = default;
};

// --- memory ------------------------------------------------------------------------------

class IGeoMemoryAllocator
{
public:
    virtual ~IGeoMemoryAllocator() = default;
    // Null when the memory cannot be had.
    virtual void* Allocate(size_t size, size_t alignment, const char* description) = 0;
    virtual void Free(void* block, const char* description) = 0;
};

// The C library heap.
class AnsiAllocator final : public IGeoMemoryAllocator
{
public:
    void* Allocate(size_t size, size_t alignment, const char* description) override;
    void Free(void* block, const char* description) override;
};

// The allocator the kit uses (null restores its own AnsiAllocator).
void SetMemoryAllocator(IGeoMemoryAllocator* allocator);
IGeoMemoryAllocator& GetMemoryAllocator();

inline void* AlignedMalloc(size_t size, size_t alignment, const char* description)
{
    return GetMemoryAllocator().Allocate(size, alignment < 8 ? 8 : alignment, description);
}
inline void AlignedFree(void* block, const char* description)
{
    if (block != nullptr)
        GetMemoryAllocator().Free(block, description);
}

// Constructs a kit object in kit memory; null when the memory cannot be had.
template <class T, class... Arguments>
T* GeoNew(const char* description, Arguments&&... arguments)
{
    void* block = AlignedMalloc(sizeof(T), alignof(T) < 16 ? 16 : alignof(T), description);
    return block != nullptr ? new (block) T(static_cast<Arguments&&>(arguments)...) : nullptr;
}
template <class T>
void GeoDelete(T* object, const char* description)
{
    if (object == nullptr)
        return;
    object->~T();
    AlignedFree(object, description);
}

// --- errors ------------------------------------------------------------------------------

using ErrorHandler = void (*)(const char* message);
// The handler of the kit's error messages (null: standard error).
void SetErrorHandler(ErrorHandler handler);
void ReportError(const char* message);

// --- streams -----------------------------------------------------------------------------

class IGeoInputStream
{
public:
    virtual ~IGeoInputStream() = default;
    // Reads up to count elements of size bytes; the number of whole elements read.
    virtual size_t Read(void* destination, size_t size, size_t count) = 0;
    // Appends 1024-byte reads to `out` until IsEof.
    virtual bool ReadAll(std::vector<uint8_t>& out);
    virtual int64_t Tell() = 0;
    virtual bool Seek(int64_t position) = 0;
    virtual bool IsEof() = 0;
    virtual bool IsOk() = 0;
};

class IGeoStream : public IGeoInputStream
{
public:
    // The element count, or 0 on failure.
    virtual size_t Write(const void* source, size_t size, size_t count) = 0;
};

// A stream over bytes in memory: reads the bytes it was given, or collects
// what is written. Reading past the end delivers what is there and turns it
// bad; seeking past the end succeeds and the next read fails.
class GeoMemoryStream final : public IGeoStream
{
public:
    GeoMemoryStream() = default;
    GeoMemoryStream(const void* bytes, size_t size);

    size_t Read(void* destination, size_t size, size_t count) override;
    int64_t Tell() override { return int64_t(m_Position); }
    bool Seek(int64_t position) override;
    bool IsEof() override { return m_Position >= m_Bytes.size(); }
    bool IsOk() override { return m_IsOk; }
    size_t Write(const void* source, size_t size, size_t count) override;

    const std::vector<uint8_t>& GetBytes() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
    uint64_t m_Position = 0;
    bool m_IsOk = true;
};
}  // namespace Geo
