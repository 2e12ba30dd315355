// The internal calls of OmbraEngine.WWW: a managed download object holds its
// engine download (WWW) in its first field, from InitWWW until DestroyWWW.
//
// - InitWWW makes the request (WWW::Create: a GET without post data) and
//   stores it; a request the field held already is disposed with cancel.
//   The header list is taken in pairs, name then value; a later pair with
//   the same name replaces the value, an odd last element is ignored, a null
//   name or value counts as empty.
// - DestroyWWW clears the field first, so that Dispose and the finaliser
//   release the request once between them.
// - The other calls raise NullReferenceException "WWW class has already been
//   disposed." without a request.

#include <cstring>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/OnlineServices/WebRequest/WWW.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"

namespace
{
using ManagedObject = quarn::Object*;
using ManagedString = quarn::String*;
using ManagedArray = quarn::ArrayBase*;

constexpr const char* kDisposedMessage = "WWW class has already been disposed.";
constexpr const char* kCachedDataMessage = "WWWCached data can only be accessed using the assetBundle property!";

WWW& Request(ManagedObject self)
{
    void* request = ScriptingPeer(self);
    if (request == nullptr)
        RaiseNullReferenceException("%s", kDisposedMessage);
    return *static_cast<WWW*>(request);
}

class PartialDataLock
{
public:
    explicit PartialDataLock(WWW& request) : m_Request(request) { m_Request.LockPartialData(); }
    ~PartialDataLock() { m_Request.UnlockPartialData(); }
    PartialDataLock(const PartialDataLock&) = delete;
    PartialDataLock& operator=(const PartialDataLock&) = delete;

private:
    WWW& m_Request;
};

WWWHeaders HeadersFromList(ManagedArray list)
{
    WWWHeaders headers;
    const size_t count = ScriptingArrayCount(list);
    for (size_t name = 0; name + 1 < count; name += 2)
    {
        headers[ScriptingStringToCore(static_cast<ManagedString>(ScriptingArrayGetObject(list, name)))] =
            ScriptingStringToCore(static_cast<ManagedString>(ScriptingArrayGetObject(list, name + 1)));
    }
    return headers;
}

ManagedArray ByteArray(const uint8_t* bytes, size_t size)
{
    auto array = quarn::Array<std::uint8_t>::New(static_cast<std::int32_t>(size));
    if (size != 0)
        std::memcpy(array->Data(), bytes, size);
    return array.Get();
}

void WWW_InitWWW(ManagedObject self, ManagedString url, ManagedArray postData, ManagedArray headerList)
{
    if (self == nullptr)
        RaiseNullReferenceExceptionEmpty();
    const void* body = nullptr;
    int bodyLength = -1;
    if (postData != nullptr)
    {
        bodyLength = static_cast<int>(ScriptingArrayCount(postData));
        body = bodyLength > 0 ? ScriptingArrayElementAt(postData, 0, 1) : nullptr;
    }
    WWW* request = WWW::Create(ScriptingStringToCore(url), body, bodyLength, HeadersFromList(headerList));
    auto* previous = static_cast<WWW*>(ScriptingPeer(self));
    ScriptingObjectSetNativeAddress(self, request);
    WWW::Dispose(previous, true);
}

void WWW_DestroyWWW(ManagedObject self, ScriptingBool cancel)
{
    if (self == nullptr)
        RaiseNullReferenceExceptionEmpty();
    auto* request = static_cast<WWW*>(ScriptingPeer(self));
    ScriptingObjectSetNativeAddress(self, nullptr);
    WWW::Dispose(request, ScriptingBoolToNative(cancel));
}

ScriptingBool WWW_get_isDone(ManagedObject self)
{
    return NativeBoolToScripting(Request(self).IsDone());
}

ManagedString WWW_get_responseHeadersString(ManagedObject self)
{
    return ScriptingStringFromCore(Request(self).GetResponseHeaders());
}

ManagedString WWW_get_error(ManagedObject self)
{
    const core::string error = Request(self).GetError();
    return error.empty() ? nullptr : ScriptingStringFromCore(error);
}

ManagedArray WWW_get_bytes(ManagedObject self)
{
    WWW& request = Request(self);
    if (request.GetType() == kWWWTypeCached)
    {
        ReportFormat(kModeError, 0, "%s", kCachedDataMessage);
        return nullptr;
    }
    if (request.GetError().empty() && !request.IsDone())
        return ByteArray(nullptr, 0);
    // Complete: the data stays as it is. Otherwise (failed, cancelled) the
    // connection may still be writing: copied under its lock.
    if (request.IsDownloadComplete())
        return ByteArray(request.GetData(), request.GetSize());
    dynamic_array<uint8_t> copy(kMemTempAlloc);
    {
        PartialDataLock lock(request);
        const uint8_t* partial = request.GetPartialData();
        copy.assign(partial, partial + request.GetPartialSize());
    }
    return ByteArray(copy.data(), copy.size());
}

void RegisterWWWBindings()
{
    using quarn::ScriptingAddInternalCall;
    ScriptingAddInternalCall("OmbraEngine.WWW::InitWWW", &WWW_InitWWW);
    ScriptingAddInternalCall("OmbraEngine.WWW::DestroyWWW", &WWW_DestroyWWW);
    ScriptingAddInternalCall("OmbraEngine.WWW::get_responseHeadersString", &WWW_get_responseHeadersString);
    ScriptingAddInternalCall("OmbraEngine.WWW::get_bytes", &WWW_get_bytes);
    ScriptingAddInternalCall("OmbraEngine.WWW::get_error", &WWW_get_error);
    ScriptingAddInternalCall("OmbraEngine.WWW::get_isDone", &WWW_get_isDone);
}
}  // namespace

OMBRA_INTERNAL_CALL_FAMILY(&RegisterWWWBindings);
