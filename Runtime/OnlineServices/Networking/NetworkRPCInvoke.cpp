/*
 * Turns the bits of an arriving call into arguments for a script method and invokes it.
 * InvokeArrivingRPC sets up the arena and the invocation, DecodeRPCParameters walks the declared
 * parameters, and DecodeOne picks a reader for each from its managed type, with DecodeArray taking
 * the arrays. The packer and the direct string reads advance the same stream, so the parameters
 * have to be decoded strictly in declaration order. Structs are decoded into the arena and passed
 * on by pointer, so the arena must live until the invocation is over. The method is called only
 * after every parameter has decoded.
 */
#include "Runtime/OnlineServices/Networking/NetworkRPCInvoke.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/OnlineServices/Networking/NetworkScriptBitStream.h"
#include "Runtime/OnlineServices/Networking/NetworkView.h"
#include "Runtime/OnlineServices/Networking/StatePacker.h"
#include "Runtime/Scripting/Components/QuarnBehaviour.h"
#include "Runtime/Scripting/Coroutines/ScriptCoroutines.h"
#include "Runtime/Scripting/Invocation/ManagedInvocation.h"

// --- the scratch arena -------------------------------------------------------------------------

RPCScratchArena::~RPCScratchArena()
{
    while (m_Blocks != nullptr)
    {
        // The link is read before its block is freed. The first 1024 bytes are a member of the
        // arena and not in this list.
        Block* next = m_Blocks->next;
        std::free(m_Blocks);
        m_Blocks = next;
    }
}

void* RPCScratchArena::Allocate(size_t bytes)
{
    // Rounds up to a multiple of 4, which keeps m_Current aligned for the next value: 5 becomes 8,
    // and 4 stays 4.
    bytes = (bytes + 3) & ~size_t(3);
    // What is left of the current block is given up when a request does not fit. With 24 bytes
    // left, a request for 28 opens a new block of 1024 bytes and leaves 996; a request above 1024
    // gets a block of its own size.
    if (bytes > m_Left)
    {
        const size_t size = bytes > kBlockSize ? bytes : kBlockSize;
        Block* block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
        if (block == nullptr)
            return nullptr;
        block->next = m_Blocks;
        block->size = size;
        m_Blocks = block;
        // The usable bytes start right behind the block's header, which is why malloc was asked
        // for sizeof(Block) more.
        m_Current = reinterpret_cast<uint8_t*>(block + 1);
        m_Left = size;
    }
    void* result = m_Current;
    m_Current += bytes;
    m_Left -= bytes;
    return result;
}

// --- decoding ----------------------------------------------------------------------------------

