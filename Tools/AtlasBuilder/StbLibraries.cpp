// The stb single-header libraries the atlas tool uses, compiled once here
// (this file is built without the project's warnings: the code is not ours).
// The packer's sort is stable, so sprites of one size keep their name order
// on every C library and the tool's output never depends on it.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <numeric>
#include <vector>

namespace
{

void StableSort(void* base, std::size_t count, std::size_t size, int (*compare)(const void*, const void*))
{
    auto* bytes = static_cast<unsigned char*>(base);
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return compare(bytes + a * size, bytes + b * size) < 0; });
    std::vector<unsigned char> sorted(count * size);
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(sorted.data() + i * size, bytes + order[i] * size, size);
    std::memcpy(bytes, sorted.data(), sorted.size());
}

}  // namespace

#define STBRP_SORT StableSort
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>

#define STBI_ONLY_PNG
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>
