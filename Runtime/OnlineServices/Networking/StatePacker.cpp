/*
 * Moves typed values between variables and a bit stream, in a direction fixed at construction.
 * Bytes, integers, floats and view ids go through SerializeValue, which fetches the old value with
 * ReadPrevious, handles the change bit and records the value used with AppendNext. The two state
 * cursors advance by the same size for each such value, which keeps old and new bytes aligned.
 * Bools and blocks have their own paths, and view ids get their compact form from WriteViewId and
 * ReadViewId.
 */
#include "Runtime/OnlineServices/Networking/StatePacker.h"

#include <cmath>
#include <cstring>
#include <type_traits>

// --- view ids ----------------------------------------------------------------------------------

namespace
{
// The limits follow from the field widths: 4 bits hold up to 15, 10 bits stop below 1024, 14 bits
// end at 16383, 15 bits at 32767 and 29 bits at 536870911. Changing one means changing the
// matching width in both the writer and the reader.
constexpr uint32_t kShortSceneMaxPrefix = 15;
constexpr uint32_t kShortSceneIdLimit = 1024;
constexpr uint32_t kShortAllocatedMaxId = 16383;
constexpr uint32_t kLongSceneIdLimit = 16384;
constexpr uint32_t kLongSceneMaxPrefix = 32767;
constexpr uint32_t kLongAllocatedMaxId = 536870911;
constexpr size_t kShortFormBits = 16;
constexpr size_t kLongFormBits = 32;
}  // namespace

// The 16-bit forms are tried first, so an id that fits both takes the shorter one. Scene id 5 with
// prefix 3 takes 16 bits; with prefix 20 it misses the 4-bit field and takes 32.
bool WriteViewId(NetKit::BitStream& stream, const NetworkViewID& viewID)
{
    const uint32_t prefix = uint32_t(viewID.levelPrefix);
    // A negative prefix matches neither scene form, so such an id is not written.
    const bool prefixValid = viewID.levelPrefix >= 0;
    if (viewID.type == NetworkViewID::kScene && prefixValid && prefix <= kShortSceneMaxPrefix &&
        viewID.id < kShortSceneIdLimit)
    {
        stream.WriteBits(0b00, 2);
        stream.WriteBits(prefix, 4);
        stream.WriteBits(viewID.id, 10);
        return true;
    }
    if (viewID.type == NetworkViewID::kAllocated && viewID.id <= kShortAllocatedMaxId)
    {
        stream.WriteBits(0b01, 2);
        stream.WriteBits(viewID.id, 14);
        return true;
    }
    if (viewID.type == NetworkViewID::kScene && prefixValid && prefix <= kLongSceneMaxPrefix &&
        viewID.id < kLongSceneIdLimit)
    {
        stream.WriteBits(0b100, 3);
        stream.WriteBits(prefix, 15);
        stream.WriteBits(viewID.id, 14);
        return true;
    }
    if (viewID.type == NetworkViewID::kAllocated && viewID.id <= kLongAllocatedMaxId)
    {
        stream.WriteBits(0b101, 3);
        stream.WriteBits(viewID.id, 29);
        return true;
    }
    return false;
}

bool ReadViewId(NetKit::BitStream& stream, NetworkViewID& viewID)
{
    // The output is cleared before anything can fail, so a failed read leaves a zero id and not
    // the caller's old one.
    viewID = NetworkViewID();
    if (stream.GetNumberOfUnreadBits() < kShortFormBits)
        return false;
    const size_t start = stream.GetReadOffset();
    bool wide = false;
    stream.Read(wide);
    if (wide)
    {
        // Two of the 32 bits are consumed once this flag is read, so 30 must remain: one for the
        // kind and 29 of payload, which a scene id splits into 15 and 14.
        bool widest = false;
        stream.Read(widest);
        // The 64-bit form carries nothing a writer makes: reading it would
        // shift every later field, so it fails like a short stream.
        if (widest || stream.GetNumberOfUnreadBits() < kLongFormBits - 2)
        {
            stream.SetReadOffset(start);
            return false;
        }
    }
    bool allocated = false;
    stream.Read(allocated);
    uint32_t prefix = 0, id = 0;
    if (allocated)
        stream.ReadBits(id, wide ? 29 : 14);
    else
    {
        stream.ReadBits(prefix, wide ? 15 : 4);
        stream.ReadBits(id, wide ? 14 : 10);
    }
    viewID.levelPrefix = int32_t(prefix);
    viewID.id = id;
    viewID.type = allocated ? NetworkViewID::kAllocated : NetworkViewID::kScene;
    return true;
}

