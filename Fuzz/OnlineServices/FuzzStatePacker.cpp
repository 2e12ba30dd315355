// libFuzzer target: compact view ids and state packer reads from hostile
// bits. Byte 0 chooses delta packing (bit 0) and how many of the next bytes
// are the previous state (bits 1-7); then one byte counts the operations (at
// most 64), each following byte names one (its value modulo 8), and what is
// left is the stream. Reading never stops: the packer must keep every read
// inside the stream and the previous state, and only clear its flag.
// Any crash, leak, hang or sanitizer report is a fault.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Runtime/OnlineServices/Networking/StatePacker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const bool delta = (data[0] & 1) != 0;
    size_t position = 1;
    const size_t previousSize = std::min<size_t>(data[0] >> 1, size - position);
    const uint8_t* previous = data + position;
    position += previousSize;
    if (position >= size)
        return 0;
    const size_t operationCount = std::min<size_t>({data[position], 64, size - position - 1});
    ++position;
    const uint8_t* operations = data + position;
    position += operationCount;
    NetKit::BitStream stream(data + position, size - position, false);
    NetworkViewID first;
    ReadViewId(stream, first);
    stream.ResetReadPointer();

    std::vector<uint8_t> next;
    StatePacker packer(stream, delta ? &next : nullptr, previous, int32_t(previousSize), true);
    for (const uint8_t* op = operations; op < operations + operationCount; ++op)
    {
        bool flag = false;
        uint8_t byte = 0;
        int32_t number = 0;
        float value = 0.0f;
        Vector3f vector;
        Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
        NetworkViewID viewID;
        uint8_t block[16];
        switch (*op % 8)
        {
        case 0: packer.SerializeBool(flag); break;
        case 1: packer.SerializeByte(byte); break;
        case 2: packer.SerializeInt(number); break;
        case 3: packer.SerializeFloat(value, 0.01f); break;
        case 4: packer.SerializeVector3(vector, 0.0f); break;
        case 5: packer.SerializeQuaternion(rotation, 0.0f); break;
        case 6: packer.SerializeViewId(viewID); break;
        default: packer.SerializeBlock(block, int32_t(*op % 17)); break;
        }
    }
    return 0;
}
