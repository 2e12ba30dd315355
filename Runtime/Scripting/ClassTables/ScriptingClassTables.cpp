#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"

#include <cstring>
#include <iterator>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Callbacks/CallbackArray.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Scripting/ClassLookup/ScriptingClassLookup.h"
#include "Runtime/Scripting/Managers/QuarnManager.h"

namespace
{
const ScriptingTableEntry kCoreEntries[] = {
#define OMBRA_CORE_CLASS_ROW(member, ns, name, need) {ns, name, nullptr, need, offsetof(CoreScriptingClasses, member)},
#define OMBRA_CORE_METHOD_ROW(member, ns, className, method, need) \
    {ns, className, method, need, offsetof(CoreScriptingClasses, member)},
    OMBRA_CORE_SCRIPTING_CLASSES(OMBRA_CORE_CLASS_ROW, OMBRA_CORE_METHOD_ROW)
#undef OMBRA_CORE_CLASS_ROW
#undef OMBRA_CORE_METHOD_ROW
};

CoreScriptingClasses* s_CoreTable = nullptr;
AudioScriptingClasses* s_AudioTable = nullptr;

CallbackArray<> s_TableBuilders;
CallbackArray<> s_TableReleasers;

template <class Table>
Table* NewTable()
{
    Table* table = OMBRA_NEW(Table, kMemScriptManager)();
    std::memset(static_cast<void*>(table), 0, sizeof(Table));
    return table;
}

template <class Table>
void DeleteTable(Table*& table)
{
    if (table != nullptr)
        OMBRA_DELETE(table, kMemScriptManager);
    table = nullptr;
}

void FillCoreTable(CoreScriptingClasses& table)
{
    for (const ScriptingTableEntry& entry : kCoreEntries)
    {
        void* slot = reinterpret_cast<char*>(&table) + entry.offset;
        if (entry.methodName == nullptr)
        {
            ScriptingClassPtr klass =
                entry.need == kOptional ? OptionalClassFromName(kEngineAssemblyName, entry.namespaze, entry.className)
                                        : RequiredClassFromName(kEngineAssemblyName, entry.namespaze, entry.className);
            *static_cast<ScriptingClassPtr*>(slot) = klass;
        }
        else
        {
            ScriptingMethodPtr method =
                entry.need == kOptional
                    ? OptionalMethodFromName(kEngineAssemblyName, entry.namespaze, entry.className, entry.methodName)
                    : RequiredMethodFromName(kEngineAssemblyName, entry.namespaze, entry.className, entry.methodName);
            *static_cast<ScriptingMethodPtr*>(slot) = method;
        }
    }
}

void FillAudioTable(AudioScriptingClasses& table)
{
    table.audioClip_InvokePCMReaderCallback_Internal =
        RequiredMethodFromName(kEngineAssemblyName, "OmbraEngine", "AudioClip", "InvokePCMReaderCallback_Internal");
    table.audioClip_InvokePCMSetPositionCallback_Internal = RequiredMethodFromName(
        kEngineAssemblyName, "OmbraEngine", "AudioClip", "InvokePCMSetPositionCallback_Internal");
    table.audioSettings_InvokeOnAudioConfigurationChanged = RequiredMethodFromName(
        kEngineAssemblyName, "OmbraEngine", "AudioSettings", "InvokeOnAudioConfigurationChanged");
    table.webCamDevice = OptionalClassFromName(kEngineAssemblyName, "OmbraEngine", "WebCamDevice");
}

void BuildCoreTable()
{
    CoreScriptingClasses* table = NewTable<CoreScriptingClasses>();
    FillCoreTable(*table);
    DeleteTable(s_CoreTable);
    s_CoreTable = table;
}

void ReleaseCoreTable()
{
    DeleteTable(s_CoreTable);
}

void BuildAudioTable()
{
    AudioScriptingClasses* table = NewTable<AudioScriptingClasses>();
    FillAudioTable(*table);
    DeleteTable(s_AudioTable);
    s_AudioTable = table;
}

void ReleaseAudioTable()
{
    DeleteTable(s_AudioTable);
}

const CommonScriptingClasses& EmptyCommonTable()
{
    static const CommonScriptingClasses empty{};
    return empty;
}
}  // namespace

const CoreScriptingClasses& GetCoreScriptingClasses()
{
    if (s_CoreTable == nullptr)
    {
        BuildCoreTable();
        RegisterScriptingClassTable(&BuildCoreTable, &ReleaseCoreTable);
    }
    return *s_CoreTable;
}

const AudioScriptingClasses& GetAudioScriptingClasses()
{
    if (s_AudioTable == nullptr)
    {
        BuildAudioTable();
        RegisterScriptingClassTable(&BuildAudioTable, &ReleaseAudioTable);
    }
    return *s_AudioTable;
}

const CommonScriptingClasses& GetCommonScriptingClasses()
{
    QuarnManager* manager = GetQuarnManagerPtr();
    return manager != nullptr ? manager->GetCommonClasses() : EmptyCommonTable();
}

const ScriptingTableEntry* GetCoreScriptingClassEntries(size_t& count)
{
    count = std::size(kCoreEntries);
    return kCoreEntries;
}

const void* GetScriptingTableEntryValue(const CoreScriptingClasses& table, const ScriptingTableEntry& entry)
{
    const void* slot = reinterpret_cast<const char*>(&table) + entry.offset;
    return entry.methodName == nullptr ? static_cast<const void*>(*static_cast<const ScriptingClassPtr*>(slot))
                                       : static_cast<const void*>(*static_cast<const ScriptingMethodPtr*>(slot));
}

bool RegisterScriptingClassTable(ScriptingClassTableFunction builder, ScriptingClassTableFunction releaser)
{
    if (!s_TableBuilders.Register(builder))
        return false;
    if (releaser != nullptr)
        s_TableReleasers.Register(releaser);
    return true;
}

void RebuildScriptingClassTables()
{
    s_TableBuilders.Invoke();
}

void ReleaseScriptingClassTables()
{
    s_TableReleasers.Invoke();
    s_TableReleasers.Clear();
    s_TableBuilders.Clear();
}

void BuildCommonScriptingClasses(CommonScriptingClasses& table, ScriptingImagePtr engineImage)
{
    table.engineImage = engineImage;
#define OMBRA_COMMON_CLASS_FILL(member, ns, name) table.member = RequiredCorlibClass(ns, name);
#define OMBRA_COMMON_METHOD_FILL(member, ns, className, method) \
    table.member = RequiredCorlibMethod(ns, className, method);
    OMBRA_COMMON_SCRIPTING_CLASSES(OMBRA_COMMON_CLASS_FILL, OMBRA_COMMON_METHOD_FILL)
#undef OMBRA_COMMON_CLASS_FILL
#undef OMBRA_COMMON_METHOD_FILL
    table.floatSingleArray =
        table.floatSingle != nullptr ? quarn::ScriptingArrayClassGet(table.floatSingle, 1) : nullptr;
}
