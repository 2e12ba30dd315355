// The class registry: creation of classes, their lazy description, images and
// lookup by name.
//
// Sections: the registry · creating classes · describing classes · images ·
// lookups and type tests.

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_set>

#include "Platform/Quarn/Array.h"
#include "Platform/Quarn/Collector/GCHandle.h"
#include "Platform/Quarn/Log.h"
#include "Platform/Quarn/Metadata/MetadataInternal.h"

namespace quarn
{
namespace
{

// ---- The registry -------------------------------------------------------------

constexpr const char* kCorlibName = "mscorlib.dll";
// Fallback for a namespace that no claim covers; once some library claims the empty root, it is
// never reached.
constexpr const char* kDefaultImageName = "Game.dll";

struct ImageClaimRecord
{
    std::string image;
    // Matched at dot boundaries; an empty root covers every namespace but loses to any longer
    // match.
    std::string root;
};

// One non-recursive mutex guards the containers. Functions ending in Locked expect the caller to
// hold it, so nothing called under it may take it again, which rules out creating another class
// there.
struct Registry
{
    std::mutex mutex;
    // Owns the classes in creation order. Each has its own allocation, so raw Class pointers stay
    // valid when the vector grows.
    std::vector<std::unique_ptr<Class>> classes;
    std::vector<Class*> unsynced;
    std::atomic<bool> dirty{false};
    std::vector<ImageClaimRecord> claims{{kCorlibName, "System"}};
    std::map<std::string, std::unique_ptr<Image>> images;
    std::map<std::string, std::unique_ptr<Assembly>> assemblies;
    std::map<std::tuple<const Image*, std::string, std::string>, Class*> byName;
    std::map<std::pair<std::string, std::string>, Class*> genericDefinitions;
    // Plain addresses, so an arbitrary word can be tested without being dereferenced.
    std::unordered_set<const void*> known;
};

// Never destroyed: classes must outlive every static that refers to them.
Registry& TheRegistry()
{
    // Built on first use, so registrars in any source can run during static initialisation,
    // whatever their order.
    static Registry* registry = new Registry;
    return *registry;
}

Image* ImageNamedLocked(Registry& r, const std::string& name)
{
    auto found = r.images.find(name);
    if (found != r.images.end())
        return found->second.get();
    auto image = std::make_unique<Image>();
    auto assembly = std::make_unique<Assembly>();
    image->name = name;
    image->assembly = assembly.get();
    assembly->image = image.get();
    // "Game.dll" gives the assembly name "Game"; a name without the suffix, or just ".dll", is
    // kept whole.
    assembly->name =
        name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0 ? name.substr(0, name.size() - 4) : name;
    Image* result = image.get();
    r.assemblies[name] = std::move(assembly);
    r.images[name] = std::move(image);
    return result;
}

bool NamespaceUnder(const std::string& ns, const std::string& root)
{
    if (root.empty())
        return true;
    // The root "System" covers "System" and "System.IO" but not "Systems", whose next character is
    // not a dot.
    return ns.compare(0, root.size(), root) == 0 && (ns.size() == root.size() || ns[root.size()] == '.');
}

// ---- Creating classes -------------------------------------------------------------

void FillIdentity(Class& k, const detail::ClassDescriptor& d)
{
    k.name = d.name;
    k.namespaze = d.namespaze;
    k.parent = d.parent;
    k.declaringType = d.declaringType;
    k.kind = d.kind;
    k.flags = d.flags;
    k.instanceSize = d.instanceSize;
    k.valueSize = d.valueSize;
    k.alignment = d.alignment;
    k.elementClass = d.elementClass;
    k.construct = d.construct;
    k.constructArray = d.constructArray;
    k.describe = d.describe;
    k.cppType = d.cppType;
    TypeKind kind = d.genericDefinitionName ? TypeKind::GenericInst : d.typeKind;
    // Both types point back at the class, so from here on it must not move in memory.
    k.byval = TypeInfo{kind, false, &k};
    k.byref = TypeInfo{kind, true, &k};
    // The parent's chain is copied, so the parent must be complete first. A class always ends up
    // last in its own chain: two steps below the root, it is entry 2 of 3. IsSubclassOf relies on
    // that position.
    if (d.parent)
        k.hierarchy = d.parent->hierarchy;
    k.hierarchy.push_back(&k);
    // Primitives and enums are settled here. Other classes keep the default of true, and Describe
    // refines it for structs and arrays.
    bool primitive = static_cast<std::uint8_t>(d.typeKind) < static_cast<std::uint8_t>(TypeKind::String) ||
                     d.typeKind == TypeKind::I || d.typeKind == TypeKind::U;
    if (primitive || d.kind == ClassKind::Enum)
        k.hasReferences = false;
}

Class* AddLocked(Registry& r, std::unique_ptr<Class> klass)
{
    Class* k = klass.get();
    r.classes.push_back(std::move(klass));
    r.unsynced.push_back(k);
    r.known.insert(k);
    // Set after the class is queued, so a thread that sees the flag goes on to take the mutex and
    // finds the class.
    r.dirty.store(true, std::memory_order_release);
    // Done under the mutex because NestedClassAt may be reading the list from another thread.
    if (k->declaringType)
        k->declaringType->nested.push_back(k);
    return k;
}

// Returns the one open definition for a namespace and name, building it from the first instance's
// descriptor. Its parent and sizes are therefore those of that first instance, and later instances
// share it.
Class* GenericDefinitionLocked(Registry& r, const detail::ClassDescriptor& d)
{
    auto key = std::make_pair(std::string(d.namespaze), std::string(d.genericDefinitionName));
    auto found = r.genericDefinitions.find(key);
    if (found != r.genericDefinitions.end())
        return found->second;
    auto definition = std::make_unique<Class>();
    detail::ClassDescriptor open = d;
    // Without a definition name FillIdentity uses the plain type kind rather than GenericInst. The
    // callbacks and C++ type cleared below belong to the instance, not to the open definition.
    open.genericDefinitionName = nullptr;
    open.construct = nullptr;
    open.describe = nullptr;
    open.cppType = nullptr;
    FillIdentity(*definition, open);
    definition->isGenericDefinition = true;
    definition->flags |= static_cast<std::uint32_t>(ClassFlags::Abstract);
    Class* k = AddLocked(r, std::move(definition));
    r.genericDefinitions[key] = k;
    return k;
}

// ---- Describing classes -------------------------------------------------------------

bool IsPrimitiveKind(TypeKind kind)
{
    return static_cast<std::uint8_t>(kind) < static_cast<std::uint8_t>(TypeKind::String) || kind == TypeKind::I ||
           kind == TypeKind::U;
}

// A struct holds no references when every byte of it is covered by
// registered fields that hold none; anything unregistered might.
bool StructHasReferences(Class& k)
{
    if (IsPrimitiveKind(k.byval.kind) || k.kind == ClassKind::Enum)
        return false;
    // Counts the bytes of instance fields. Padding is never covered: a 4-byte and an 8-byte field
    // cover 12 of 16 bytes, so that struct is reported as holding references.
    std::int64_t covered = 0;
    for (FieldInfo* f : k.fields)
    {
        // Statics take no room in the value. Skipping them first also keeps a struct with a static
        // of its own type from re-entering its own Describe.
        if (f->flags & static_cast<std::uint32_t>(FieldFlags::Static))
            continue;
        Class* fieldClass = f->type.klass;
        if (f->type.byRef || !fieldClass->IsValueType())
            return true;
        // The flag of a nested struct is only final once it has been described.
        fieldClass->Describe();
        if (fieldClass->hasReferences)
            return true;
        covered += fieldClass->valueSize;
    }
    return covered != k.valueSize;
}

void AddInterfaceOnce(std::vector<Class*>& list, Class* i)
{
    if (std::find(list.begin(), list.end(), i) == list.end())
        list.push_back(i);
}

}  // namespace

void Class::Describe()
{
    // Concurrent callers wait until the first one has finished, so nobody sees half-filled
    // members.
    std::call_once(described_, [this] {
        if (parent)
            parent->Describe();
        // Null for enums, arrays and open generic definitions, which get no members from a
        // description block.
        if (describe)
            describe(this);
        if (parent)
            allInterfaces = parent->allInterfaces;
        // The block above has just filled the direct interfaces. Each is described first so that
        // its own inherited list is complete, and duplicates reached by several paths are dropped.
        for (Class* i : interfaces)
        {
            i->Describe();
            AddInterfaceOnce(allInterfaces, i);
            for (Class* inherited : i->allInterfaces)
                AddInterfaceOnce(allInterfaces, inherited);
        }
        // Has to follow the description block, because the answer is computed from the registered
        // fields.
        if (kind == ClassKind::ValueType)
            hasReferences = StructHasReferences(*this);
        if (kind == ClassKind::Array)
        {
            elementClass->Describe();
            hasReferences = !elementClass->IsValueType() || elementClass->hasReferences;
        }
    });
}

// Gives "Game.Enemy" for a top-level class, "Game.Enemy/State" for a nested one and
// "Game.Pair`2[System.Int32,Game.Enemy]" for a generic instance. A nested class takes its
// namespace from the outermost class.
std::string Class::FullName() const
{
    std::string result;
    if (declaringType)
        result = declaringType->FullName() + "/";
    else if (!namespaze.empty())
        result = namespaze + ".";
    result += name;
    if (!genericArguments.empty())
    {
        result += "[";
        for (std::size_t i = 0; i < genericArguments.size(); ++i)
        {
            if (i)
                result += ",";
            result += genericArguments[i]->FullName();
        }
        result += "]";
    }
    return result;
}

const std::vector<Object*>& AttributeSet::Objects() const
{
    // Attributes must be added before the first call; one added later gets no object. After this
    // block the list no longer changes, so the returned reference can be read without a lock.
    std::call_once(created_, [this] {
        for (const AttributeSpec& spec : specs_)
        {
            Object* attribute = spec.create();
            // Attributes live as long as the metadata that names them.
            NewGCHandle(attribute, false);
            objects_.push_back(attribute);
        }
    });
    return objects_;
}

namespace detail
{

// Every call makes a new class, with no check for duplicates; creating a class only once is up to
// the caller, as with the function-local static in StaticClass.
Class* CreateClass(const ClassDescriptor& d)
{
    auto klass = std::make_unique<Class>();
    FillIdentity(*klass, d);
    // FillIdentity leaves the arguments out, which is why an open definition has none.
    klass->genericArguments = d.genericArguments;
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    if (d.genericDefinitionName)
        klass->genericDefinition = GenericDefinitionLocked(r, d);
    return AddLocked(r, std::move(klass));
}

Class* ArrayClassOf(Class* element)
{
    Class* existing = element->arrayClass.load(std::memory_order_acquire);
    if (existing)
        return existing;
    // Fetched before locking, since the first call may create the base class and that takes the
    // same mutex.
    Class* parent = ArrayBase::StaticClass();
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // Another thread may have created the array class while this one waited for the mutex; a
    // second look keeps it to one per element class.
    existing = element->arrayClass.load(std::memory_order_acquire);
    if (existing)
        return existing;
    auto klass = std::make_unique<Class>();
    ClassDescriptor d;
    // The descriptor only borrows this text, so the string must live until FillIdentity has copied
    // it. An element named "Int32[]" gives "Int32[][]".
    std::string name = element->name + "[]";
    d.namespaze = element->namespaze.c_str();
    d.name = name.c_str();
    d.parent = parent;
    d.kind = ClassKind::Array;
    d.flags = static_cast<std::uint32_t>(ClassFlags::Public | ClassFlags::Sealed | ClassFlags::Serializable);
    d.instanceSize = static_cast<std::int32_t>(sizeof(ArrayBase));
    d.valueSize = static_cast<std::int32_t>(sizeof(void*));
    d.typeKind = TypeKind::SzArray;
    d.elementClass = element;
    d.cppType = &typeid(ArrayBase);
    FillIdentity(*klass, d);
    Class* k = AddLocked(r, std::move(klass));
    // Published last with release order, so a thread that loads the pointer without the lock sees
    // a fully filled class.
    element->arrayClass.store(k, std::memory_order_release);
    return k;
}

TypeInfo ByvalType(const Class* klass) noexcept
{
    return klass->byval;
}
TypeInfo ByrefType(const Class* klass) noexcept
{
    return klass->byref;
}

FieldInfo* AddField(Class* klass, const char* name, TypeOfFunction type, std::int32_t offset, std::uint32_t flags,
                    void* staticAddress)
{
    // A deque keeps earlier entries in place as it grows, so the pointers in the fields list stay
    // valid. No lock is taken here; within a description block, the once flag in Describe keeps
    // other threads out.
    FieldInfo& f = klass->fieldStorage.emplace_back();
    f.name = name;
    // Resolving the type may create the field's class, so this must not run with the registry
    // mutex held.
    f.type = type();
    f.parent = klass;
    f.offset = offset;
    f.flags = flags;
    f.staticAddress = staticAddress;
    klass->fields.push_back(&f);
    return &f;
}

MethodInfo* AddMethod(Class* klass, const char* name, TypeInfo returnType, std::vector<TypeInfo> parameters,
                      std::uint32_t flags, MethodInvoker invoker)
{
    MethodInfo& m = klass->methodStorage.emplace_back();
    m.name = name;
    m.klass = klass;
    m.returnType = returnType;
    m.parameters = std::move(parameters);
    m.flags = flags;
    m.invoker = invoker;
    klass->methods.push_back(&m);
    return &m;
}

MethodInfo* AddMethod(Class* klass, const char* name, std::uint32_t flags, SignatureTypesFunction types,
                      std::uint32_t parameterCount, MethodInvoker invoker)
{
    // Slot 0 is the result and the parameters follow: two parameters need three slots, and a
    // method without any still needs one.
    std::vector<TypeInfo> signature(parameterCount + 1);
    types(signature.data());
    return AddMethod(klass, name, signature.front(), std::vector<TypeInfo>(signature.begin() + 1, signature.end()),
                     flags, invoker);
}

void AddFieldAttribute(FieldInfo* field, AttributeSpec spec)
{
    field->attributes.Add(std::move(spec));
}
void AddMethodAttribute(MethodInfo* method, AttributeSpec spec)
{
    method->attributes.Add(std::move(spec));
}
void AddClassAttribute(Class* klass, AttributeSpec spec)
{
    klass->attributes.Add(std::move(spec));
}
void AddInterface(Class* klass, Class* interfaceClass)
{
    // Holds only directly declared interfaces; Describe adds the inherited ones to allInterfaces.
    AddInterfaceOnce(klass->interfaces, interfaceClass);
}
void AddClassFlags(Class* klass, std::uint32_t flags)
{
    klass->flags |= flags;
}
void SetGenericMethodDefinition(MethodInfo* method)
{
    method->genericDefinition = true;
}

// ---- Images -------------------------------------------------------------------------

ImageClaim::ImageClaim(const char* imageName, const char* rootNamespace)
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // A class keeps the first image it was given, so a claim only affects classes not yet assigned
    // one.
    r.claims.push_back({imageName, rootNamespace});
    r.dirty.store(true, std::memory_order_release);
}

namespace
{
Image* ResolveImageLocked(Registry& r, Class* k)
{
    if (Image* known = k->image.load(std::memory_order_acquire))
        return known;
    Image* image = nullptr;
    // Arrays follow their element, nested classes their outer class and generic instances their
    // definition, until a class is reached whose own namespace decides.
    if (k->IsArray())
        image = ResolveImageLocked(r, k->elementClass);
    else if (k->declaringType)
        image = ResolveImageLocked(r, k->declaringType);
    else if (k->genericDefinition)
        image = ResolveImageLocked(r, k->genericDefinition);
    else
    {
        const ImageClaimRecord* best = nullptr;
        for (const ImageClaimRecord& claim : r.claims)
        {
            // The longest root wins and a tie keeps the earlier claim. With claims on "" and
            // "Game.UI", the namespace "Game.UI.Menu" goes to the second.
            if (NamespaceUnder(k->namespaze, claim.root) && (!best || claim.root.size() > best->root.size()))
                best = &claim;
        }
        image = ImageNamedLocked(r, best ? best->image : kDefaultImageName);
    }
    k->image.store(image, std::memory_order_release);
    return image;
}

bool IndexedByName(const Class* k)
{
    // Arrays are reached through their element and nested classes through their outer class. A
    // generic instance has the same name as its open definition and would collide with it.
    return !k->IsArray() && !k->declaringType && !k->IsGenericInstance();
}
}  // namespace

void SyncRegistry()
{
    Registry& r = TheRegistry();
    if (!r.dirty.load(std::memory_order_acquire))
        return;
    std::lock_guard lock(r.mutex);
    for (Class* k : r.unsynced)
    {
        // Done before the index test, so classes that are not indexed by name get an image too.
        Image* image = ResolveImageLocked(r, k);
        if (!IndexedByName(k))
            continue;
        auto key = std::make_tuple(static_cast<const Image*>(image), k->namespaze, k->name);
        // Does not overwrite an existing entry, so the class created first keeps the name.
        auto [slot, inserted] = r.byName.emplace(key, k);
        if (!inserted && slot->second != k)
            Report(LogSeverity::Error, "Two managed classes are registered as %s in %s; the first one is kept",
                   k->FullName().c_str(), image->name.c_str());
    }
    r.unsynced.clear();
    r.dirty.store(false, std::memory_order_release);
    ImageNamedLocked(r, kCorlibName);
}

Image* ImageOf(Class* klass)
{
    if (Image* image = klass->image.load(std::memory_order_acquire))
        return image;
    // Assigns an image to every queued class, so the second load finds one for any registered
    // class.
    SyncRegistry();
    return klass->image.load(std::memory_order_acquire);
}

Image* CorlibImage()
{
    // Creates the image if needed, so this works even before any class has been synchronised.
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return ImageNamedLocked(r, kCorlibName);
}

Image* FindImage(const char* name)
{
    SyncRegistry();
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // The key is the full image name: "Game.dll" is found, "Game" is not.
    auto found = r.images.find(name);
    return found == r.images.end() ? nullptr : found->second.get();
}

std::vector<Image*> AllImages()
{
    SyncRegistry();
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    std::vector<Image*> result;
    for (auto& [name, image] : r.images)
        result.push_back(image.get());
    return result;
}

// Returns a snapshot without synchronising first, so some classes in it may not have an image yet.
std::vector<Class*> AllClasses()
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    std::vector<Class*> result;
    result.reserve(r.classes.size());
    for (auto& k : r.classes)
        result.push_back(k.get());
    return result;
}

