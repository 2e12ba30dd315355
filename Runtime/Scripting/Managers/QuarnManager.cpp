/*
 * Sets up scripting when the manager is loaded and answers lookups afterwards. AwakeFromLoad opens
 * the images of the named assemblies, fills the class tables from them, and then builds two maps:
 * native type index to managed class, and managed class to native type. The first is a plain array
 * indexed by type, the second a sorted array searched by class pointer. Both stay empty until that
 * set-up has run, and the lookups then return null. The script cache registry is independent of
 * these steps.
 */
#include "Runtime/Scripting/Managers/QuarnManager.h"
#include "Runtime/Scripting/Serialization/ScriptFieldSerialization.h"

#include <algorithm>
#include <cstring>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/Scripting/ClassLookup/ScriptingClassLookup.h"
#include "Runtime/Scripting/Invocation/ManagedInvocation.h"
#include "Runtime/Scripting/Invocation/ScriptingExceptions.h"

OMBRA_BIND_OBJECT_CLASS(QuarnManager, nullptr, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(QuarnManager);

namespace
{
// The managed class named like a native type in the engine library: the
// first namespace holding the name decides, and the class must derive from
// OmbraEngine.Object.
ScriptingClassPtr FindEngineClassForNativeName(const char* name, ScriptingClassPtr objectClass)
{
    for (const char* namespaze : kNativeTypeClassNamespaces)
    {
        // The search ends at the first hit even when the class fails the parent check; a class of
        // the same name in a later namespace is not tried.
        if (ScriptingClassPtr klass = OptionalClassFromName(kEngineAssemblyName, namespaze, name))
            return objectClass != nullptr && quarn::ScriptingClassHasParent(klass, objectClass) ? klass : nullptr;
    }
    return nullptr;
}

// The engine library's handler of exceptions nothing caught, installed once
// the assemblies are open (nothing when the library has none).
void RegisterUnhandledExceptionCatcher()
{
    ScriptingClassPtr klass = FindClassInAssembly(kEngineAssemblyName, "OmbraEngine", "UnhandledExceptionHandler");
    ScriptingMethodPtr method = FindMethodByName(klass, "RegisterUECatcher", kAnyParameterCount, kMethodFilterNone);
    if (method == nullptr)
        return;
    ManagedInvocation invocation(method);
    invocation.Invoke();
}

// Unlike FindEngineClassForNativeName, this does not require descent from OmbraEngine.Object,
// because it serves message types that are not engine objects.
ScriptingClassPtr FindEngineClassByNamespaces(const char* name)
{
    for (const char* namespaze : kNativeTypeClassNamespaces)
    {
        if (ScriptingClassPtr klass = OptionalClassFromName(kEngineAssemblyName, namespaze, name))
            return klass;
    }
    return nullptr;
}
}  // namespace

// --- ScriptingManager ----------------------------------------------------------------------

ScriptingManager::ScriptingManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Scripts(kMemScriptManager), m_CommonClasses{},
      m_NativeTypeClasses(kMemScriptManager), m_ClassToNativeType(kMemScriptManager)
{
    SetGameManager(ManagerIndex::QuarnManager, this);
}

ScriptingManager::~ScriptingManager() = default;

ScriptingClassPtr ScriptingManager::GetScriptingClassForNativeType(uint32_t typeIndex) const
{
    return typeIndex < m_NativeTypeClasses.size() ? m_NativeTypeClasses[typeIndex] : nullptr;
}

// Binary search that relies on the order by class pointer set up in RebuildNativeTypeMaps.
// lower_bound returns the first pair not below the key, which may belong to another class, hence
// the equality check.
const TypeRecord* ScriptingManager::FindNativeTypeForClass(ScriptingClassPtr klass) const
{
    auto found =
        std::lower_bound(m_ClassToNativeType.begin(), m_ClassToNativeType.end(), klass,
                         [](const ClassNativeTypePair& pair, ScriptingClassPtr key) { return pair.klass < key; });
    return found != m_ClassToNativeType.end() && found->klass == klass ? found->type : nullptr;
}

void ScriptingManager::RebuildNativeTypeMaps()
{
    const ScriptingClassPtr objectClass = GetCoreScriptingClasses().object;
    dynamic_array<const TypeRecord*> types(kMemTempAlloc);
    FindAllDerivedClasses(*TypeOf<Object>(), types, false);

    m_NativeTypeClasses.clear();
    // Sized for the whole type registry, so that typeIndex can be used directly; types that are
    // not engine objects keep null.
    m_NativeTypeClasses.resize_initialized(GetTypeRegistry()->GetTypeCount(), nullptr);
    m_ClassToNativeType.clear();

    for (const TypeRecord* type : types)
    {
        ScriptingClassPtr klass = nullptr;
        // Walks up the base types until one has a managed class. If type D has none but its base B
        // has class K, D's slot gets K. The reverse pair is added only when the type matches by
        // its own name, so K maps back to B and not to D.
        for (const TypeRecord* candidate = type; candidate != nullptr && klass == nullptr; candidate = candidate->base)
        {
            klass = FindEngineClassForNativeName(candidate->className, objectClass);
            if (klass != nullptr && candidate == type)
                m_ClassToNativeType.push_back(ClassNativeTypePair{klass, type});
        }
        if (type->typeIndex < m_NativeTypeClasses.size())
            m_NativeTypeClasses[type->typeIndex] = klass;
    }

    // The non-object types that engine messages carry.
    const ClassNativeTypePair pseudo[] = {
        {FindEngineClassByNamespaces("Collision"), GetBuiltinType(BuiltinType::Collision)},
        {FindEngineClassByNamespaces("Collision2D"), GetBuiltinType(BuiltinType::Collision2D)},
        {m_CommonClasses.boolean, GetBuiltinType(BuiltinType::Bool)},
        {m_CommonClasses.int_32, GetBuiltinType(BuiltinType::Int)},
        {m_CommonClasses.floatSingle, GetBuiltinType(BuiltinType::Float)},
    };
    for (const auto& pair : pseudo)
    {
        if (pair.klass != nullptr)
            m_ClassToNativeType.push_back(pair);
    }

    // Sorting serves the binary search, and stability decides duplicates: unique keeps the first
    // pair of a class, which is the one pushed first. Pairs (K2,a), (K1,b), (K2,c) sort to (K1,b),
    // (K2,a), (K2,c), and the last is dropped. Object types therefore win over the message types
    // added after them.
    std::stable_sort(m_ClassToNativeType.begin(), m_ClassToNativeType.end(),
                     [](const ClassNativeTypePair& a, const ClassNativeTypePair& b) { return a.klass < b.klass; });
    auto last =
        std::unique(m_ClassToNativeType.begin(), m_ClassToNativeType.end(),
                    [](const ClassNativeTypePair& a, const ClassNativeTypePair& b) { return a.klass == b.klass; });
    m_ClassToNativeType.resize_uninitialized(last - m_ClassToNativeType.begin());
}

void ScriptingManager::RebuildCommonClasses(ScriptingImagePtr engineImage)
{
    BuildCommonScriptingClasses(m_CommonClasses, engineImage);
}

QuarnScriptCache* ScriptingManager::FindScriptCache(uintptr_t key) const
{
    auto found = m_ScriptCaches.find(key);
    return found != m_ScriptCaches.end() ? found->second : nullptr;
}

void ScriptingManager::RegisterScriptCache(uintptr_t key, QuarnScriptCache* cache)
{
    // Indexing the map inserts null for a new key, so a missing entry and one holding null are
    // both filled below, while a live cache is kept.
    QuarnScriptCache*& entry = m_ScriptCaches[key];
    if (entry == nullptr)
        entry = cache;
}

void ScriptingManager::UnregisterScriptCache(uintptr_t key)
{
    // Removes only the map entry; the cache object itself is not touched, and an unknown key does
    // nothing.
    m_ScriptCaches.erase(key);
}

// --- QuarnManager ---------------------------------------------------------------------------

QuarnManager::QuarnManager(MemoryLabel label, ObjectCreationMode mode)
    : ScriptingManager(label, mode), m_AssemblyImages(kMemScriptManager)
{
}

QuarnManager::~QuarnManager()
{
    // Undoes the installation made in AwakeFromLoad, so that later log messages no longer call the
    // extractor.
    SetScriptStackTraceExtractor(nullptr);
}

void QuarnManager::OpenAssemblies()
{
    // Images run parallel to the names: index i in one belongs to index i in the other, so an
    // empty name still occupies a slot, holding null.
    m_AssemblyImages.resize_initialized(m_AssemblyNames.size(), nullptr);
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        const core::string& name = m_AssemblyNames[i];
        if (name.empty())
            continue;
        // A name only selects an image compiled into the program; nothing is
        // ever read or loaded by it.
        quarn::Assembly* assembly = quarn::ScriptingAssemblyOpen(quarn::ScriptingDomainGet(), name.c_str());
        m_AssemblyImages[i] = quarn::ScriptingAssemblyGetImage(assembly);
        if (m_AssemblyImages[i] == nullptr)
            ErrorStringObjectFormat(GetInstanceID(),
                                    "The assembly '%s' is not part of this player; its scripts are not available.",
                                    name.c_str());
    }
}

