#pragma once
// ProbeSetPositions: the positions of a probe set's probes, as its "pos" data
// file holds them: a 32-bit count n, then n records of 16 bytes (x, y, z, w
// floats, little-endian), read straight into the array.
//
// Contract:
// - Made and freed through the GI kit's allocator (Create / Destroy,
//   descriptions "ProbeSetPositions" and "ProbeSetPositions ptr"); the array
//   has label "DynamicArray".
// - Read refuses a count above kMaxProbeCount or more records than the
//   stream holds before it sizes the array, and a stream that delivers
//   fewer; a refused read leaves the array empty.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/Vector4.h"

namespace Geo
{
class IGeoInputStream;
}

struct ProbeSetPositions
{
    static constexpr uint32_t kMaxProbeCount = 1u << 20;

    static ProbeSetPositions* Create();
    static void Destroy(ProbeSetPositions* positions);

    bool Read(Geo::IGeoInputStream& stream);

    dynamic_array<Vector4f> m_Positions{kMemDynamicArray};
};
static_assert(sizeof(Vector4f) == 16);
