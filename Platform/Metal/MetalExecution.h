#pragma once
// What the stand-in's GPU thread does with recorded passes: the clears and
// store actions of render passes, multisample resolves, blit copies and
// mipmap generation, on the CPU. Internal to the Metal stand-in.

#include <cstdint>

#include "Platform/Metal/MetalCommands.h"

namespace metal
{

// Bytes a region of texels takes in buffer memory with these pitches (0: tight).
uint64_t BufferSpan(MTLPixelFormat format, const MTLSize& size, uint32_t bytesPerRow, uint32_t bytesPerImage);

void ExecutePass(PassRecord& pass);

// The byte every texel of an attachment holds after a don't-care store.
constexpr uint8_t kDontCareFill = 0xDD;

}  // namespace metal