// ---- Lookups and type tests -------------------------------------------------------------

Class* FindClass(const Image* image, const char* namespaze, const char* name)
{
    if (!image || !namespaze || !name)
        return nullptr;
    SyncRegistry();
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // A generic name such as "List`1" finds the open definition, never an instance.
    auto found = r.byName.find(std::make_tuple(image, std::string(namespaze), std::string(name)));
    return found == r.byName.end() ? nullptr : found->second;
}

Class* NestedClassAt(Class* klass, std::size_t index)
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // Null past the end lets a caller count upwards until it gets null, even while classes are
    // being added.
    return index < klass->nested.size() ? klass->nested[index] : nullptr;
}

bool IsKnownClass(const void* pointer)
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return r.known.count(pointer) != 0;
}

bool IsSubclassOf(const Class* klass, const Class* base) noexcept
{
    if (!klass || !base)
        return false;
    if (klass == base)
        return true;
    if (base->IsInterface())
    {
        // The interface list is empty until the class is described. The cast is needed because
        // describing fills members of a const class.
        const_cast<Class*>(klass)->Describe();
        return std::find(klass->allInterfaces.begin(), klass->allInterfaces.end(), base) != klass->allInterfaces.end();
    }
    // Arrays are covariant for reference elements only: String[] counts as Object[], Int32[] does
    // not. Identical array classes were already accepted above.
    if (klass->IsArray() && base->IsArray())
    {
        const Class* from = klass->elementClass;
        const Class* to = base->elementClass;
        return !from->IsValueType() && !to->IsValueType() && IsSubclassOf(from, to);
    }
    // Constant time: a base with a chain of 3 can only be entry 2 of the other chain, and a
    // shorter chain fails the size test first.
    std::size_t depth = base->hierarchy.size();
    return depth <= klass->hierarchy.size() && klass->hierarchy[depth - 1] == base;
}

bool IsValueTypeClass(const Class* klass) noexcept
{
    return klass->IsValueType();
}
std::int32_t ClassInstanceSize(const Class* klass) noexcept
{
    // Includes the object header. For a value type it is the boxed size, so a 12-byte struct
    // counts as the header plus 16 bytes; for an array it leaves out the elements.
    return klass->instanceSize;
}

}  // namespace detail
}  // namespace quarn
