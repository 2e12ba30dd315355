#pragma once
// The legacy networking's managed types: the value types NetworkPlayer,
// NetworkViewID and NetworkMessageInfo, which arriving remote procedure calls
// and "OnNetworkInstantiate" / "OnSerializeNetworkView" receive, and the
// BitStream a script's "OnSerializeNetworkView" reads or writes its state
// through.
//
// Contract:
// - The value types hold their fields in declaration order and nothing else:
//   the engine fills them by address (NetworkViewID is the engine's three
//   32-bit fields: level prefix, id, type).
// - A BitStream is made by the engine for one pass and bound to its state
//   packer (m_Ptr); each Serialize reads the value into its argument or
//   writes it, in the order the script calls them, through the internal calls
//   "OmbraEngine.BitStream::...". Outside the pass the binding is 0 and every
//   call raises NullReferenceException (from the native side).

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/ValueTypes.h"
#include "ScriptingApi/Math/Vectors.h"

namespace OmbraEngine
{

struct NetworkPlayer
{
    std::int32_t index = -1;

    std::int32_t get_index() const { return index; }

    QUARN_STRUCT("OmbraEngine", NetworkPlayer)
    {
        QUARN_FIELD(index);
        QUARN_METHOD(get_index);
    }
};

struct NetworkViewID
{
    std::int32_t levelPrefix = 0;
    std::int32_t id = 0;
    std::int32_t type = 0;

    bool Equals(const NetworkViewID& other) const
    {
        return levelPrefix == other.levelPrefix && id == other.id && type == other.type;
    }

    QUARN_STRUCT("OmbraEngine", NetworkViewID)
    {
        QUARN_FIELD(levelPrefix);
        QUARN_FIELD(id);
        QUARN_FIELD(type);
    }
};

struct NetworkMessageInfo
{
    double timestamp = 0.0;
    NetworkPlayer sender;
    NetworkViewID viewID;

    double get_timestamp() const { return timestamp; }
    NetworkPlayer get_sender() const { return sender; }
    NetworkViewID get_networkViewID() const { return viewID; }

    QUARN_STRUCT("OmbraEngine", NetworkMessageInfo)
    {
        QUARN_FIELD(timestamp);
        QUARN_FIELD(sender);
        QUARN_FIELD(viewID);
        QUARN_METHOD(get_timestamp);
        QUARN_METHOD(get_sender);
        QUARN_METHOD(get_networkViewID);
    }
};

class BitStream final : public quarn::Object
{
public:
    // The engine's state packer of the pass; 0 outside it.
    std::intptr_t m_Ptr = 0;

    void Serialize(bool& value);
    void Serialize(std::int32_t& value);
    void Serialize(float& value, float maxDelta = 0.00001f);
    void Serialize(Vector3& value, float maxDelta = 0.00001f);
    void Serialize(Quaternion& value, float maxDelta = 0.00001f);
    void Serialize(NetworkViewID& value);
    bool get_isReading();
    bool get_isWriting();

    QUARN_CLASS("OmbraEngine", BitStream, quarn::Object)
    {
        QUARN_FIELD(m_Ptr, quarn::FieldFlags::Private);
        QUARN_METHOD(get_isReading);
        QUARN_METHOD(get_isWriting);
    }
};

}  // namespace OmbraEngine
