/*
 * Converts strings and reaches array elements between native and managed code, and holds small
 * helpers for attaching a thread and running a constructor. Text is UTF-16 on the managed side and
 * UTF-8 on the native side.
 */
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"

#include <cstring>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/CurrentThread.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/Player/Strings/UTFConversion.h"
#include "Runtime/Scripting/Invocation/ScriptingExceptions.h"

namespace
{
// Up to this many UTF-16 units convert in a buffer on the stack.
constexpr size_t kStackConversionUnits = 499;
}  // namespace

core::string ScriptingStringToCore(ScriptingStringPtr string)
{
    if (string == nullptr)
        return core::string(kMemString);
    const size_t units = size_t(quarn::ScriptingStringLength(string));
    const auto* chars = reinterpret_cast<const uint16_t*>(quarn::ScriptingStringChars(string));
    // Sized for the worst case: 499 units need at most 499 * 4 + 1 = 1997 bytes. A string of 500
    // units takes a temporary block of 2001 bytes instead.
    char stackBuffer[kStackConversionUnits * 4 + 1];
    char* buffer = stackBuffer;
    if (units > kStackConversionUnits)
        buffer = static_cast<char*>(OMBRA_MALLOC(kMemTempAlloc, units * 4 + 1));
    size_t bytes = 0;
    // Four bytes per unit always suffice.
    ConvertUTF16toUTF8(chars, units, buffer, units * 4, bytes);
    // The text is built from the byte count, not up to a terminator, and before the temporary
    // block is freed.
    core::string text(buffer, bytes, kMemString);
    if (buffer != stackBuffer)
        FreeMemory(buffer, kMemTempAlloc);
    return text;
}

ScriptingStringPtr ScriptingStringFromCore(const core::string& text)
{
    return quarn::ScriptingStringNew(text.c_str(), int32_t(text.size()));
}

size_t ScriptingArrayCount(ScriptingArrayPtr array)
{
    return array != nullptr ? size_t(quarn::ScriptingArrayLength(array)) : 0;
}

// The element size must be that of the array's element type, because the address is worked out
// from it.
void* ScriptingArrayElementAt(ScriptingArrayPtr array, size_t index, int elementSize)
{
    return quarn::ScriptingArrayElementPtr(array, elementSize, index);
}

// Steps by the size of a pointer, so it suits arrays of references, not arrays of value types.
void ScriptingArraySetObject(ScriptingArrayPtr array, size_t index, ScriptingManagedObject object)
{
    *static_cast<ScriptingManagedObject*>(ScriptingArrayElementAt(array, index, sizeof(void*))) = object;
}

ScriptingManagedObject ScriptingArrayGetObject(ScriptingArrayPtr array, size_t index)
{
    return *static_cast<ScriptingManagedObject*>(ScriptingArrayElementAt(array, index, sizeof(void*)));
}

ScriptingArrayPtr ScriptingArrayNewOf(ScriptingClassPtr elementClass, size_t length)
{
    return quarn::ScriptingArrayNew(elementClass, length);
}

ScriptingThreadAttachScope::ScriptingThreadAttachScope(quarn::Domain* domain)
{
    // The main thread and threads the runtime already knows are left as they are, and get no role
    // here.
    if (CurrentThread::IsMainThread() || quarn::ScriptingThreadCurrent() != nullptr)
        return;
    quarn::ScriptingThreadAttach(domain);
    AddCurrentThreadRole(ThreadRole::Attached);
}

// An exception in the constructor is logged with instance id 0 and goes no further, so the caller
// is not told that construction stopped early.
void RunDefaultConstructorLogged(ScriptingManagedObject object)
{
    quarn::Object* exception = nullptr;
    quarn::ScriptingObjectInit(object, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, 0);
}
