#pragma once
// Resource images: companion files of a serialized file that hold bulk data
// (pixels, vertices) outside the object bytes. A serialized file owns up to
// three, handed over when it is opened; the plain read backend passes the
// group to the objects it reads, which find their bulk data there.
//
// Slots and the extension appended to the serialized file's path:
//   0 "resG", 1 "res" (both read whole into memory when the file opens),
//   2 "resS" (streamed; never loaded into a slot by the persistent manager).

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"

enum ResourceImageSlot : int
{
    kResourceImageGPU = 0,
    kResourceImageDefault = 1,
    kResourceImageStreamed = 2,
    kResourceImageSlotCount = 3,
};

inline constexpr const char* kResourceImageExtensions[kResourceImageSlotCount] = {"resG", "res", "resS"};

struct ResourceImage
{
    dynamic_array<uint8_t> bytes = dynamic_array<uint8_t>(kMemResource);
};

// Owning: the group deletes its images (OMBRA_DELETE with kMemResource) when
// Free is called; a moved-from group is empty.
struct ResourceImageGroup
{
    ResourceImage* images[kResourceImageSlotCount] = {};

    ResourceImageGroup() = default;
    ResourceImageGroup(const ResourceImageGroup&) = delete;
    ResourceImageGroup& operator=(const ResourceImageGroup&) = delete;
    ResourceImageGroup(ResourceImageGroup&& other) noexcept { TakeFrom(other); }
    ResourceImageGroup& operator=(ResourceImageGroup&& other) noexcept
    {
        if (this != &other)
        {
            Free();
            TakeFrom(other);
        }
        return *this;
    }
    ~ResourceImageGroup() { Free(); }

    const ResourceImage* Get(ResourceImageSlot slot) const { return images[slot]; }
    void Free();

private:
    void TakeFrom(ResourceImageGroup& other)
    {
        for (int i = 0; i < kResourceImageSlotCount; ++i)
        {
            images[i] = other.images[i];
            other.images[i] = nullptr;
        }
    }
};
