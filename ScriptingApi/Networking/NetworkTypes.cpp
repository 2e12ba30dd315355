// BitStream's managed face over its internal calls.

#include "ScriptingApi/Networking/NetworkTypes.h"

#include "ScriptingApi/Core/InternalCallFrame.h"

QUARN_DEFINE(OmbraEngine::NetworkPlayer);
QUARN_DEFINE(OmbraEngine::NetworkViewID);
QUARN_DEFINE(OmbraEngine::NetworkMessageInfo);
QUARN_DEFINE(OmbraEngine::BitStream);

namespace OmbraEngine
{

using ManagedObject = quarn::Object*;

// The native side works on a ScriptingBool, so the flag travels through a local of that type
// instead of by its own address.
void BitStream::Serialize(bool& value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, ScriptingBool*), "OmbraEngine.BitStream::Serializeb(System.Int32&)");
    // Filled before the call because a writing pass takes the value from here.
    ScriptingBool local = value ? 1 : 0;
    call(static_cast<ManagedObject>(this), &local);
    // Copied back after the call because a reading pass leaves the received value in the local;
    // any non-zero number becomes true.
    value = local != 0;
}

void BitStream::Serialize(std::int32_t& value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, std::int32_t*), "OmbraEngine.BitStream::Serializei(System.Int32&)");
    call(static_cast<ManagedObject>(this), &value);
}

// The value goes by address, so one call serves both directions, and maxDelta is handed on
// unchanged.
void BitStream::Serialize(float& value, float maxDelta)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, float*, float),
                        "OmbraEngine.BitStream::Serializef(System.Single&,System.Single)");
    call(static_cast<ManagedObject>(this), &value, maxDelta);
}

// The native side gets the address of the struct itself, so the layout of Vector3 must stay three
// plain floats.
void BitStream::Serialize(Vector3& value, float maxDelta)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, Vector3*, float),
                        "OmbraEngine.BitStream::INTERNAL_CALL_Serializev(OmbraEngine.BitStream,OmbraEngine.Vector3&,"
                        "System.Single)");
    call(static_cast<ManagedObject>(this), &value, maxDelta);
}

void BitStream::Serialize(Quaternion& value, float maxDelta)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, Quaternion*, float),
                        "OmbraEngine.BitStream::INTERNAL_CALL_Serializeq(OmbraEngine.BitStream,OmbraEngine."
                        "Quaternion&,System.Single)");
    call(static_cast<ManagedObject>(this), &value, maxDelta);
}

// Passes the address of the three integers as one block; reordering the fields of NetworkViewID
// would mix them up.
void BitStream::Serialize(NetworkViewID& value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, NetworkViewID*),
                        "OmbraEngine.BitStream::INTERNAL_CALL_Serializen(OmbraEngine.BitStream,OmbraEngine."
                        "NetworkViewID&)");
    call(static_cast<ManagedObject>(this), &value);
}

// Lets a script tell which way the pass runs, since the Serialize calls look the same in both.
bool BitStream::get_isReading()
{
    OMBRA_INTERNAL_CALL(ScriptingBool(ManagedObject), "OmbraEngine.BitStream::get_isReading()");
    return call(static_cast<ManagedObject>(this)) != 0;
}

bool BitStream::get_isWriting()
{
    OMBRA_INTERNAL_CALL(ScriptingBool(ManagedObject), "OmbraEngine.BitStream::get_isWriting()");
    return call(static_cast<ManagedObject>(this)) != 0;
}

}  // namespace OmbraEngine
