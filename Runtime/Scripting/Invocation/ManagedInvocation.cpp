/*
 * Builds up a call to a managed method and runs it. The Add functions fill parallel arrays through
 * two paths: small values are stored in the invocation's own slots, while references and outside
 * addresses are stored as they are. Both paths first reserve a place, and a refused argument sets
 * a flag that keeps Invoke from calling. InvokeChecked and InvokeString are wrappers that end in
 * Invoke, the one place where the runtime is entered and exceptions are handled.
 */
#include "Runtime/Scripting/Invocation/ManagedInvocation.h"

#include <cstring>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Scripting/ClassLookup/ScriptingClassLookup.h"
#include "Runtime/Scripting/Invocation/ScriptingExceptions.h"

ManagedInvocation::ManagedInvocation(ScriptingMethodPtr method) : m_Method(method)
{
    // The argument arrays have no initialisers of their own, so the constructors clear them before
    // anything else reads them.
    ClearArguments();
}

ManagedInvocation::ManagedInvocation(ScriptingManagedObject object, ScriptingMethodPtr method)
    : m_Method(method), m_Object(object)
{
    ClearArguments();
}

ManagedInvocation::ManagedInvocation(ScriptingClassPtr klass, ScriptingMethodPtr method)
    : m_Method(method), m_Class(klass)
{
    ClearArguments();
}

ManagedInvocation::ManagedInvocation(ScriptingManagedObject object, const char* methodName) : m_Object(object)
{
    ClearArguments();
    // With a null object there is no class to search: the method stays null and Invoke then
    // returns null without calling.
    if (object != nullptr)
        m_Method =
            FindMethodByName(quarn::ScriptingObjectGetClass(object), methodName, kAnyParameterCount, kMethodFilterNone);
}

ManagedInvocation::ManagedInvocation(ScriptingClassPtr klass, const char* methodName) : m_Class(klass)
{
    ClearArguments();
    m_Method = FindMethodByName(klass, methodName, kAnyParameterCount, kMethodFilterNone);
}

ManagedInvocation::ManagedInvocation(const char* assembly, const char* namespaze, const char* className,
                                     const char* methodName)
{
    ClearArguments();
    m_Class = FindClassInAssembly(assembly, namespaze, className);
    m_Method = FindMethodByName(m_Class, methodName, kAnyParameterCount, kMethodFilterNone);
}

// The new invocation has the arguments but a null method, so it does nothing until SetMethod is
// called, and an instance method also needs SetObject.
ManagedInvocation::ManagedInvocation(const ManagedInvocation& other)
{
    ClearArguments();
    CopyArguments(other);
}

// The destination keeps its own method, target and instance id and takes over the argument list
// together with the overflow flag. Self-assignment changes nothing.
ManagedInvocation& ManagedInvocation::operator=(const ManagedInvocation& other)
{
    if (this != &other)
        CopyArguments(other);
    return *this;
}

void ManagedInvocation::CopyArguments(const ManagedInvocation& other)
{
    // The bytes are copied first; the loop below then decides per argument whether its pointer
    // must move to the new slots. With AddValue(7) as first argument, the source's pointer 0 is
    // the address of its own slot 0, so the copy's pointer 0 becomes the address of the copy's
    // slot 0, which holds 7. A string reference matches no slot and is taken unchanged. Without
    // this, a copy would read the slots of a source that may be gone.
    std::memcpy(m_Values, other.m_Values, sizeof(m_Values));
    std::memcpy(m_ArgumentKinds, other.m_ArgumentKinds, sizeof(m_ArgumentKinds));
    m_ArgumentCount = other.m_ArgumentCount;
    m_Overflowed = other.m_Overflowed;
    for (int i = 0; i < kMaxArguments; ++i)
    {
        // A value copied into the source's slot points at the copy's own slot.
        const bool inSlot = i < other.m_ArgumentCount && other.m_Arguments[i] == &other.m_Values[i];
        m_Arguments[i] = inSlot ? static_cast<void*>(&m_Values[i]) : other.m_Arguments[i];
    }
}

void ManagedInvocation::ClearArguments()
{
    std::memset(m_Values, 0, sizeof(m_Values));
    std::memset(m_Arguments, 0, sizeof(m_Arguments));
    std::memset(m_ArgumentKinds, 0, sizeof(m_ArgumentKinds));
    m_ArgumentCount = 0;
    // Clearing also lifts an earlier refusal, so the invocation can be filled and run again.
    m_Overflowed = false;
}

bool ManagedInvocation::Reserve(ManagedArgumentKind kind)
{
    // The count is the next free index: at 11 the twelfth argument still fits, at 12 the next one
    // is reported as argument 13. The count does not grow on refusal, so the flag is what records
    // the loss.
    if (m_ArgumentCount < kMaxArguments)
        return true;
    ErrorStringObjectFormat(m_InstanceID,
                            "A managed call can take at most %d arguments; argument %d (kind %d) was refused and the "
                            "call will not be made.",
                            kMaxArguments, m_ArgumentCount + 1, int(kind));
    m_Overflowed = true;
    return false;
}

