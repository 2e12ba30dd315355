#pragma once
// StreamedResource: the stored reference to a byte range of a file (sound
// and texture data kept beside a serialized file and streamed on demand).
//
// Contract:
// - Fields in stored order: m_Source, the file path as stored; m_Offset and
//   m_Size, the byte range. Two are equal when all three are.
// - Stored form (one Transfer for every backend): "m_Source" as "string",
//   then alignment to 4, then "m_Offset" and "m_Size" as "UInt64"; each field
//   carries meta flag 1. In binary: 4-byte length, characters, padding to a
//   multiple of 4, two 8-byte values.
// - m_Source comes from data files, so it is never opened as it stands:
//   ResolveStreamedResourcePath confines it to the data folder and to paths
//   that mounted handlers (archives) serve, and RequestStreamedResourceRead
//   reads only what that allows. The asynchronous reader applies the same
//   confinement to every path it is asked to read (texture streams
//   included), so no streaming record can reach a file outside.

#include <cstdint>

#include "Runtime/CoreServices/Strings/CoreString.h"

struct ReadCommand;

// Meta flag of the three stored fields.
constexpr uint32_t kStreamedResourceFieldMetaFlags = 1;

struct StreamedResource
{
    core::string m_Source;
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;

    static const char* GetTypeString() { return "StreamedResource"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    friend bool operator==(const StreamedResource& a, const StreamedResource& b)
    {
        return a.m_Offset == b.m_Offset && a.m_Size == b.m_Size && a.m_Source == b.m_Source;
    }
    friend bool operator!=(const StreamedResource& a, const StreamedResource& b) { return !(a == b); }
};

template <class TransferFunction>
void StreamedResource::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Source, "m_Source", kStreamedResourceFieldMetaFlags);
    transfer.Align();
    transfer.Transfer(m_Offset, "m_Offset", kStreamedResourceFieldMetaFlags);
    transfer.Transfer(m_Size, "m_Size", kStreamedResourceFieldMetaFlags);
}

// The path a stored source may be read from, in resolved. Accepted: a path a
// mounted handler claims, as it is; an absolute path inside the data folder;
// a relative path, taken inside the data folder. "\\" reads as "/". Refused
// (reported, false): an empty source, any ".." component, and anything else.
bool ResolveStreamedResourcePath(const core::string& source, core::string& resolved);
// The same without the report.
bool ConfineStreamedResourcePath(const core::string& source, core::string& resolved);

// Fills the command with the resource's range (kind read, into buffer, which
// must hold m_Size bytes) and requests it from the asynchronous reader. A
// source that ResolveStreamedResourcePath refuses fails the command at once
// (status kReadCommandFailed) and returns false.
bool RequestStreamedResourceRead(const StreamedResource& resource, void* buffer, ReadCommand& command);
