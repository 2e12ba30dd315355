#pragma once
// The managed runtime interface: the operations the scripting bridge reaches
// the runtime through. Handles are opaque pointers (Class*, MethodInfo*, ...),
// a GC handle is a 32-bit number, objects are Object* (raw: the bridge keeps
// them on the stack or in GC handles only).
//
// Contract shared by all of them:
// - Everything but the life-cycle setters and ScriptingAddInternalCall needs
//   the runtime initialised and the calling thread attached (Threads.h).
// - Lookups return null when nothing matches and never raise.
// - Iterators take a cursor that starts null; each call returns the next
//   item and advances it; null ends.
// - Metadata pointers live for the whole process.
//
// Sections: life cycle · images and classes · members · attributes ·
// objects · invocation · exceptions · GC handles · strings and arrays ·
// threads · liveness.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Quarn/Array.h"
#include "Platform/Quarn/Collector/Liveness.h"
#include "Platform/Quarn/InternalCalls.h"
#include "Platform/Quarn/Metadata/Metadata.h"
#include "Platform/Quarn/Object.h"
#include "Platform/Quarn/String.h"

namespace quarn
{

class AttributeSet;

// ---- Life cycle -----------------------------------------------------------------
void ScriptingRuntimeSetCommandLine(int argc, const char* const* argv);
// A copy of the command line last set (program name first); empty before.
std::vector<std::string> ScriptingRuntimeGetCommandLine();
void ScriptingRuntimeSetConfigFolder(const char* folder);
void ScriptingRuntimeSetDataFolder(const char* folder);
// Starts the runtime with its root domain: initialises the collector,
// attaches the calling thread as the main thread, reads QUARN_GC_STRESS and
// checks "<data folder>/Metadata/global-metadata.dat" against the compiled
// registration (a missing or different file is reported; start-up goes on).
// A second call returns the running domain.
Domain* ScriptingRuntimeInit(const char* domainName);
// Runs the pending finalisers, then the domain resets, and forgets the
// domain.
void ScriptingRuntimeShutdown();
// A domain reset: the code of the domain keeps its statics (singletons,
// callbacks, settings) for the domain's life only, so a runtime started
// again in the same process starts from their first state. Each function
// registered runs at every ScriptingRuntimeShutdown, after the pending
// finalisers, newest first; a function registered again is kept once. Works
// before init (static initialisers register).
void ScriptingRuntimeAddDomainReset(void (*reset)());
void ScriptingGCCollect();
// Works before init; a second registration of a name replaces the first.
template <class R, class... A>
void ScriptingAddInternalCall(const char* name, R (*function)(A...))
{
    AddInternalCall(name, function);
}
inline void* ScriptingLookupInternalCall(const char* fullName)
{
    return LookupInternalCall(fullName);
}

// ---- Images and classes -------------------------------------------------------------
Image* ScriptingGetCorlib();
Domain* ScriptingDomainGet();
const char* ScriptingDomainGetName(Domain* domain);
// Maps an assembly name ("OmbraEngine.dll" or "OmbraEngine") to its
// compiled-in image; null when no such image exists.
Assembly* ScriptingAssemblyOpen(Domain* domain, const char* name);
Image* ScriptingAssemblyGetImage(Assembly* assembly);
const char* ScriptingImageGetName(Image* image);
Class* ScriptingClassFromName(Image* image, const char* namespaze, const char* name);

const char* ScriptingClassGetName(Class* klass);
const char* ScriptingClassGetNamespace(Class* klass);
Class* ScriptingClassGetParent(Class* klass);
Class* ScriptingClassGetDeclaringType(Class* klass);
Image* ScriptingClassGetImage(Class* klass);
std::uint32_t ScriptingClassGetFlags(Class* klass);
// Bytes of an instance (header included; a boxed value for value types).
std::int32_t ScriptingClassGetInstanceSize(Class* klass);
// Bytes of the value of a value type (a reference's size for classes).
std::int32_t ScriptingClassGetValueSize(Class* klass, std::uint32_t* alignment);
// Bytes one element of this class takes in an array.
std::int32_t ScriptingClassGetArrayElementSize(Class* klass);
// The underlying type of an enumeration; null for other classes.
const TypeInfo* ScriptingClassEnumBaseType(Class* klass);
bool ScriptingClassIsInterface(Class* klass);
bool ScriptingClassIsAbstract(Class* klass);
bool ScriptingClassIsValueType(Class* klass);
bool ScriptingClassIsEnum(Class* klass);
// True for an open generic definition ("List`1" itself).
bool ScriptingClassIsGeneric(Class* klass);
// True for an instance of a generic definition (List`1 of Int32).
bool ScriptingClassIsInflated(Class* klass);
Class* ScriptingClassGetGenericDefinition(Class* klass);
std::int32_t ScriptingClassGetGenericArgumentCount(Class* klass);
Class* ScriptingClassGetGenericArgument(Class* klass, std::int32_t index);
// The element class of an array class; null for other classes.
Class* ScriptingClassGetElementClass(Class* klass);
// The array class of an element class; only rank 1 exists (other ranks: null).
Class* ScriptingArrayClassGet(Class* elementClass, std::uint32_t rank);
// klass is base, derives from it, or implements it (interfaces count).
bool ScriptingClassIsSubclassOf(Class* klass, Class* base);
// klass is parent or derives from it (base classes only).
bool ScriptingClassHasParent(Class* klass, Class* parent);
// The class of a System.Type object; null for any other object.
Class* ScriptingClassFromSystemType(Object* systemType);
// The System.Type object of a type (one per class, kept for good).
Object* ScriptingTypeGetObject(const TypeInfo* type);
const TypeInfo* ScriptingClassGetType(Class* klass);
Class* ScriptingClassFromType(const TypeInfo* type);
TypeKind ScriptingTypeGetKind(const TypeInfo* type);
bool ScriptingTypeIsByRef(const TypeInfo* type);
// "Namespace.Name", with "&" for by-reference types.
std::string ScriptingTypeGetName(const TypeInfo* type);

// Declared members, in declaration order.
MethodInfo* ScriptingClassGetMethods(Class* klass, void** iterator);
FieldInfo* ScriptingClassGetFields(Class* klass, void** iterator);
Class* ScriptingClassGetNestedTypes(Class* klass, void** iterator);
Class* ScriptingClassGetInterfaces(Class* klass, void** iterator);
// The first method of that name and parameter count (-1: any) in the class
// or its bases.
MethodInfo* ScriptingClassGetMethodFromName(Class* klass, const char* name, std::int32_t parameterCount);
FieldInfo* ScriptingClassGetFieldFromName(Class* klass, const char* name);

// ---- Members ------------------------------------------------------------------------
const char* ScriptingMethodGetName(const MethodInfo* method);
std::uint32_t ScriptingMethodGetParamCount(const MethodInfo* method);
const TypeInfo* ScriptingMethodGetParam(const MethodInfo* method, std::uint32_t index);
const TypeInfo* ScriptingMethodGetReturnType(const MethodInfo* method);
Class* ScriptingMethodGetClass(const MethodInfo* method);
bool ScriptingMethodIsInstance(const MethodInfo* method);
bool ScriptingMethodIsGeneric(const MethodInfo* method);
std::uint32_t ScriptingMethodGetFlags(const MethodInfo* method);

const char* ScriptingFieldGetName(const FieldInfo* field);
Class* ScriptingFieldGetParent(const FieldInfo* field);
// From the start of the object, header included; fields of value types as if boxed.
std::int32_t ScriptingFieldGetOffset(const FieldInfo* field);
const TypeInfo* ScriptingFieldGetType(const FieldInfo* field);
std::uint32_t ScriptingFieldGetFlags(const FieldInfo* field);
// The storage of a static field; null for instance fields.
void* ScriptingFieldGetStaticAddress(const FieldInfo* field);

// ---- Attributes -------------------------------------------------------------------------
// Null when the member carries no attribute.
const AttributeSet* ScriptingCustomAttrsFromClass(Class* klass);
const AttributeSet* ScriptingCustomAttrsFromField(const FieldInfo* field);
const AttributeSet* ScriptingCustomAttrsFromMethod(const MethodInfo* method);
bool ScriptingCustomAttrsHasAttr(const AttributeSet* attributes, Class* attributeClass);
// The first attribute object of attributeClass (or a subclass), or null.
Object* ScriptingCustomAttrsGetAttr(const AttributeSet* attributes, Class* attributeClass);
// All attribute objects, as an array of System.Object.
ArrayBase* ScriptingCustomAttrsConstruct(const AttributeSet* attributes);

// ---- Objects ----------------------------------------------------------------------------
// A new instance: reference types run their C++ constructor (field
// initialisers); value types give a zeroed boxed value. Null for abstract
// classes and interfaces, and when the constructor raises (reported).
Object* ScriptingObjectNew(Class* klass);
Class* ScriptingObjectGetClass(Object* object);
// Runs the managed parameterless constructor (QUARN_CONSTRUCTOR) of the
// object's class or nearest base that has one; nothing when none has. An
// exception goes to *exception, or propagates when exception is null.
void ScriptingObjectInit(Object* object, Object** exception = nullptr);
// The value inside a boxed object (16 bytes after its start).
void* ScriptingObjectUnbox(Object* boxed);
Object* ScriptingValueBox(Class* klass, const void* value);
// The implementation of method for the object's class: the override found
// from the object's class upwards (same name and parameter types), the
// implementing method for interface methods, else method itself.
const MethodInfo* ScriptingObjectGetVirtualMethod(Object* object, const MethodInfo* method);

// ---- Invocation -------------------------------------------------------------------------
// Calls method. target: the object (instance methods of reference types),
// the value's address (instance methods of value types), ignored for static
// methods. args: one pointer per parameter (the reference itself for
// reference types, the value's address otherwise). Returns the result (value
// types boxed) or null. With exception non-null, a managed exception is
// stored there (else *exception is set to null) and the call returns null;
// with exception null it propagates as ManagedException.
Object* ScriptingInvoke(const MethodInfo* method, void* target, void** args, Object** exception);
// What args holds for one C++ argument: the object for a reference, the
// value's address otherwise.
template <class T>
void* ScriptingInvokeArgument(T& argument)
{
    if constexpr (kIsRef<T>)
        return static_cast<Object*>(argument.Get());
    else
        return &argument;
}
// The same with boxed values for value-type parameters and the argument count,
// which must equal the parameter count (else TargetParameterCountException).
Object* ScriptingInvokeConvertArgs(const MethodInfo* method, void* target, Object** args, std::int32_t count,
                                   Object** exception);

// ---- Exceptions ---------------------------------------------------------------------------
// A new exception of the named class with the message; a class that is
// missing or not an exception is reported and System.Exception is used.
Object* ScriptingExceptionFromName(Image* image, const char* namespaze, const char* name, const char* message);
[[noreturn]] void ScriptingRaiseException(Object* exception);

// ---- GC handles -----------------------------------------------------------------------------
std::uint32_t ScriptingGCHandleNew(Object* object, bool pinned);
std::uint32_t ScriptingGCHandleNewWeak(Object* object, bool trackResurrection);
// Null once a weak handle's object was collected, and for freed handles.
Object* ScriptingGCHandleGetTarget(std::uint32_t handle);
void ScriptingGCHandleFree(std::uint32_t handle);

// ---- Strings and arrays ------------------------------------------------------------------------
// From UTF-8; length in bytes, or -1 for a zero-terminated text.
String* ScriptingStringNew(const char* utf8, std::int32_t length = -1);
String* ScriptingStringNewUtf16(const char16_t* units, std::int32_t length);
std::int32_t ScriptingStringLength(String* string);
const char16_t* ScriptingStringChars(String* string);
ArrayBase* ScriptingArrayNew(Class* elementClass, std::uintptr_t length);
std::uintptr_t ScriptingArrayLength(ArrayBase* array);
// The address of element index; elements lie contiguously from 32 bytes
// after the start of the array.
void* ScriptingArrayElementPtr(ArrayBase* array, std::int32_t elementSize, std::uintptr_t index);

// ---- Threads ----------------------------------------------------------------------------------
Thread* ScriptingThreadCurrent();
Thread* ScriptingThreadAttach(Domain* domain);
// Detaches the calling thread, which must be the given one.
void ScriptingThreadDetach(Thread* thread);

// ---- Liveness ---------------------------------------------------------------------------------
LivenessState* ScriptingLivenessBegin(Class* filter, std::int32_t maxCount, LivenessCallback callback, void* userData);
void ScriptingLivenessFromRoot(Object* root, LivenessState* state);
void ScriptingLivenessFromStatics(LivenessState* state);
void ScriptingLivenessEnd(LivenessState* state);

}  // namespace quarn