namespace
{
// How a value is read from the stream. Byte is accepted only as an array element, and MessageInfo
// takes no bits at all.
enum class ValueKind
{
    Unsupported,
    Bool,
    Byte,
    Int,
    Float,
    String,
    Player,
    ViewID,
    Vector3,
    Quaternion,
    MessageInfo,
};

// The engine's value types, known by name in the engine's namespace.
ValueKind EngineValueKindByName(quarn::Class* klass)
{
    // The namespace is compared first, so a game's own struct that happens to be called Vector3 is
    // not read as the engine's.
    if (klass == nullptr || std::strcmp(quarn::ScriptingClassGetNamespace(klass), "OmbraEngine") != 0)
        return ValueKind::Unsupported;
    const char* name = quarn::ScriptingClassGetName(klass);
    if (std::strcmp(name, "Vector3") == 0)
        return ValueKind::Vector3;
    if (std::strcmp(name, "Quaternion") == 0)
        return ValueKind::Quaternion;
    if (std::strcmp(name, "NetworkPlayer") == 0)
        return ValueKind::Player;
    if (std::strcmp(name, "NetworkViewID") == 0)
        return ValueKind::ViewID;
    if (std::strcmp(name, "NetworkMessageInfo") == 0)
        return ValueKind::MessageInfo;
    return ValueKind::Unsupported;
}

// The same through a small cache of the classes last asked about: a call's
// parameters name the same few classes again and again (main thread only).
ValueKind EngineValueKind(quarn::Class* klass)
{
    struct Entry
    {
        quarn::Class* klass = nullptr;
        ValueKind kind = ValueKind::Unsupported;
    };
    // Eight slots replaced in turn, without a lock, which is why the main-thread rule matters.
    static Entry s_Cache[8];
    static unsigned s_Next = 0;
    // Empty slots hold a null class, so null is kept from counting as a hit.
    for (const Entry& entry : s_Cache)
        if (entry.klass == klass && klass != nullptr)
            return entry.kind;
    const ValueKind kind = EngineValueKindByName(klass);
    // The ninth class stored overwrites slot 0. Unsupported results are kept too, so a refused
    // class is not compared by name again while it stays in the cache.
    s_Cache[s_Next++ % 8] = Entry{klass, kind};
    return kind;
}

ValueKind KindOf(quarn::TypeKind kind, quarn::Class* klass)
{
    switch (kind)
    {
    case quarn::TypeKind::Boolean: return ValueKind::Bool;
    case quarn::TypeKind::U1: return ValueKind::Byte;
    case quarn::TypeKind::I4: return ValueKind::Int;
    case quarn::TypeKind::R4: return ValueKind::Float;
    case quarn::TypeKind::String: return ValueKind::String;
    case quarn::TypeKind::ValueType: return EngineValueKind(klass);
    default: return ValueKind::Unsupported;
    }
}

// Builds a value-initialized T in the arena, or returns null when memory runs out. The arena frees
// its bytes without running destructors, so T must be a type that needs none.
template <class T>
T* Place(RPCScratchArena& arena)
{
    void* memory = arena.Allocate(sizeof(T));
    return memory != nullptr ? new (memory) T() : nullptr;
}

bool DecodeArray(quarn::Class* arrayClass, StatePacker& packer, NetKit::BitStream& stream,
                 ManagedInvocation& invocation)
{
    quarn::Class* element = arrayClass != nullptr ? quarn::ScriptingClassGetElementClass(arrayClass) : nullptr;
    if (element == nullptr)
        return false;
    const quarn::TypeInfo* elementType = quarn::ScriptingClassGetType(element);
    const ValueKind kind = elementType != nullptr ? KindOf(elementType->kind, element) : ValueKind::Unsupported;
    // Strings are references: no blob of bytes can fill them.
    if (kind == ValueKind::Unsupported || kind == ValueKind::String || kind == ValueKind::MessageInfo)
        return false;
    int32_t count = 0;
    packer.SerializeInt(count);
    const int32_t elementSize = quarn::ScriptingClassGetArrayElementSize(element);
    if (!packer.IsOk() || count < 0 || count > kMaxRPCArrayLength || elementSize <= 0)
        return false;
    // Computed in 64 bits and checked before the managed array is allocated, so a count the stream
    // cannot back costs no memory. Three elements of 12 bytes need 36 bytes, which means 288
    // unread bits.
    const uint64_t bytes = uint64_t(count) * uint64_t(elementSize);
    if (bytes * 8 > stream.GetNumberOfUnreadBits())
        return false;
    quarn::ArrayBase* array = quarn::ScriptingArrayNew(element, uintptr_t(count));
    if (array == nullptr)
        return false;
    // A count of 0 is valid and passes an empty array, not null; no element pointer is taken then.
    if (count > 0)
    {
        auto* data = static_cast<uint8_t*>(quarn::ScriptingArrayElementPtr(array, elementSize, 0));
        packer.SerializeBlock(data, int32_t(bytes));
        if (!packer.IsOk())
            return false;
    }
    invocation.AddArray(array);
    return true;
}

// Adds one argument to the invocation. True does not yet mean that the bits were there: a short
// read by the packer shows in IsOk, which DecodeRPCParameters tests after each parameter.
bool DecodeOne(const quarn::TypeInfo& type, StatePacker& packer, NetKit::BitStream& stream, const ArrivingRPCInfo& info,
               RPCScratchArena& arena, ManagedInvocation& invocation)
{
    // Tested before the kind, so that a by-reference int is not taken for a plain one.
    if (type.byRef)
        return false;
    if (type.kind == quarn::TypeKind::SzArray)
        return DecodeArray(type.klass, packer, stream, invocation);
    switch (KindOf(type.kind, type.klass))
    {
    case ValueKind::Bool: {
        bool value = false;
        packer.SerializeBool(value);
        invocation.AddBool(value);
        return true;
    }
    case ValueKind::Int: {
        int32_t value = 0;
        packer.SerializeInt(value);
        invocation.AddValue(value);
        return true;
    }
    case ValueKind::Float: {
        float value = 0.0f;
        packer.SerializeFloat(value, 0.0f);
        invocation.AddFloat(value);
        return true;
    }
    case ValueKind::String: {
        std::string text;
        // This read bypasses the packer, so its failure has to be caught here and not through
        // IsOk.
        if (!stream.ReadCompressedString(text))
            return false;
        invocation.AddManagedString(quarn::ScriptingStringNew(text.data(), int32_t(text.size())));
        return true;
    }
    case ValueKind::Player: {
        int32_t* value = Place<int32_t>(arena);
        if (value == nullptr)
            return false;
        packer.SerializeInt(*value);
        invocation.AddStruct(value);
        return true;
    }
    case ValueKind::ViewID: {
        NetworkViewID* value = Place<NetworkViewID>(arena);
        if (value == nullptr)
            return false;
        packer.SerializeViewId(*value);
        invocation.AddStruct(value);
        return true;
    }
    case ValueKind::Vector3: {
        Vector3f* value = Place<Vector3f>(arena);
        if (value == nullptr)
            return false;
        packer.SerializeVector3(*value, 0.0f);
        invocation.AddStruct(value);
        return true;
    }
    case ValueKind::Quaternion: {
        Quaternionf* value = Place<Quaternionf>(arena);
        if (value == nullptr)
            return false;
        packer.SerializeQuaternion(*value, 0.0f);
        invocation.AddStruct(value);
        return true;
    }
    case ValueKind::MessageInfo: {
        NetworkMessageInfoValue* value = Place<NetworkMessageInfoValue>(arena);
        if (value == nullptr)
            return false;
        value->timestamp = info.timestampMs / 1000.0;
        // Milliseconds to seconds: 2500 becomes 2.5, and the default of -1000, a call without a
        // time stamp, becomes -1.
        value->sender = info.senderPlayerID;
        value->viewID = info.viewID;
        invocation.AddStruct(value);
        return true;
    }
    case ValueKind::Byte:
    case ValueKind::Unsupported: return false;
    }
    return false;
}
}  // namespace