// --- the packer --------------------------------------------------------------------------------

StatePacker::StatePacker(NetKit::BitStream& stream, std::vector<uint8_t>* nextState, const uint8_t* previous,
                         int32_t previousSize, bool reading)
    : m_BitStream(&stream), m_PreviousData(previous),
      m_PreviousSize(previous != nullptr && previousSize > 0 ? previousSize : 0), m_NextState(nextState),
      m_IsReading(reading)
{
}

// The cursor moves on even when the old state is too short. With 6 old bytes, a float at 0 is
// read, and one at 4 fails the test 4 <= 2 and becomes 0 as a whole, without using the 2 bytes
// left.
void StatePacker::ReadPrevious(void* value, int32_t size)
{
    if (m_PreviousPos >= 0 && m_PreviousPos <= m_PreviousSize - size)
        std::memcpy(value, m_PreviousData + m_PreviousPos, size_t(size));
    else
        std::memset(value, 0, size_t(size));
    m_PreviousPos += size;
}

void StatePacker::AppendNext(const void* value, int32_t size)
{
    if (m_NextState == nullptr)
        return;
    // The buffer only grows. One that comes in with content is overwritten from byte 0, and bytes
    // beyond the last value written stay.
    if (m_NextState->size() < size_t(m_NextPos) + size_t(size))
        m_NextState->resize(size_t(m_NextPos) + size_t(size));
    std::memcpy(m_NextState->data() + m_NextPos, value, size_t(size));
    m_NextPos += size;
}

namespace
{
// The overloads for exact types ignore the tolerance; they take it so that SerializeValue can call
// Same alike for every type.
bool Same(uint8_t a, uint8_t b, float)
{
    return a == b;
}
bool Same(int32_t a, int32_t b, float)
{
    return a == b;
}
bool Same(float a, float b, float tolerance)
{
    // False for a NaN difference.
    return std::fabs(a - b) <= tolerance;
}
bool Same(const NetworkViewID& a, const NetworkViewID& b, float)
{
    return a == b;
}

void WriteRaw(NetKit::BitStream& stream, uint8_t value)
{
    stream.Write(value);
}
void WriteRaw(NetKit::BitStream& stream, int32_t value)
{
    stream.Write(value);
}
void WriteRaw(NetKit::BitStream& stream, float value)
{
    stream.Write(value);
}
void WriteRaw(NetKit::BitStream& stream, const NetworkViewID& value)
{
    WriteViewId(stream, value);
}

bool ReadRaw(NetKit::BitStream& stream, uint8_t& value)
{
    return stream.Read(value);
}
bool ReadRaw(NetKit::BitStream& stream, int32_t& value)
{
    return stream.Read(value);
}
bool ReadRaw(NetKit::BitStream& stream, float& value)
{
    return stream.Read(value);
}
bool ReadRaw(NetKit::BitStream& stream, NetworkViewID& value)
{
    // Reads into a local because ReadViewId clears its output on failure, while a failed read here
    // must leave `value` as it was.
    NetworkViewID read;
    if (!ReadViewId(stream, read))
        return false;
    value = read;
    return true;
}

// The state bytes of a view id are its three fields in order.
static_assert(sizeof(NetworkViewID) == 12 && std::is_trivially_copyable_v<NetworkViewID>);
}  // namespace

