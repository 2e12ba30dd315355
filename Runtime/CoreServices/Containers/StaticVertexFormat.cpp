/*
 * Constructing a StaticVertexFormat appends it to one global linked list, which ResolveAll later
 * walks, storing in each format what the callback returns for its channel mask.
 */
#include "Runtime/CoreServices/Containers/VertexData.h"

// Constant-initialised: declarations in any static constructor find the list.
constinit StaticVertexFormat* StaticVertexFormat::s_First = nullptr;
constinit StaticVertexFormat* StaticVertexFormat::s_Last = nullptr;

StaticVertexFormat::StaticVertexFormat(uint32_t channelMask) : m_ChannelMask(channelMask)
{
    if (s_Last != nullptr)
        s_Last->m_Next = this;
    else
        s_First = this;
    s_Last = this;
}

void StaticVertexFormat::ResolveAll(void* (*resolve)(uint32_t channelMask))
{
    ForEach([resolve](StaticVertexFormat& format) { format.SetResolved(resolve(format.GetChannelMask())); });
}