bool DecodeRPCParameters(ScriptingMethodPtr method, NetKit::BitStream& stream, const ArrivingRPCInfo& info,
                         RPCScratchArena& arena, ManagedInvocation& invocation)
{
    const uint32_t count = quarn::ScriptingMethodGetParamCount(method);
    if (count > uint32_t(ManagedInvocation::kMaxArguments))
        return false;
    // One packer serves the whole call, so a failed read in one parameter is noticed before the
    // next is decoded.
    StatePacker packer(stream, nullptr, nullptr, 0, true);
    for (uint32_t i = 0; i < count; ++i)
    {
        const quarn::TypeInfo* type = quarn::ScriptingMethodGetParam(method, i);
        if (type == nullptr || !DecodeOne(*type, packer, stream, info, arena, invocation) || !packer.IsOk())
            return false;
    }
    // Bits left over after the last parameter do not make the call fail.
    return true;
}

bool InvokeArrivingRPC(QuarnBehaviour& script, ScriptingMethodPtr method, NetKit::BitStream& stream,
                       const ArrivingRPCInfo& info, const NetworkViewState* view)
{
    ScriptingManagedObject instance = script.GetInstance();
    // Returns without a report; the message below is for parameters that do not match.
    if (method == nullptr || instance == nullptr)
        return false;
    // Declared before the invocation and so destroyed after it: the struct pointers the invocation
    // was given stay valid for its whole life.
    RPCScratchArena arena;
    ManagedInvocation invocation(instance, method);
    invocation.SetInstanceID(script.GetInstanceID());
    if (!DecodeRPCParameters(method, stream, info, arena, invocation))
    {
        quarn::Class* klass = quarn::ScriptingMethodGetClass(method);
        ReportMessage(Format("Failed to invoke arriving RPC method because the parameters didn't match the function "
                             "declaration. '%s' of '%s'.",
                             quarn::ScriptingMethodGetName(method),
                             klass != nullptr ? quarn::ScriptingClassGetName(klass) : ""),
                      0, "", __LINE__, kModeError, view != nullptr ? view->instanceID : 0);
        return false;
    }
    ScriptingManagedObject exception = nullptr;
    ScriptingManagedObject result = invocation.Invoke(&exception);
    // The exception is tested first, because a null result alone is also what a method without a
    // return value gives.
    if (exception != nullptr)
        return false;
    if (result != nullptr)
        StartCoroutineIfEnumerator(script, method, result);
    return true;
}
