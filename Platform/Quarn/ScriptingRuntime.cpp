// The managed runtime interface over the registry, the collector and the
// invocation machinery.
//
// Sections: life cycle · images and classes · members · attributes ·
// objects · invocation · exceptions · GC handles · strings and arrays ·
// threads · liveness.

#include "Platform/Quarn/ScriptingRuntime.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "Platform/Quarn/Collector/Collector.h"
#include "Platform/Quarn/Collector/GCHandle.h"
#include "Platform/Quarn/Collector/GcAllocator.h"
#include "Platform/Quarn/Collector/ShadowStack.h"
#include "Platform/Quarn/Corlib.h"
#include "Platform/Quarn/Log.h"
#include "Platform/Quarn/Metadata/MetadataFile.h"
#include "Platform/Quarn/Metadata/MetadataInternal.h"
#include "Platform/Quarn/Threads.h"

namespace quarn
{

namespace detail
{
void SetDomainFriendlyName(const char* name);
}

namespace
{

// Process-wide settings and the one domain. The mutex guards the other members, so new accessors
// should lock it as the ones below do.
struct RuntimeState
{
    std::mutex mutex;
    std::vector<std::string> commandLine;
    std::string configFolder;
    std::string dataFolder;
    // Owned here: the raw pointers that ScriptingRuntimeInit and ScriptingDomainGet hand out are
    // good until ScriptingRuntimeShutdown resets it.
    std::unique_ptr<Domain> domain;
};

// Made on first use and never deleted, so code that still runs during static destruction at
// process end finds a live mutex and live strings.
RuntimeState& State()
{
    static RuntimeState* state = new RuntimeState;
    return *state;
}

// Steps through a vector with an iterator that is an index stored in a pointer; the caller starts
// it at null. With two items, null reads as 0 and gives items[0], 1 gives items[1], and 2 gives
// null. The iterator stays put at the end, so further calls give null again.
template <class T>
T* NextOf(const std::vector<T*>& items, void** iterator)
{
    auto index = reinterpret_cast<std::uintptr_t>(*iterator);
    if (index >= items.size())
        return nullptr;
    *iterator = reinterpret_cast<void*>(index + 1);
    return items[index];
}

}  // namespace

// ---- Life cycle -----------------------------------------------------------------------------

void ScriptingRuntimeSetCommandLine(int argc, const char* const* argv)
{
    RuntimeState& s = State();
    std::lock_guard lock(s.mutex);
    // A negative argc counts as zero and gives an empty list. The strings are copied, so argv need
    // not outlive the call.
    s.commandLine.assign(argv, argv + (argc > 0 ? argc : 0));
}

// Answers a copy taken under the lock, so the caller can read it while another thread sets a new
// command line.
std::vector<std::string> ScriptingRuntimeGetCommandLine()
{
    RuntimeState& s = State();
    std::lock_guard lock(s.mutex);
    return s.commandLine;
}

void ScriptingRuntimeSetConfigFolder(const char* folder)
{
    RuntimeState& s = State();
    std::lock_guard lock(s.mutex);
    s.configFolder = folder ? folder : "";
}

// Takes effect only when set before the ScriptingRuntimeInit call that makes the domain. Null is
// stored as an empty string, which makes that call skip the metadata check.
void ScriptingRuntimeSetDataFolder(const char* folder)
{
    RuntimeState& s = State();
    std::lock_guard lock(s.mutex);
    s.dataFolder = folder ? folder : "";
}

// Can be called again: while a domain exists, later calls answer that domain and ignore the name
// they are given.
Domain* ScriptingRuntimeInit(const char* domainName)
{
    EnsureRuntimeInitialized();
    RuntimeState& s = State();
    std::string dataFolder;
    {
        // The lock covers only making the domain and copying the folder. The mutex is not
        // recursive, so holding it through the steps below would deadlock if one of them came back
        // to an accessor of this state.
        std::lock_guard lock(s.mutex);
        if (s.domain)
            return s.domain.get();
        s.domain = std::make_unique<Domain>();
        s.domain->name = domainName ? domainName : "";
        dataFolder = s.dataFolder;
    }
    // From here on the steps run only for the call that made the domain, with the mutex released.
    detail::SetDomainFriendlyName(domainName);
    detail::SyncRegistry();
    if (!dataFolder.empty())
        CheckMetadataFile(dataFolder + "/Metadata/global-metadata.dat");
    return s.domain.get();
}

namespace
{

// Has a mutex of its own, so registering a reset does not contend with the runtime state.
struct DomainResets
{
    std::mutex mutex;
    std::vector<void (*)()> functions;
};

// Kept for the life of the process, like State(), so that registration works whatever the order of
// static initialisation.
DomainResets& Resets()
{
    static DomainResets* resets = new DomainResets;
    return *resets;
}

}  // namespace

// Null and functions already in the list are ignored, so a caller may register on every use and
// its reset still runs once per shutdown.
void ScriptingRuntimeAddDomainReset(void (*reset)())
{
    DomainResets& resets = Resets();
    std::lock_guard lock(resets.mutex);
    if (reset && std::find(resets.functions.begin(), resets.functions.end(), reset) == resets.functions.end())
        resets.functions.push_back(reset);
}

// The order matters: finalisers run first, while the state that the resets clear is still there,
// then the resets, and the domain goes last, so that both can still ask for it.
void ScriptingRuntimeShutdown()
{
    RunPendingFinalizers();
    // A copy: a reset may reach code that registers.
    std::vector<void (*)()> functions;
    {
        DomainResets& resets = Resets();
        std::lock_guard lock(resets.mutex);
        // The list itself is not cleared, so the same resets run again after a later init and
        // shutdown. A function registered during the loop below waits for the next shutdown.
        functions = resets.functions;
    }
    // Last registered, first run: A, B, C run as C, B, A, so a reset can still rely on whatever
    // was registered before it.
    for (auto it = functions.rbegin(); it != functions.rend(); ++it)
        (*it)();
    RuntimeState& s = State();
    std::lock_guard lock(s.mutex);
    // ScriptingDomainGet answers null from now on, and the next ScriptingRuntimeInit makes a new
    // domain.
    s.domain.reset();
}

void ScriptingGCCollect()
{
    Collect();
}

// ---- Images and classes ------------------------------------------------------------------------

Image* ScriptingGetCorlib()
{
    return detail::CorlibImage();
}

// Null before ScriptingRuntimeInit and after ScriptingRuntimeShutdown.
Domain* ScriptingDomainGet()
{
    RuntimeState& s = State();
    std::lock_guard lock(s.mutex);
    return s.domain.get();
}

const char* ScriptingDomainGetName(Domain* domain)
{
    return domain ? domain->name.c_str() : "";
}

// The domain argument is ignored: images are looked up by name alone. An unknown, null or empty
// name gives null.
Assembly* ScriptingAssemblyOpen(Domain*, const char* name)
{
    if (!name || !*name)
        return nullptr;
    std::string wanted = name;
    Image* image = detail::FindImage(wanted.c_str());
    // The name is tried as given first, then with the extension: "Game" is looked up as "Game" and
    // then as "Game.dll". A name with ".dll" anywhere in it gets no second try.
    if (!image && wanted.find(".dll") == std::string::npos)
        image = detail::FindImage((wanted + ".dll").c_str());
    return image ? image->assembly : nullptr;
}

Image* ScriptingAssemblyGetImage(Assembly* assembly)
{
    return assembly ? assembly->image : nullptr;
}
const char* ScriptingImageGetName(Image* image)
{
    return image ? image->name.c_str() : "";
}

Class* ScriptingClassFromName(Image* image, const char* namespaze, const char* name)
{
    return detail::FindClass(image, namespaze, name);
}

const char* ScriptingClassGetName(Class* klass)
{
    return klass->name.c_str();
}
const char* ScriptingClassGetNamespace(Class* klass)
{
    return klass->namespaze.c_str();
}
Class* ScriptingClassGetParent(Class* klass)
{
    return klass->parent;
}
Class* ScriptingClassGetDeclaringType(Class* klass)
{
    return klass->declaringType;
}
Image* ScriptingClassGetImage(Class* klass)
{
    return detail::ImageOf(klass);
}

std::uint32_t ScriptingClassGetFlags(Class* klass)
{
    // Describe comes before reading a class's flags, methods, fields, interfaces or attributes
    // throughout this code, while sizes, names and the parent are read without it. A new accessor
    // over the first group needs the call too.
    klass->Describe();
    return klass->flags;
}

std::int32_t ScriptingClassGetInstanceSize(Class* klass)
{
    return klass->instanceSize;
}

// The alignment is an optional second result; pass null when it is not wanted.
std::int32_t ScriptingClassGetValueSize(Class* klass, std::uint32_t* alignment)
{
    if (alignment)
        *alignment = static_cast<std::uint32_t>(klass->alignment);
    return klass->valueSize;
}

std::int32_t ScriptingClassGetArrayElementSize(Class* klass)
{
    return klass->ElementSize();
}

const TypeInfo* ScriptingClassEnumBaseType(Class* klass)
{
    // For an enum, elementClass holds the underlying type, so an enum over int gives int's
    // TypeInfo. The pointer refers into that class and is not the caller's to free.
    return klass->kind == ClassKind::Enum ? &klass->elementClass->byval : nullptr;
}

bool ScriptingClassIsInterface(Class* klass)
{
    return klass->IsInterface();
}
bool ScriptingClassIsAbstract(Class* klass)
{
    // Goes through ScriptingClassGetFlags rather than reading the field, so that the class has
    // been described first.
    return (ScriptingClassGetFlags(klass) & static_cast<std::uint32_t>(ClassFlags::Abstract)) != 0;
}
bool ScriptingClassIsValueType(Class* klass)
{
    return klass->IsValueType();
}
bool ScriptingClassIsEnum(Class* klass)
{
    return klass->kind == ClassKind::Enum;
}
// True for the open definition, such as List<T>; ScriptingClassIsInflated below is the test for a
// closed instance, such as List<int>.
bool ScriptingClassIsGeneric(Class* klass)
{
    return klass->isGenericDefinition;
}
bool ScriptingClassIsInflated(Class* klass)
{
    return klass->IsGenericInstance();
}
Class* ScriptingClassGetGenericDefinition(Class* klass)
{
    return klass->genericDefinition;
}
std::int32_t ScriptingClassGetGenericArgumentCount(Class* klass)
{
    return static_cast<std::int32_t>(klass->genericArguments.size());
}
Class* ScriptingClassGetGenericArgument(Class* klass, std::int32_t index)
{
    // An index out of range, negative ones included, answers null instead of reading past the
    // vector.
    if (index < 0 || static_cast<std::size_t>(index) >= klass->genericArguments.size())
        return nullptr;
    return klass->genericArguments[static_cast<std::size_t>(index)];
}
Class* ScriptingClassGetElementClass(Class* klass)
{
    // The array test is needed because enums use elementClass too, for their underlying type.
    return klass->IsArray() ? klass->elementClass : nullptr;
}
Class* ScriptingArrayClassGet(Class* elementClass, std::uint32_t rank)
{
    // Only one-dimensional arrays have a class here; another rank or a null element class gives
    // null.
    return rank == 1 && elementClass ? detail::ArrayClassOf(elementClass) : nullptr;
}

bool ScriptingClassIsSubclassOf(Class* klass, Class* base)
{
    return detail::IsSubclassOf(klass, base);
}

// Takes one comparison instead of a walk up the parents: hierarchy runs from the root to the class
// itself, so an ancestor sits at the index given by its own depth. With parent at depth 2 and
// klass at depth 3, hierarchy[1] of klass must be parent. A class counts as its own parent. The
// parent's hierarchy must not be empty, or depth - 1 wraps round.
bool ScriptingClassHasParent(Class* klass, Class* parent)
{
    if (!klass || !parent)
        return false;
    std::size_t depth = parent->hierarchy.size();
    return depth <= klass->hierarchy.size() && klass->hierarchy[depth - 1] == parent;
}

Class* ScriptingClassFromSystemType(Object* systemType)
{
    // The class must be SystemType exactly, which is what makes the static_cast below valid; other
    // objects give null.
    if (!systemType || systemType->GetClass() != ClassOf<SystemType>())
        return nullptr;
    return static_cast<SystemType*>(systemType)->GetRuntimeClass();
}

Object* ScriptingTypeGetObject(const TypeInfo* type)
{
    return type ? TypeObjectOf(type->klass) : nullptr;
}
const TypeInfo* ScriptingClassGetType(Class* klass)
{
    return &klass->byval;
}
Class* ScriptingClassFromType(const TypeInfo* type)
{
    return type ? type->klass : nullptr;
}
TypeKind ScriptingTypeGetKind(const TypeInfo* type)
{
    return type->kind;
}
bool ScriptingTypeIsByRef(const TypeInfo* type)
{
    return type->byRef;
}
std::string ScriptingTypeGetName(const TypeInfo* type)
{
    // A by-reference type shares its class with the plain type, so only the "&" tells the two
    // names apart.
    return type->klass->FullName() + (type->byRef ? "&" : "");
}

MethodInfo* ScriptingClassGetMethods(Class* klass, void** iterator)
{
    klass->Describe();
    return NextOf(klass->methods, iterator);
}

FieldInfo* ScriptingClassGetFields(Class* klass, void** iterator)
{
    klass->Describe();
    return NextOf(klass->fields, iterator);
}

// Follows the same iterator protocol as NextOf, but asks for each nested class by index. The
// iterator moves only on a hit, so calls after the end keep answering null.
Class* ScriptingClassGetNestedTypes(Class* klass, void** iterator)
{
    auto index = reinterpret_cast<std::uintptr_t>(*iterator);
    Class* nested = detail::NestedClassAt(klass, index);
    if (nested)
        *iterator = reinterpret_cast<void*>(index + 1);
    return nested;
}

Class* ScriptingClassGetInterfaces(Class* klass, void** iterator)
{
    klass->Describe();
    return NextOf(klass->interfaces, iterator);
}

// Searches from the class itself upwards, so a method declared lower down hides one of the same
// name in a parent. A negative parameterCount accepts any count: with Add(a) listed before Add(a,
// b), -1 gives the first and 2 gives the second. The name must not be null, since it is compared
// with a std::string.
MethodInfo* ScriptingClassGetMethodFromName(Class* klass, const char* name, std::int32_t parameterCount)
{
    for (Class* k = klass; k; k = k->parent)
    {
        k->Describe();
        for (MethodInfo* m : k->methods)
            if (m->name == name &&
                (parameterCount < 0 || m->parameters.size() == static_cast<std::size_t>(parameterCount)))
                return m;
    }
    return nullptr;
}

// The nearest declaration wins, as with methods, and inherited fields are found too. The name must
// not be null.
FieldInfo* ScriptingClassGetFieldFromName(Class* klass, const char* name)
{
    for (Class* k = klass; k; k = k->parent)
    {
        k->Describe();
        for (FieldInfo* f : k->fields)
            if (f->name == name)
                return f;
    }
    return nullptr;
}

// ---- Members -------------------------------------------------------------------------------------

const char* ScriptingMethodGetName(const MethodInfo* method)
{
    return method->name.c_str();
}
std::uint32_t ScriptingMethodGetParamCount(const MethodInfo* method)
{
    return static_cast<std::uint32_t>(method->parameters.size());
}
// Points into the method's own parameter list, so it stays good only as long as that list does; an
// index past the end gives null.
const TypeInfo* ScriptingMethodGetParam(const MethodInfo* method, std::uint32_t index)
{
    return index < method->parameters.size() ? &method->parameters[index] : nullptr;
}
const TypeInfo* ScriptingMethodGetReturnType(const MethodInfo* method)
{
    return &method->returnType;
}
Class* ScriptingMethodGetClass(const MethodInfo* method)
{
    return method->klass;
}
bool ScriptingMethodIsInstance(const MethodInfo* method)
{
    return !method->IsStatic();
}
bool ScriptingMethodIsGeneric(const MethodInfo* method)
{
    return method->genericDefinition;
}
std::uint32_t ScriptingMethodGetFlags(const MethodInfo* method)
{
    return method->flags;
}

const char* ScriptingFieldGetName(const FieldInfo* field)
{
    return field->name.c_str();
}
Class* ScriptingFieldGetParent(const FieldInfo* field)
{
    return field->parent;
}
std::int32_t ScriptingFieldGetOffset(const FieldInfo* field)
{
    return field->offset;
}
const TypeInfo* ScriptingFieldGetType(const FieldInfo* field)
{
    return &field->type;
}
std::uint32_t ScriptingFieldGetFlags(const FieldInfo* field)
{
    return field->flags;
}
void* ScriptingFieldGetStaticAddress(const FieldInfo* field)
{
    return field->staticAddress;
}

// ---- Attributes -------------------------------------------------------------------------------------

namespace
{
// Turns an empty set into null, so callers can test for "no attributes" with a null check; the
// functions below take that null as an empty set.
const AttributeSet* NonEmpty(const AttributeSet& attributes)
{
    return attributes.Empty() ? nullptr : &attributes;
}
}  // namespace

const AttributeSet* ScriptingCustomAttrsFromClass(Class* klass)
{
    klass->Describe();
    return NonEmpty(klass->attributes);
}
const AttributeSet* ScriptingCustomAttrsFromField(const FieldInfo* field)
{
    return NonEmpty(field->attributes);
}
const AttributeSet* ScriptingCustomAttrsFromMethod(const MethodInfo* method)
{
    return NonEmpty(method->attributes);
}

// Derived attributes match too: asking for a base attribute class gives the first object in the
// set whose class is that class or derives from it.
Object* ScriptingCustomAttrsGetAttr(const AttributeSet* attributes, Class* attributeClass)
{
    if (!attributes)
        return nullptr;
    for (Object* attribute : attributes->Objects())
        if (detail::IsSubclassOf(attribute->GetClass(), attributeClass))
            return attribute;
    return nullptr;
}

bool ScriptingCustomAttrsHasAttr(const AttributeSet* attributes, Class* attributeClass)
{
    return ScriptingCustomAttrsGetAttr(attributes, attributeClass) != nullptr;
}

// Gives an array even for a null set, then of length 0, so callers can loop without a check. The
// elements are the set's own attribute objects, not copies.
ArrayBase* ScriptingCustomAttrsConstruct(const AttributeSet* attributes)
{
    if (!attributes)
        return ArrayBase::Create(ClassOf<Object>(), 0);
    const std::vector<Object*>& objects = attributes->Objects();
    auto array = Array<Ref<Object>>::New(static_cast<std::int32_t>(objects.size()));
    for (std::size_t i = 0; i < objects.size(); ++i)
        (*array)[static_cast<std::int32_t>(i)] = objects[i];
    return array.Get();
}

// ---- Objects ------------------------------------------------------------------------------------------

Object* ScriptingObjectNew(Class* klass)
{
    if (!klass)
        return nullptr;
    // A value type has no constructor run: the result is a box holding a zeroed value.
    if (klass->IsValueType())
        return detail::NewBox(klass, nullptr);
    klass->Describe();
    if (!klass->construct || (klass->flags & static_cast<std::uint32_t>(ClassFlags::Abstract)))
    {
        Report(LogSeverity::Error,
               "Cannot create an instance of %s: it is abstract or has no parameterless constructor",
               klass->FullName().c_str());
        return nullptr;
    }
    try
    {
        // An exception derived from std::exception is logged and becomes a null result, so callers
        // must check for null instead of catching.
        return klass->construct(klass);
    }
    catch (const std::exception& e)
    {
        Report(LogSeverity::Error, "The constructor of %s raised: %s", klass->FullName().c_str(), e.what());
        return nullptr;
    }
}

Class* ScriptingObjectGetClass(Object* object)
{
    return object ? object->GetClass() : nullptr;
}

// Runs the constructor on an object that already exists. When its class declares no parameterless
// one, the nearest parent's runs; when none is found, nothing happens and no exception is
// reported. With a null exception pointer, whatever the constructor raises goes straight to the
// caller.
void ScriptingObjectInit(Object* object, Object** exception)
{
    if (exception)
        *exception = nullptr;
    if (!object)
        return;
    for (Class* k = object->GetClass(); k; k = k->parent)
    {
        k->Describe();
        for (MethodInfo* m : k->methods)
        {
            if (m->name == ".ctor" && m->parameters.empty() && !m->IsStatic())
            {
                ScriptingInvoke(m, object, nullptr, exception);
                return;
            }
        }
    }
}

// The value starts right after the Object header, so the result points into the box: it is good
// only while the box is alive, and writing through it changes the boxed value. The type is not
// checked, unlike detail::UnboxChecked.
void* ScriptingObjectUnbox(Object* boxed)
{
    return boxed ? reinterpret_cast<char*>(boxed) + sizeof(Object) : nullptr;
}

Object* ScriptingValueBox(Class* klass, const void* value)
{
    return detail::NewBox(klass, value);
}

namespace
{
// Compares name, static or instance, and each parameter's class and by-reference mark, so F(int)
// and F(int&) differ. Return types play no part.
bool SameSignature(const MethodInfo* a, const MethodInfo* b)
{
    if (a->name != b->name || a->parameters.size() != b->parameters.size() || a->IsStatic() != b->IsStatic())
        return false;
    for (std::size_t i = 0; i < a->parameters.size(); ++i)
        if (a->parameters[i].klass != b->parameters[i].klass || a->parameters[i].byRef != b->parameters[i].byRef)
            return false;
    return true;
}
}  // namespace

// Searches from the object's own class upwards, so the most derived match wins. An interface is
// not on the parent chain, so its method is matched by signature over the whole chain. When
// nothing matches, the method given comes back.
const MethodInfo* ScriptingObjectGetVirtualMethod(Object* object, const MethodInfo* method)
{
    if (!object || !method || method->IsStatic())
        return method;
    for (Class* k = object->GetClass(); k; k = k->parent)
    {
        // Reaching the declaring class means that no class below it had a match, so the search
        // ends before its methods are scanned.
        if (k == method->klass)
            return method;
        k->Describe();
        for (const MethodInfo* m : k->methods)
            if (SameSignature(m, method))
                return m;
    }
    return method;
}

// ---- Invocation ----------------------------------------------------------------------------------------

namespace
{

// The one place that chooses between the two ways of reporting: without a slot the exception is
// raised, with one it is stored and null is returned. Relies on Raise not returning.
Object* Fail(Object** exception, Exception* e)
{
    if (!exception)
        Raise(e);
    *exception = e;
    return nullptr;
}

// Checks what ScriptingInvoke can check before calling: the method is
// invocable, and an instance method of a class gets a target of that class.
Exception* CheckCall(const MethodInfo* method, void* target)
{
    // A null answer means the call may go ahead. Exceptions are made here but not raised, so that
    // Fail can report them the way the caller asked for. This test comes first because the others
    // read the method.
    if (!method)
        return New<ArgumentNullException>("Value cannot be null.\nParameter name: method").Get();
    if (!method->invoker || method->genericDefinition)
        return New<NotSupportedException>("Cannot invoke an open generic method: " + method->name).Get();
    if (method->IsStatic())
        return nullptr;
    if (!target)
        return New<TargetException>().Get();
    if (method->klass->IsValueType())
        return nullptr;  // target is the value's address
    Object* object = static_cast<Object*>(target);
    // An object of a derived class passes, since it can stand in for its base.
    if (!detail::IsSubclassOf(object->GetClass(), method->klass))
        return New<TargetException>("Object does not match target type.").Get();
    return nullptr;
}

Object* Call(const MethodInfo* method, void* target, void** args)
{
    // The scope object takes the frame off again when it is destroyed, so this also holds when the
    // invoker leaves by an exception.
    ShadowFrameScope frame(method);
    return method->invoker(method, method->IsStatic() ? nullptr : target, args);
}

}  // namespace

// With an exception slot, failures of the call are stored there; without one they are thrown. A
// null result alone does not mean failure, since a method may return null, so callers have to look
// at the slot.
Object* ScriptingInvoke(const MethodInfo* method, void* target, void** args, Object** exception)
{
    // Cleared before anything else, so a value left from an earlier call is not taken for a
    // failure of this one.
    if (exception)
        *exception = nullptr;
    if (Exception* invalid = CheckCall(method, target))
        return Fail(exception, invalid);
    // Without a slot nothing is caught here, so native exceptions reach the caller as they are,
    // not wrapped in a managed one.
    if (!exception)
        return Call(method, target, args);
    // ManagedException has to be caught before std::exception, so that the managed object itself
    // is handed over and keeps its class, instead of being replaced by a plain Exception with only
    // the text.
    try
    {
        return Call(method, target, args);
    }
    catch (const ManagedException& e)
    {
        *exception = e.GetException().Get();
    }
    catch (const std::exception& e)
    {
        // A native failure below managed code still reaches the caller as a managed exception.
        *exception = New<Exception>(e.what()).Get();
    }
    return nullptr;
}

// Turns an array of objects into the pointers that ScriptingInvoke takes: value types become the
// address of the value inside the box, the rest the object itself. For (int, string) called with
// {null, s}, the first pointer leads to a zeroed int and the second is s.
Object* ScriptingInvokeConvertArgs(const MethodInfo* method, void* target, Object** args, std::int32_t count,
                                   Object** exception)
{
    if (exception)
        *exception = nullptr;
    if (!method)
        return Fail(exception, New<ArgumentNullException>().Get());
    // The count must match exactly, as optional parameters are not filled in. The loop below
    // relies on it to index both args and the parameters.
    if (count < 0 || static_cast<std::size_t>(count) != method->parameters.size())
        return Fail(exception, New<TargetParameterCountException>().Get());
    // On the collected heap: the zeroed values made for null arguments are
    // referenced from here only.
    GcVector<void*> pointers(static_cast<std::size_t>(count));
    GcVector<Ref<Object>> defaults;
    for (std::int32_t i = 0; i < count; ++i)
    {
        const TypeInfo& parameter = method->parameters[static_cast<std::size_t>(i)];
        Object* arg = args[i];
        // By-reference parameters are passed on untouched, even for value types, so no type check
        // is made for them here.
        if (parameter.byRef || !parameter.klass->IsValueType())
        {
            pointers[static_cast<std::size_t>(i)] = arg;
            continue;
        }
        // Null for a value type means its default. The box goes into defaults so that it stays
        // alive until the call has returned.
        if (arg == nullptr)
        {
            defaults.push_back(detail::NewBox(parameter.klass, nullptr));
            arg = defaults.back().Get();
        }
        // A box of the wrong type raises here, before the method runs. Catching it lets Fail
        // honour the exception slot, which the throw would otherwise bypass.
        try
        {
            pointers[static_cast<std::size_t>(i)] = detail::UnboxChecked(arg, parameter.klass);
        }
        catch (const ManagedException& e)
        {
            return Fail(exception, e.GetException().Get());
        }
    }
    return ScriptingInvoke(method, target, pointers.data(), exception);
}

// ---- Exceptions ----------------------------------------------------------------------------------------

Object* ScriptingExceptionFromName(Image* image, const char* namespaze, const char* name, const char* message)
{
    Class* klass = detail::FindClass(image, namespaze, name);
    // A missing class, one that is not an exception, or one without a parameterless constructor
    // falls back to System.Exception, so the message still reaches the caller in an exception
    // object.
    if (!klass || !detail::IsSubclassOf(klass, ClassOf<Exception>()) || !klass->construct)
    {
        Report(LogSeverity::Error, "No exception class %s.%s in %s; raising System.Exception instead",
               namespaze ? namespaze : "", name ? name : "", image ? image->name.c_str() : "(no image)");
        klass = ClassOf<Exception>();
    }
    auto* exception = static_cast<Exception*>(klass->construct(klass));
    // Set afterwards because construct takes no message; a null message becomes an empty string.
    exception->SetMessage(String::New(message ? message : ""));
    return exception;
}

// An object that is not an exception raises InvalidCastException instead, which keeps the
// static_cast below valid. Null skips the check and is passed to Raise.
void ScriptingRaiseException(Object* exception)
{
    if (exception && !Is<Exception>(exception))
    {
        Throw<InvalidCastException>("Unable to cast object of type '" + exception->GetClass()->FullName() +
                                    "' to type 'System.Exception'.");
    }
    Raise(static_cast<Exception*>(exception));
}

// ---- GC handles ----------------------------------------------------------------------------------------

std::uint32_t ScriptingGCHandleNew(Object* object, bool pinned)
{
    return NewGCHandle(object, pinned);
}
// The unnamed bool is ignored: both values give the same kind of weak handle.
std::uint32_t ScriptingGCHandleNewWeak(Object* object, bool)
{
    return NewWeakGCHandle(object);
}
Object* ScriptingGCHandleGetTarget(std::uint32_t handle)
{
    return GCHandleTarget(handle);
}
void ScriptingGCHandleFree(std::uint32_t handle)
{
    FreeGCHandle(handle);
}

// ---- Strings and arrays ----------------------------------------------------------------------------------

String* ScriptingStringNew(const char* utf8, std::int32_t length)
{
    // Null gives the empty string whatever the length says, so the result can be used without a
    // null check.
    if (!utf8)
        return String::Empty().Get();
    // A negative length means zero-terminated text. Otherwise it counts bytes, not characters, and
    // zeros inside are kept: "é" in UTF-8 needs a length of 2.
    std::string_view text =
        length < 0 ? std::string_view(utf8) : std::string_view(utf8, static_cast<std::size_t>(length));
    return String::New(text).Get();
}

String* ScriptingStringNewUtf16(const char16_t* units, std::int32_t length)
{
    return String::FromUtf16(units, length).Get();
}
std::int32_t ScriptingStringLength(String* string)
{
    return string ? string->Length() : 0;
}
const char16_t* ScriptingStringChars(String* string)
{
    // A null string reads as empty text, in step with the length of 0 that ScriptingStringLength
    // gives for it.
    return string ? string->Chars() : u"";
}

ArrayBase* ScriptingArrayNew(Class* elementClass, std::uintptr_t length)
{
    return ArrayBase::Create(elementClass, static_cast<std::int64_t>(length));
}

std::uintptr_t ScriptingArrayLength(ArrayBase* array)
{
    return array ? static_cast<std::uintptr_t>(array->Length()) : 0;
}

void* ScriptingArrayElementPtr(ArrayBase* array, std::int32_t elementSize, std::uintptr_t index)
{
    // An index equal to the length is allowed, so callers can form the end address of a range:
    // with 4 elements, 4 passes and 5 does not. Such an address must not be read. The array must
    // not be null, and elementSize must be the array's real element size.
    QUARN_ASSERT(index <= static_cast<std::uintptr_t>(array->Length()), "array element index past the end");
    return array->ElementAddress(static_cast<std::size_t>(elementSize), index);
}

// ---- Threads ----------------------------------------------------------------------------------------------

Thread* ScriptingThreadCurrent()
{
    return CurrentThread();
}
// The domain is ignored; the calling thread is the one attached.
Thread* ScriptingThreadAttach(Domain*)
{
    return AttachCurrentThread();
}
void ScriptingThreadDetach(Thread* thread)
{
    QUARN_ASSERT(thread == CurrentThread(), "a thread detaches itself only");
    // Tested again so that, should execution go on past a failed assertion, the calling thread is
    // not detached in place of another.
    if (thread == CurrentThread())
        DetachCurrentThread();
}

// ---- Liveness ---------------------------------------------------------------------------------------------

LivenessState* ScriptingLivenessBegin(Class* filter, std::int32_t maxCount, LivenessCallback callback, void* userData)
{
    // The state made here is passed to the root and statics calls and finally to
    // ScriptingLivenessEnd, after which it should not be used.
    return LivenessBegin(filter, maxCount, callback, userData);
}
void ScriptingLivenessFromRoot(Object* root, LivenessState* state)
{
    LivenessFromRoot(root, state);
}
void ScriptingLivenessFromStatics(LivenessState* state)
{
    LivenessFromStatics(state);
}
void ScriptingLivenessEnd(LivenessState* state)
{
    LivenessEnd(state);
}

}  // namespace quarn
