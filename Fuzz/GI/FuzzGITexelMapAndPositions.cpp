// libFuzzer target: the engine's readers of texel maps ("ecm") and probe
// positions ("pos") over hostile bytes in memory, fast enough to explore
// their counts and sizes widely. Input layout: byte 0 even reads a texel
// map, odd probe positions; the rest is the stream. A read that succeeds
// must hold exactly what it claims.
// Seeds: FuzzGIDataSeeds writes the data builder's "ecm" and "pos" files.
// Any crash, leak, hang or sanitizer report is a fault.

#include <cstdlib>

#include "Fuzz/FuzzSupport.h"
#include "Runtime/GI/Enlighten/GIDataStreams.h"
#include "Runtime/GI/GIKitServices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (FuzzSupport::Quiet(), InstallGIKitServices(), true);
    if (size < 1 || !ready)
        return 0;
    Geo::GeoMemoryStream stream(data + 1, size - 1);
    if (data[0] % 2 == 0)
    {
        TexelMap* map = CreateTexelMap(0, 0);
        if (map != nullptr && ReadTexelMap(stream, *map) && map->values != nullptr)
        {
            const int64_t count = int64_t(map->width) * map->height;
            if (count <= 0 || uint64_t(count) * 4 + 8 > size - 1)
                std::abort();
            volatile uint32_t last = map->values[count - 1];
            (void)last;
        }
        DestroyTexelMap(map);
    }
    else
    {
        ProbeSetPositions* positions = ProbeSetPositions::Create();
        if (positions != nullptr && positions->Read(stream) && positions->m_Positions.size() * 16 + 4 > size - 1)
            std::abort();
        ProbeSetPositions::Destroy(positions);
    }
    return 0;
}
