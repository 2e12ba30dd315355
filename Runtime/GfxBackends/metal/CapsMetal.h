#pragma once
// Capability detection of the Metal device: fills GraphicsCaps (and its Metal
// part) from what the Metal device answers. Runs before the device object
// exists; the record does not change afterwards.

#include <cstdint>

namespace metal
{
class MTLDevice;
}
struct GraphicsCaps;
class MetalShellHooks;

// Logs "Initializing Metal device caps: <name>" and fills every field the
// Metal back end owns. `shell` answers the system version questions.
void InitializeMetalDeviceCaps(metal::MTLDevice& device, MetalShellHooks& shell, GraphicsCaps& caps);

// The sample-count mask: bit n for each of 2, 4 and 8 samples that the device
// supports, or all three when it does not answer the question.
std::uint32_t GetMetalMSAASampleCountMask(const metal::MTLDevice& device);