void QuarnManager::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);

    OpenAssemblies();
    RegisterUnhandledExceptionCatcher();

    // The order matters: the core tables supply the object class whose image the common classes
    // are built from, and RebuildNativeTypeMaps reads both, the object class for its parent check
    // and the common classes for bool, int and float.
    RebuildScriptingClassTables();
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    RebuildCommonClasses(core.object != nullptr ? quarn::ScriptingClassGetImage(core.object) : nullptr);

    RebuildNativeTypeMaps();
    BuildScriptFieldHandlerTables();
    SetScriptStackTraceExtractor(&ExtractStackTraceForLog);
    // Announced last, so that listeners find the tables and maps already filled.
    GetGlobalCallbacks().scriptingClassesReady.Invoke();
}

QuarnManager& GetQuarnManager()
{
    // Dereferences without a check, so callers must know that the manager exists;
    // GetQuarnManagerPtr is the form to test for null.
    return *GetQuarnManagerPtr();
}

QuarnManager* GetQuarnManagerPtr()
{
    GameManager* manager = GetGameManagerPtr(ManagerIndex::QuarnManager);
    // The slot is typed as the general GameManager, so the type test has to precede the
    // static_cast; an empty slot or another type gives null.
    return manager != nullptr && manager->Is<QuarnManager>() ? static_cast<QuarnManager*>(manager) : nullptr;
}
