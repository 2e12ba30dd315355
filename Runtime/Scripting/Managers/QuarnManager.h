#pragma once
// The script managers: ScriptingManager holds the project's scripts, the
// core-library class table, the maps between native types and managed
// classes and the registry of shared script caches; QuarnManager (global
// manager table entry 5, class id 116) adds the assembly names and their
// opened images and runs the scripting set-up when it is loaded.
//
// Contract:
// - Stored form (version 2): "m_Scripts" ("set" of "PPtr<QuarnScript>"),
//   then "m_AssemblyNames" ("vector" of "string").
// - AwakeFromLoad opens each named assembly -- a name maps only to an image
//   compiled into the program; a name that none answers is reported and its
//   slot stays null -- then rebuilds the class tables and the type maps and
//   announces GlobalCallbacks::scriptingClassesReady. Before that every table
//   is empty.
// - Main thread.

#include <map>
#include <utility>
#include <vector>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/Scripting/Assets/QuarnScript.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class QuarnScriptCache;

// A managed class and the native type of the same name.
struct ClassNativeTypePair
{
    ScriptingClassPtr klass;
    const TypeRecord* type;
};

// The namespaces of "OmbraEngine.dll" searched for the managed class of a
// native type, in order.
inline constexpr const char* kNativeTypeClassNamespaces[] = {
    "OmbraEngine",           "OmbraEngine.Audio",     "OmbraEngine.Experimental.Director",
    "OmbraEngine.AI",        "OmbraEngine.Profiling", "OmbraEngine.VR",
    "OmbraEngine.Rendering", "OmbraEngine.Video",
};

class ScriptingManager : public GlobalGameManager
{
public:
    ScriptingManager(MemoryLabel label, ObjectCreationMode mode);
    ~ScriptingManager() override;

    // The query ScriptingManager adds after the game-manager operations.
    virtual bool HasCustomScriptingBehaviour() const { return false; }

    dynamic_array<PPtr<QuarnScript>>& GetScripts() { return m_Scripts; }
    const dynamic_array<PPtr<QuarnScript>>& GetScripts() const { return m_Scripts; }
    const CommonScriptingClasses& GetCommonClasses() const { return m_CommonClasses; }

    // The managed class of a native type index (null when none fits).
    ScriptingClassPtr GetScriptingClassForNativeType(uint32_t typeIndex) const;
    // The native type of a managed class that has one of its own (null otherwise).
    const TypeRecord* FindNativeTypeForClass(ScriptingClassPtr klass) const;
    // Rebuilds both maps from the registered native types (step 4 of the set-up).
    void RebuildNativeTypeMaps();

    // The registry of shared script caches, keyed by the complement of the
    // class pointer. The registry holds one reference of each cache.
    QuarnScriptCache* FindScriptCache(uintptr_t key) const;
    // Inserts unless a live entry exists; an entry holding null is replaced.
    void RegisterScriptCache(uintptr_t key, QuarnScriptCache* cache);
    void UnregisterScriptCache(uintptr_t key);

protected:
    void RebuildCommonClasses(ScriptingImagePtr engineImage);

    dynamic_array<PPtr<QuarnScript>> m_Scripts;
    CommonScriptingClasses m_CommonClasses;
    dynamic_array<ScriptingClassPtr> m_NativeTypeClasses;
    std::map<uintptr_t, QuarnScriptCache*> m_ScriptCaches;
    dynamic_array<ClassNativeTypePair> m_ClassToNativeType;
};

class QuarnManager final : public ScriptingManager
{
public:
    OMBRA_OBJECT_CLASS(QuarnManager, ScriptingManager)

    QuarnManager(MemoryLabel label, ObjectCreationMode mode);
    ~QuarnManager() override;

    void AwakeFromLoad(int awakeMode) override;

    OMBRA_DECLARE_TRANSFER_SLOTS(QuarnManager)

    std::vector<core::string>& GetAssemblyNames() { return m_AssemblyNames; }
    const dynamic_array<ScriptingImagePtr>& GetAssemblyImages() const { return m_AssemblyImages; }

private:
    void OpenAssemblies();

    std::vector<core::string> m_AssemblyNames;
    dynamic_array<ScriptingImagePtr> m_AssemblyImages;
};

template <class TransferFunction>
void QuarnManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.TransferWithTypeString(m_Scripts, "m_Scripts", "set", kNoTransferFlags);
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
}

// The manager in slot 5; GetQuarnManagerPtr is null before it is loaded.
QuarnManager& GetQuarnManager();
QuarnManager* GetQuarnManagerPtr();
