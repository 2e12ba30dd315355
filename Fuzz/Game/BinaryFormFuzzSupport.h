#pragma once
// What the fuzz targets over the game's binary forms share: the managed
// runtime started once with the log discarded (refusals are the expected
// outcome), a failure that names the target and aborts, the input as a
// managed byte array, and the bytes an object's Write gives.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/Quarn/IO/MemoryStream.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/Logging.h"

namespace GameFuzz
{

inline void DiscardLog(OmbraEngine::LogType, quarn::String*, quarn::Object*) {}

inline void StartRuntime()
{
    static const bool s_Started = [] {
        quarn::ScriptingAddInternalCall("OmbraEngine.DebugLogHandler::Internal_Log", &DiscardLog);
        quarn::ScriptingRuntimeInit("QUARN Root Domain");
        return true;
    }();
    (void)s_Started;
}

[[noreturn]] inline void Fail(const char* target, const char* what)
{
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

inline quarn::Ref<quarn::Array<std::uint8_t>> BytesOf(const std::uint8_t* data, std::size_t size)
{
    auto bytes = quarn::Array<std::uint8_t>::New(static_cast<std::int32_t>(size));
    if (size != 0)
        std::memcpy(bytes->Data(), data, size);
    return bytes;
}

inline bool SameBytes(const quarn::Ref<quarn::Array<std::uint8_t>>& a, const quarn::Ref<quarn::Array<std::uint8_t>>& b)
{
    return a->Length() == b->Length() && std::memcmp(a->Data(), b->Data(), static_cast<std::size_t>(a->Length())) == 0;
}

template <class T>
quarn::Ref<quarn::Array<std::uint8_t>> Written(const quarn::Ref<T>& object)
{
    auto stream = quarn::New<quarn::MemoryStream>();
    object->Write(quarn::New<quarn::BinaryWriter>(stream));
    return stream->ToArray();
}

}  // namespace GameFuzz