template <class T>
void StatePacker::SerializeValue(T& value, float tolerance)
{
    // Without a next state there is no change bit: the value travels whole, and any write counts
    // as a change.
    if (m_NextState == nullptr)
    {
        if (m_IsReading)
            m_Ok &= ReadRaw(*m_BitStream, value);
        else
        {
            WriteRaw(*m_BitStream, value);
            m_Changed = true;
        }
        return;
    }
    T previous{};
    ReadPrevious(&previous, int32_t(sizeof(T)));
    if (m_IsReading)
    {
        bool changed = false;
        // Starts as the previous value, so a clear change bit or a missing one both end with the
        // old value in `value` and in the next state.
        T used = previous;
        if (!m_BitStream->Read(changed))
            m_Ok = false;
        else if (changed && !ReadRaw(*m_BitStream, used))
        {
            m_Ok = false;
            used = previous;
        }
        value = used;
        AppendNext(&used, int32_t(sizeof(T)));
        return;
    }
    if (Same(previous, value, tolerance))
    {
        m_BitStream->Write(false);
        // Stores the old value, not the current one, because the receiver still holds the old one.
        // This keeps slow drift from being lost: with tolerance 0.1 and 1.0 last sent, 1.06 is
        // held back, but 1.12 is again compared with 1.0 and is sent.
        AppendNext(&previous, int32_t(sizeof(T)));
        return;
    }
    m_BitStream->Write(true);
    WriteRaw(*m_BitStream, value);
    AppendNext(&value, int32_t(sizeof(T)));
    m_Changed = true;
}

// The bool itself takes one bit, as much as a change bit would, so the previous state serves only
// to decide m_Changed and to keep the cursors in step.
void StatePacker::SerializeBool(bool& value)
{
    if (m_IsReading)
    {
        bool read = value;
        if (!m_BitStream->Read(read))
            m_Ok = false;
        value = read;
    }
    else
        m_BitStream->Write(value);
    if (m_NextState == nullptr)
    {
        m_Changed |= !m_IsReading;
        return;
    }
    uint8_t previous = 0;
    ReadPrevious(&previous, 1);
    const uint8_t used = value ? 1 : 0;
    AppendNext(&used, 1);
    if (!m_IsReading && previous != used)
        m_Changed = true;
}

void StatePacker::SerializeByte(uint8_t& value)
{
    SerializeValue(value, 0.0f);
}

void StatePacker::SerializeInt(int32_t& value)
{
    SerializeValue(value, 0.0f);
}

void StatePacker::SerializeFloat(float& value, float tolerance)
{
    SerializeValue(value, tolerance);
}

// Each component is compared by itself, so under delta packing a move along x alone costs three
// change bits and one float. The tolerance is per axis, not a distance.
void StatePacker::SerializeVector3(Vector3f& value, float tolerance)
{
    SerializeFloat(value.x, tolerance);
    SerializeFloat(value.y, tolerance);
    SerializeFloat(value.z, tolerance);
}

void StatePacker::SerializeQuaternion(Quaternionf& value, float tolerance)
{
    SerializeFloat(value.x, tolerance);
    SerializeFloat(value.y, tolerance);
    SerializeFloat(value.z, tolerance);
    SerializeFloat(value.w, tolerance);
}

// Touches neither the previous nor the next state, and a length of zero or less leaves stream and
// flags alone. Both ends must already agree on the length, since it is not sent here.
void StatePacker::SerializeBlock(uint8_t* data, int32_t length)
{
    if (length <= 0)
        return;
    if (m_IsReading)
        m_Ok &= m_BitStream->ReadBytes(data, size_t(length));
    else
    {
        m_BitStream->WriteBytes(data, size_t(length));
        m_Changed = true;
    }
}

void StatePacker::SerializeViewId(NetworkViewID& value)
{
    SerializeValue(value, 0.0f);
}
