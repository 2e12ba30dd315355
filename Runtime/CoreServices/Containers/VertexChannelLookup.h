#pragma once
// GetVertexChannelIterator: one vertex channel of a mesh's vertex data, asked
// for by format and minimum dimension. Callers that can only read one layout
// (bytes of colour, floats of position) use it instead of MakeStrideIterator,
// which hands out a channel in whatever layout it has.
//
// Contract: the iterator starts at the first vertex with the channel's
// stride; when the channel is absent, has another format, fewer dimensions,
// or there is no vertex storage, the result is a null pointer with stride 0.

#include "Runtime/CoreServices/Containers/VertexData.h"

template <class T>
StrideIterator<T> GetVertexChannelIterator(const VertexData& vertexData, int channel, ChannelFormat format,
                                           int minimumDimension)
{
    const bool known = channel >= 0 && channel < kShaderChannelCount;
    if (!known || vertexData.data == nullptr)
        return StrideIterator<T>(nullptr, 0);
    const ChannelInfo& info = vertexData.channels[channel];
    if (!info.IsValid() || info.format != format || int(info.dimension) < minimumDimension)
        return StrideIterator<T>(nullptr, 0);
    return vertexData.MakeStrideIterator<T>(channel);
}
