/*
 * Gives the persistence fuzzer one object whose templated Transfer serves any backend, so a single
 * field list describes the type tree, writes the bytes and reads them back. FuzzSample holds a
 * list of FuzzStop, and each stop holds a list of FuzzRef, which gives arrays of structures that
 * contain arrays again. MakeFuzzSample fills an instance for the writing side, while readers start
 * from the default member values.
 */
#pragma once
// The class the persistence fuzzer reads, with every kind of field the
// backends handle, and the input layout both fuzzer programs share:
//
//   byte 0      bit 0: the data has the other byte order
//   byte 1      file version of the type-tree blob (1 ... 22)
//   bytes 2-3   length L of the type-tree blob (little-endian)
//   L bytes     the type-tree blob
//   the rest    the object's data

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Serialize/BitField.h"
#include "Runtime/CoreServices/Serialize/Hash128Transfer.h"
#include "Runtime/CoreServices/Serialize/MathTransfer.h"
#include "Runtime/CoreServices/Serialize/PackedBitVector.h"
#include "Runtime/CoreServices/Serialize/StreamingInfo.h"

struct FuzzRef
{
    // Reports an object reference's type name in place of the struct's own, so the tree describes
    // each link as a reference.
    static const char* GetTypeString() { return "PPtr<Object>"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferObjectReference(instanceID);
    }
    int32_t instanceID = 0;
};

struct FuzzStop
{
    DECLARE_SERIALIZE(FuzzStop)
    Vector3f position;
    core::string name;
    std::vector<FuzzRef> links;
};
template <class TransferFunction>
void FuzzStop::Transfer(TransferFunction& transfer)
{
    TRANSFER(position);
    TRANSFER(name);
    // Spelled out so that the flag can travel with the field's name.
    transfer.Transfer(links, "links", kStrongPPtrMask);
}

struct FuzzSample
{
    DECLARE_SERIALIZE(FuzzSample)
    int32_t count = 1;
    bool enabled = true;
    uint16_t small = 2;
    int64_t big = 3;
    double precise = 4;
    core::string name{"sample"};
    dynamic_array<int32_t> numbers = dynamic_array<int32_t>(kMemTest);
    std::vector<core::string> words;
    std::vector<FuzzStop> stops;
    std::vector<std::vector<uint8_t>> nested;
    ColorRGBA32 tint;
    BitField mask;
    Hash128 hash;
    Matrix4x4f matrix;
    AABB bounds;
    AnimationCurve curve;
    Gradient gradient;
    PackedBitVector packed;
    dynamic_array<uint8_t> blob = dynamic_array<uint8_t>(kMemTest);
    StreamingInfo stream;
    float last = 5;
};
// The order of these calls is the data layout: the plain readers follow it without a stored tree,
// so moving, adding or dropping a line changes how existing seeds are read.
template <class TransferFunction>
void FuzzSample::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    TRANSFER(count);
    TRANSFER(enabled);
    // Pads after the one-byte bool. Writer and readers must align at the same points, or the
    // fields that follow would shift.
    transfer.Align();
    TRANSFER(small);
    transfer.Align();
    TRANSFER(big);
    TRANSFER(precise);
    TRANSFER(name);
    TRANSFER(numbers);
    TRANSFER(words);
    TRANSFER(stops);
    TRANSFER(nested);
    TRANSFER(tint);
    TRANSFER(mask);
    TRANSFER(hash);
    TRANSFER(matrix);
    TRANSFER(bounds);
    TRANSFER(curve);
    TRANSFER(gradient);
    TRANSFER(packed);
    // When writing, this carries the blob's length out; when reading, the transfer replaces it
    // with the stored length. The resize has to come before blob.data() is taken, so that the
    // pointer covers blobSize bytes.
    uint32_t blobSize = uint32_t(blob.size());
    transfer.TransferTypeless(&blobSize, "blob");
    if (transfer.IsReading())
        blob.resize_initialized(blobSize, 0, true);
    transfer.TransferTypelessData(blobSize, blob.data());
    transfer.TransferStreamingInfo(stream, "stream");
    TRANSFER(last);
}

// Variant 0 gives the empty cases: count 0, no name, no numbers, no blob. Variant 3 gives count
// 21, the numbers 0 to 8 and the blob bytes 0, 1, 2.
inline FuzzSample MakeFuzzSample(int variant)
{
    FuzzSample s;
    s.count = 7 * variant;
    s.name = variant == 0 ? "" : "Line 4 to the harbour";
    for (int i = 0; i < 3 * variant; ++i)
        s.numbers.push_back(i);
    s.words.push_back(core::string("north"));
    s.words.push_back(core::string(""));
    FuzzStop stop;
    stop.position = Vector3f(1, 2, 3);
    stop.name = "Central";
    stop.links.push_back(FuzzRef{2});
    s.stops.push_back(stop);
    s.stops.push_back(FuzzStop());
    s.nested.push_back({1, 2, 3});
    s.nested.push_back({});
    s.tint = ColorRGBA32(1, 2, 3, 4);
    s.mask.m_Bits = 0x21;
    s.curve.AddKey(Keyframe(0, 1));
    s.curve.AddKey(Keyframe(1, 2));
    // Three items of two bits need six bits, so one data byte is enough.
    s.packed.m_NumItems = 3;
    s.packed.m_Data.push_back(0x5A);
    s.packed.m_BitSize = 2;
    for (int i = 0; i < variant; ++i)
        s.blob.push_back(uint8_t(i));
    s.stream.path = "archive:/x.resS";
    return s;
}
