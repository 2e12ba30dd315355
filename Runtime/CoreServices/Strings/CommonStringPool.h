#pragma once
// CommonStringPool: finds the common-string block's own copy of a text, so
// that any text equal to a common name can be replaced by the block pointer.
//
// Contract:
// - One pool per process (GetCommonStringPool). The static start-up pass
//   builds it and the static clean-up pass destroys it; a call before the
//   start-up pass builds it on the spot.
// - Read-only once built: Find may run on any thread.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Memory/MemoryLabels.h"
#include "Runtime/CoreServices/Strings/CommonStrings.h"

class CommonStringPool
{
public:
    static constexpr uint32_t kBucketCount = 20;

    explicit CommonStringPool(MemoryLabel label = kMemString);

    // Null for null; the text itself when it points into the block; otherwise
    // the block's copy of an equal name, or null when it is not a common name.
    const char* Find(const char* text) const;

    struct Entry
    {
        uint32_t hash;
        const char* text;
    };
    const dynamic_array<Entry, 8>& GetBucket(uint32_t index) const { return m_Buckets[index]; }

private:
    [[maybe_unused]] MemoryLabel m_Label;
    dynamic_array<Entry, 8> m_Buckets[kBucketCount];
};

CommonStringPool& GetCommonStringPool();
