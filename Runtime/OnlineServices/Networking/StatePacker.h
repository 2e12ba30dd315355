#pragma once
// StatePacker: one pass that reads or writes a sequence of typed values
// (a view's state, a call's parameters) from or to a kit bit stream,
// optionally against the previous state of the same sequence so that an
// unchanged value costs one bit.
//
// Contract:
// - One packer per pass; the sender and the receiver call the same
//   operations in the same order. The stream, the previous state and the
//   next-state buffer are borrowed for the pass.
// - Delta packing is on when a next-state buffer is given: each operation
//   then appends the value it used to it, and integers, bytes, floats and
//   view ids travel as a change bit (0: the previous value, 1: the new value
//   follows). Bools and byte blocks always travel whole.
// - State bytes are a plain concatenation in operation order: 1 byte per
//   bool (0 or 1) and per byte, 4 per integer and per float (little-endian),
//   12 per view id (prefix, id, type), a 32-bit length and the bytes per
//   block. A previous value past the end of the previous state reads as 0.
// - A float is unchanged when the tolerance is at least the absolute
//   difference; a NaN difference counts as changed.
// - Writing: IsChanged says whether anything needs sending (anything at all
//   without delta packing). Reading never stops at a missing bit: it clears
//   IsOk, keeps the previous (or present) value and goes on; the caller
//   checks IsOk once at the end.
//
// Compact view ids (WriteViewId), by their first bits:
//   0 0    scene id, prefix <= 15, id < 1024     prefix 4 bits, id 10 bits  (16)
//   0 1    allocated id <= 16383                 id 14 bits                 (16)
//   1 0 0  scene id < 16384, prefix <= 32767     prefix 15 bits, id 14 bits (32)
//   1 0 1  allocated id <= 536870911             id 29 bits                 (32)
// An id outside these forms writes nothing (WriteViewId returns false).
// ReadViewId fails, consuming nothing, when the bits of the form are not
// there or the form is 1 1 (no writer makes it).

#include <cstdint>
#include <vector>

#include "Platform/NetKit/BitStream.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/OnlineServices/Networking/NetworkViewID.h"

bool WriteViewId(NetKit::BitStream& stream, const NetworkViewID& viewID);
bool ReadViewId(NetKit::BitStream& stream, NetworkViewID& viewID);

class StatePacker
{
public:
    // `nextState` null switches delta packing off; `previous` may be null
    // (every previous value is then 0).
    StatePacker(NetKit::BitStream& stream, std::vector<uint8_t>* nextState, const uint8_t* previous,
                int32_t previousSize, bool reading);

    void SerializeBool(bool& value);
    void SerializeByte(uint8_t& value);
    void SerializeInt(int32_t& value);
    void SerializeFloat(float& value, float tolerance);
    void SerializeVector3(Vector3f& value, float tolerance);
    void SerializeQuaternion(Quaternionf& value, float tolerance);
    // `length` raw bytes (blocks are used without delta packing).
    void SerializeBlock(uint8_t* data, int32_t length);
    void SerializeViewId(NetworkViewID& value);

    bool IsReading() const { return m_IsReading; }
    bool IsChanged() const { return m_Changed; }
    bool IsOk() const { return m_Ok; }
    bool IsDeltaPacking() const { return m_NextState != nullptr; }

private:
    void ReadPrevious(void* value, int32_t size);
    void AppendNext(const void* value, int32_t size);
    template <class T>
    void SerializeValue(T& value, float tolerance);

    NetKit::BitStream* m_BitStream;
    int32_t m_PreviousPos = 0;
    const uint8_t* m_PreviousData;
    int32_t m_PreviousSize;
    std::vector<uint8_t>* m_NextState;
    int32_t m_NextPos = 0;
    bool m_Changed = false;
    bool m_IsReading;
    bool m_Ok = true;
};
