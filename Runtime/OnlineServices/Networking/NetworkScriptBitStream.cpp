/*
 * Lets a managed script read or write network state through the engine's packer.
 * CallSerializeNetworkView stores the packer's address in a new managed BitStream and invokes the
 * script's method with it; what the script then calls on that stream comes back through the
 * registered internal calls, where PackerOf turns the stored address into a packer again. The same
 * Serialize calls serve both directions, since the packer knows whether it is reading, so each
 * takes its value by pointer and the result lands back in it. The internal calls must be
 * registered before a script uses them.
 */
#include "Runtime/OnlineServices/Networking/NetworkScriptBitStream.h"

#include <cstddef>
#include <cstring>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/OnlineServices/Networking/StatePacker.h"
#include "Runtime/Scripting/Components/QuarnBehaviour.h"
#include "Runtime/Scripting/Invocation/ManagedInvocation.h"
#include "Runtime/Scripting/Invocation/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptCache/QuarnScriptCache.h"
#include "ScriptingApi/Core/InternalCallFrame.h"
#include "ScriptingApi/Networking/NetworkTypes.h"

// CallSerializeNetworkView copies the native struct over the managed one byte for byte, so the
// sizes and the offset of the view id have to agree; a change of size on one side alone stops the
// build here.
static_assert(sizeof(NetworkMessageInfoValue) == sizeof(OmbraEngine::NetworkMessageInfo));
static_assert(offsetof(NetworkMessageInfoValue, viewID) == offsetof(OmbraEngine::NetworkMessageInfo, viewID));
static_assert(sizeof(NetworkViewID) == sizeof(OmbraEngine::NetworkViewID));

namespace
{
using ManagedObject = quarn::Object*;

// A stream that is null or whose m_Ptr is zero raises a managed null reference exception. The
// second case is a script that kept its BitStream after the callback ended.
StatePacker& PackerOf(ManagedObject self)
{
    auto* stream = static_cast<OmbraEngine::BitStream*>(self);
    if (stream == nullptr || stream->m_Ptr == 0)
        RaiseNullReferenceExceptionEmpty();
    return *reinterpret_cast<StatePacker*>(stream->m_Ptr);
}

void BitStream_Serializeb(ManagedObject self, ScriptingBool* value)
{
    bool flag = *value != 0;
    PackerOf(self).SerializeBool(flag);
    *value = flag ? 1 : 0;
}

void BitStream_Serializei(ManagedObject self, int32_t* value)
{
    PackerOf(self).SerializeInt(*value);
}

void BitStream_Serializef(ManagedObject self, float* value, float maxDelta)
{
    PackerOf(self).SerializeFloat(*value, maxDelta);
}

void BitStream_Serializev(ManagedObject self, OmbraEngine::Vector3* value, float maxDelta)
{
    Vector3f vector(value->x, value->y, value->z);
    PackerOf(self).SerializeVector3(vector, maxDelta);
    *value = OmbraEngine::Vector3(vector.x, vector.y, vector.z);
}

void BitStream_Serializeq(ManagedObject self, OmbraEngine::Quaternion* value, float maxDelta)
{
    Quaternionf rotation(value->x, value->y, value->z, value->w);
    PackerOf(self).SerializeQuaternion(rotation, maxDelta);
    *value = OmbraEngine::Quaternion(rotation.x, rotation.y, rotation.z, rotation.w);
}

void BitStream_Serializen(ManagedObject self, OmbraEngine::NetworkViewID* value)
{
    // The id is unsigned here and signed in managed code. The casts keep its bits in both
    // directions, so 0xFFFFFFFF appears to a script as -1 and comes back unchanged.
    NetworkViewID viewID;
    viewID.levelPrefix = value->levelPrefix;
    viewID.id = uint32_t(value->id);
    viewID.type = value->type;
    PackerOf(self).SerializeViewId(viewID);
    value->levelPrefix = viewID.levelPrefix;
    value->id = int32_t(viewID.id);
    value->type = viewID.type;
}

ScriptingBool BitStream_get_isReading(ManagedObject self)
{
    return PackerOf(self).IsReading() ? 1 : 0;
}

ScriptingBool BitStream_get_isWriting(ManagedObject self)
{
    return PackerOf(self).IsReading() ? 0 : 1;
}
}  // namespace

void RegisterNetworkBitStreamCalls()
{
    quarn::ScriptingAddInternalCall("OmbraEngine.BitStream::Serializeb", &BitStream_Serializeb);
    quarn::ScriptingAddInternalCall("OmbraEngine.BitStream::Serializei", &BitStream_Serializei);
    quarn::ScriptingAddInternalCall("OmbraEngine.BitStream::Serializef", &BitStream_Serializef);
    quarn::ScriptingAddInternalCall("OmbraEngine.BitStream::INTERNAL_CALL_Serializev", &BitStream_Serializev);
    quarn::ScriptingAddInternalCall("OmbraEngine.BitStream::INTERNAL_CALL_Serializeq", &BitStream_Serializeq);
    quarn::ScriptingAddInternalCall("OmbraEngine.BitStream::INTERNAL_CALL_Serializen", &BitStream_Serializen);
    quarn::ScriptingAddInternalCall("OmbraEngine.BitStream::get_isReading", &BitStream_get_isReading);
    quarn::ScriptingAddInternalCall("OmbraEngine.BitStream::get_isWriting", &BitStream_get_isWriting);
}

bool CallSerializeNetworkView(QuarnBehaviour& script, StatePacker& packer, const NetworkMessageInfoValue& info)
{
    const QuarnScriptCache* cache = script.GetScriptCache();
    ScriptingMethodPtr method = cache != nullptr ? cache->GetMethod(kSlotOnSerializeNetworkView) : nullptr;
    ScriptingManagedObject instance = script.GetInstance();
    if (method == nullptr || instance == nullptr)
        return false;
    quarn::Ref<OmbraEngine::BitStream> stream = quarn::New<OmbraEngine::BitStream>();
    stream->m_Ptr = reinterpret_cast<std::intptr_t>(&packer);
    OmbraEngine::NetworkMessageInfo managedInfo;
    std::memcpy(static_cast<void*>(&managedInfo), &info, sizeof managedInfo);
    ManagedInvocation invocation(instance, method);
    invocation.SetInstanceID(script.GetInstanceID());
    invocation.AddObject(static_cast<quarn::Object*>(stream.Get()));
    // A script may declare the method with the stream alone or with the message info as a second
    // parameter; the struct is added only for exactly two, so the arguments match the declaration.
    if (quarn::ScriptingMethodGetParamCount(method) == 2)
        invocation.AddStruct(&managedInfo);
    invocation.Invoke();
    // Managed code may still hold the stream object, while the packer is a local of the calling
    // pass, so the address must not outlive this call.
    stream->m_Ptr = 0;
    return true;
}
