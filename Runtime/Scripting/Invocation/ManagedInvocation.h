#pragma once
// ManagedInvocation: a prepared call from native code into a managed method
// -- the method, its target and up to 12 arguments -- run once, or copied and
// run later.
//
// Contract:
// - A plain value meant for the stack: its argument slots may hold managed
//   references, which the collector sees only on a stack (or in other memory
//   it scans). Never keep one in native heap memory.
// - Arguments: primitive values are copied into the invocation's own slots
//   and passed by the slot's address; strings, objects and arrays are passed
//   as the reference itself; value types and raw addresses as the address
//   given. A 13th argument is refused with a report, and the invocation then
//   refuses to run (a call with a missing argument would read past its
//   arguments).
// - Copying copies the argument list only (value slots re-pointed to the
//   copy's own slots); method, target, class, instance id and flags are not
//   copied.
// - Invoke: a managed exception never leaves; it is logged with the
//   invocation's instance id (unless logging was switched off), stored in the
//   exception out when one is given, and the result is null.
// - The calling thread is the main thread or attached to the runtime.

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

enum ManagedArgumentKind : int32_t
{
    kManagedArgBool = 0,
    kManagedArgInt32 = 1,
    kManagedArgFloat = 2,
    kManagedArgInt64 = 3,
    kManagedArgString = 4,
    kManagedArgObject = 5,
    kManagedArgStruct = 6,
    kManagedArgArray = 7,
    kManagedArgEnum = 8,
    kManagedArgDateTime = 9,
    kManagedArgIntPtr = 10,
    kManagedArgUInt64 = 11,
    kManagedArgRawPointer = 12,
};

class ManagedInvocation
{
public:
    static constexpr int kMaxArguments = 12;

    explicit ManagedInvocation(ScriptingMethodPtr method = nullptr);
    ManagedInvocation(ScriptingManagedObject object, ScriptingMethodPtr method);
    // A static call of a method declared by klass.
    ManagedInvocation(ScriptingClassPtr klass, ScriptingMethodPtr method);
    // The method found by name (any parameter count) in the object's class and its bases.
    ManagedInvocation(ScriptingManagedObject object, const char* methodName);
    ManagedInvocation(ScriptingClassPtr klass, const char* methodName);
    ManagedInvocation(const char* assembly, const char* namespaze, const char* className, const char* methodName);

    ManagedInvocation(const ManagedInvocation& other);
    ManagedInvocation& operator=(const ManagedInvocation& other);

    void ClearArguments();
    void AddBool(bool value);
    void AddValue(int32_t value);
    void AddFloat(float value);
    // A double in a value slot (kind 3).
    void AddDouble(double value);
    // UTF-8 text made into a managed string.
    void AddString(const char* utf8);
    void AddManagedString(ScriptingStringPtr string);
    void AddObject(ScriptingManagedObject object);
    // The address of a value-type value (not copied).
    void AddStruct(void* value);
    void AddArray(ScriptingArrayPtr array);
    void AddEnum(int32_t value);
    void AddUInt64(uint64_t value);
    void AddDateTime(int64_t ticks);
    void AddIntPtr(void* value);
    void AddRawPointer(void* address);

    int ArgumentCount() const { return m_ArgumentCount; }
    ManagedArgumentKind GetArgumentKind(int index) const { return ManagedArgumentKind(m_ArgumentKinds[index]); }
    void* GetArgumentPointer(int index) const { return m_Arguments[index]; }
    // Lowers the count to the method's parameter count when it is larger.
    void TrimArgumentsToParameterCount();

    ScriptingManagedObject Invoke(ScriptingManagedObject* exception = nullptr);
    // Null without calling when the argument count differs from the method's
    // parameter count.
    ScriptingManagedObject InvokeChecked(ScriptingManagedObject* exception = nullptr);
    // The result as a managed string (null when it is none).
    ScriptingStringPtr InvokeString(ScriptingManagedObject* exception = nullptr);

    ScriptingMethodPtr GetMethod() const { return m_Method; }
    void SetMethod(ScriptingMethodPtr method) { m_Method = method; }
    void SetObject(ScriptingManagedObject object) { m_Object = object; }
    void SetClass(ScriptingClassPtr klass) { m_Class = klass; }
    void SetInstanceID(int32_t instanceID) { m_InstanceID = instanceID; }
    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetLogExceptions(bool log) { m_LogExceptions = log; }
    bool GetLogExceptions() const { return m_LogExceptions; }

private:
    bool Reserve(ManagedArgumentKind kind);
    void AddInSlot(ManagedArgumentKind kind, const void* value, unsigned size);
    void AddReference(ManagedArgumentKind kind, void* reference);
    void CopyArguments(const ManagedInvocation& other);

    uint64_t m_Values[kMaxArguments];
    void* m_Arguments[kMaxArguments];
    int32_t m_ArgumentKinds[kMaxArguments];
    int32_t m_ArgumentCount = 0;
    ScriptingMethodPtr m_Method = nullptr;
    ScriptingManagedObject m_Object = nullptr;
    ScriptingClassPtr m_Class = nullptr;
    int32_t m_InstanceID = 0;
    bool m_LogExceptions = true;
    bool m_Overflowed = false;
};
