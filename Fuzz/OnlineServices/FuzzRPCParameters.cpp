// libFuzzer target: the parameters of an arriving remote procedure call
// decoded from hostile bits into a static managed method of one of the
// declarations below (head byte), then the call made: every kind the decoder
// reads (bool, int, float, string, the engine's value types, the message
// info, arrays as a count and a blob) and a string array it refuses.
// Any crash, leak, hang or sanitizer report is a fault.

#include <cstdint>
#include <vector>

#include "Platform/NetKit/BitStream.h"
#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/OnlineServices/Networking/NetworkRPCInvoke.h"
#include "Runtime/Scripting/Invocation/ManagedInvocation.h"
#include "ScriptingApi/Networking/NetworkTypes.h"

namespace FuzzRPC
{
class Targets final : public quarn::Object
{
public:
    static void Scalars(bool, std::int32_t, float, quarn::Ref<quarn::String> text, OmbraEngine::NetworkPlayer,
                        OmbraEngine::NetworkViewID, OmbraEngine::Vector3, OmbraEngine::Quaternion,
                        OmbraEngine::NetworkMessageInfo)
    {
        if (text)
            (void)text->Length();
    }
    static void Arrays(quarn::Ref<quarn::Array<std::int32_t>> a, quarn::Ref<quarn::Array<OmbraEngine::Vector3>> b,
                       quarn::Ref<quarn::Array<bool>> c, quarn::Ref<quarn::Array<std::uint8_t>> d,
                       quarn::Ref<quarn::Array<OmbraEngine::NetworkViewID>> e,
                       quarn::Ref<quarn::Array<OmbraEngine::Quaternion>> f)
    {
        for (const auto& array : {a->Length(), b->Length(), c->Length(), d->Length(), e->Length(), f->Length()})
            (void)array;
    }
    static void Names(quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>>) {}
    static void Texts(quarn::Ref<quarn::String>, quarn::Ref<quarn::String>, std::int32_t) {}

    QUARN_CLASS("FuzzRPC", Targets, quarn::Object)
    {
        QUARN_METHOD(Scalars);
        QUARN_METHOD(Arrays);
        QUARN_METHOD(Names);
        QUARN_METHOD(Texts);
    }
};
}  // namespace FuzzRPC

QUARN_DEFINE_INLINE(FuzzRPC::Targets);
QUARN_IMAGE("FuzzRPC.dll", "FuzzRPC");

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (quarn::ScriptingRuntimeInit("QUARN Root Domain"), true);
    (void)started;
    if (size < 1)
        return 0;
    const char* const methods[] = {"Scalars", "Arrays", "Names", "Texts"};
    quarn::Class* klass = quarn::ClassOf<FuzzRPC::Targets>();
    ScriptingMethodPtr method = quarn::ScriptingClassGetMethodFromName(klass, methods[data[0] % 4], -1);
    NetKit::BitStream stream(data + 1, size - 1, false);
    ArrivingRPCInfo info;
    RPCScratchArena arena;
    ManagedInvocation invocation(klass, method);
    if (DecodeRPCParameters(method, stream, info, arena, invocation))
    {
        ScriptingManagedObject exception = nullptr;
        invocation.Invoke(&exception);
    }
    return 0;
}