void ManagedInvocation::AddInSlot(ManagedArgumentKind kind, const void* value, unsigned size)
{
    if (!Reserve(kind))
        return;
    const int index = m_ArgumentCount++;
    // The slot is eight bytes wide and the value may be shorter. Zeroing it first leaves no bytes
    // of an earlier argument behind: a bool writes one byte and the other seven stay zero.
    m_Values[index] = 0;
    std::memcpy(&m_Values[index], value, size);
    m_Arguments[index] = &m_Values[index];
    m_ArgumentKinds[index] = kind;
}

// Just the pointer is stored, so whatever it refers to must stay valid until the call has run,
// also for copies made of this invocation.
void ManagedInvocation::AddReference(ManagedArgumentKind kind, void* reference)
{
    if (!Reserve(kind))
        return;
    const int index = m_ArgumentCount++;
    m_Arguments[index] = reference;
    m_ArgumentKinds[index] = kind;
}

void ManagedInvocation::AddBool(bool value)
{
    AddInSlot(kManagedArgBool, &value, sizeof(value));
}

void ManagedInvocation::AddValue(int32_t value)
{
    AddInSlot(kManagedArgInt32, &value, sizeof(value));
}

void ManagedInvocation::AddFloat(float value)
{
    AddInSlot(kManagedArgFloat, &value, sizeof(value));
}

void ManagedInvocation::AddDouble(double value)
{
    AddInSlot(kManagedArgInt64, &value, sizeof(value));
}

void ManagedInvocation::AddString(const char* utf8)
{
    // A null text becomes an empty managed string, so the callee gets a string object instead of a
    // null reference.
    AddReference(kManagedArgString, quarn::ScriptingStringNew(utf8 != nullptr ? utf8 : ""));
}

void ManagedInvocation::AddManagedString(ScriptingStringPtr string)
{
    AddReference(kManagedArgString, string);
}

void ManagedInvocation::AddObject(ScriptingManagedObject object)
{
    AddReference(kManagedArgObject, object);
}

void ManagedInvocation::AddStruct(void* value)
{
    AddReference(kManagedArgStruct, value);
}

void ManagedInvocation::AddArray(ScriptingArrayPtr array)
{
    AddReference(kManagedArgArray, array);
}

void ManagedInvocation::AddEnum(int32_t value)
{
    AddInSlot(kManagedArgEnum, &value, sizeof(value));
}

void ManagedInvocation::AddUInt64(uint64_t value)
{
    AddInSlot(kManagedArgUInt64, &value, sizeof(value));
}

void ManagedInvocation::AddDateTime(int64_t ticks)
{
    AddInSlot(kManagedArgDateTime, &ticks, sizeof(ticks));
}

void ManagedInvocation::AddIntPtr(void* value)
{
    AddInSlot(kManagedArgIntPtr, &value, sizeof(value));
}

void ManagedInvocation::AddRawPointer(void* address)
{
    AddReference(kManagedArgRawPointer, address);
}

// Drops arguments from the end by lowering the count. With two arguments, a method of one
// parameter leaves the first; a method of three leaves both, and InvokeChecked then refuses the
// call.
void ManagedInvocation::TrimArgumentsToParameterCount()
{
    if (m_Method == nullptr)
        return;
    const int parameters = int(quarn::ScriptingMethodGetParamCount(m_Method));
    if (m_ArgumentCount > parameters)
        m_ArgumentCount = parameters;
}

// The argument count is not compared with the method's parameters here; InvokeChecked does that. A
// null result can mean a null return, an exception, or a call not made because the method is null
// or an argument was refused. In that last case the exception out is null too.
ScriptingManagedObject ManagedInvocation::Invoke(ScriptingManagedObject* exception)
{
    ScriptingManagedObject caught = nullptr;
    ScriptingManagedObject result = nullptr;
    if (m_Method != nullptr && !m_Overflowed)
    {
        // The runtime finds a static method's class from the method itself, so
        // the class is never handed over as a target (an instance method
        // without an object then raises NullReferenceException).
        result = quarn::ScriptingInvoke(m_Method, m_Object, m_Arguments, &caught);
        if (caught != nullptr)
        {
            // After an exception the result is not used, so callers see null whatever the runtime
            // returned.
            result = nullptr;
            if (m_LogExceptions)
                LogScriptingException(caught, m_InstanceID);
        }
    }
    if (exception != nullptr)
        *exception = caught;
    return result;
}

ScriptingManagedObject ManagedInvocation::InvokeChecked(ScriptingManagedObject* exception)
{
    // Cleared up front because the early return below never reaches Invoke, which would otherwise
    // set it.
    if (exception != nullptr)
        *exception = nullptr;
    if (m_Method == nullptr || int(quarn::ScriptingMethodGetParamCount(m_Method)) != m_ArgumentCount)
        return nullptr;
    return Invoke(exception);
}

ScriptingStringPtr ManagedInvocation::InvokeString(ScriptingManagedObject* exception)
{
    ScriptingManagedObject result = Invoke(exception);
    // The type is checked before the cast, so a method that returns some other object gives null
    // instead of a wrongly typed pointer.
    return result != nullptr && quarn::Is<quarn::String>(quarn::Ref<quarn::Object>(result))
               ? static_cast<ScriptingStringPtr>(result)
               : nullptr;
}
