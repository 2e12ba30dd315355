#pragma once
// The work a command buffer asked of the GPU, in words: one line per pass,
// per draw, dispatch and blit command, with the state each draw was recorded
// with (pipeline and depth-stencil states, bound buffers, inline bytes,
// textures and samplers, viewport, scissor, culling) and, the first time a
// pipeline state appears, what it was made with. Tests compare a frame's
// trace with a checked-in one.
//
// Contract:
// - Objects are named "#n", numbered 1, 2, ... in the order their device
//   made them, among the objects the trace names: two runs that make the same
//   objects in the same order give the same text wherever the objects live
//   and whatever else was made before. Objects of a pool whose size depends
//   on how far the GPU lags behind (the options' label prefixes) are named
//   "pooled#n" in the order the trace first meets them and take no part in
//   the numbering of the others. Inline bytes print as their length and an
//   FNV-1a hash of their contents; buffer contents are not read.
// - Read the passes of a committed buffer only (they are stable then); the
//   buffer must stay alive while the trace is made.

#include <string>
#include <vector>

namespace metal
{
class MTLCommandBuffer;

struct MetalTraceOptions
{
    // Objects whose label starts with one of these are pooled.
    std::vector<std::string> pooledLabelPrefixes;
};

// The lines of the buffers' passes, in order; objects numbered over all of
// them together.
std::vector<std::string> DescribeCommandBuffers(const std::vector<const MTLCommandBuffer*>& buffers,
                                                const MetalTraceOptions& options = {});

}  // namespace metal
