#pragma once
// QuarnBehaviour: the component that carries a managed script object (class
// id 114). It binds to a managed class through a script asset or directly by
// class, owns the link to its managed twin, takes part in the behaviour
// managers and turns the engine's life-cycle events into calls of the
// script's methods. It also hosts scriptable objects (script type 1):
// instances without a game object.
//
// Contract:
// - Life cycle: the class's parameterless constructor when the twin is made;
//   Awake once (after __internalAwake) and OnEnable when it is enabled on an
//   active game object; Main then Start once, in the first delayed-call pass
//   (mode 7, delay -10) or before its first per-frame call, whichever comes
//   first; Update/FixedUpdate/LateUpdate in execution order while registered;
//   OnDisable/OnDisableINTERNAL when disabled (only after Awake); OnDestroy
//   once when destroyed (only after Awake).
// - Every script exception is logged with the component's instance id and
//   the engine goes on; an exception in Awake disables the component.
// - A twin destroyed from inside a script call (its native address cleared)
//   ends every multi-step sequence at the next test of being linked.
// - Stored form: the behaviour's fields, "m_Script" ("PPtr<QuarnScript>"),
//   "m_Name" ("string", then alignment to 4), then the managed fields of the
//   twin. Reading binds the script read before the managed fields.
// - A read for the persistent manager (kThreadedSerialization: no twin yet,
//   the script is bound when the component awakes) keeps the stored
//   managed-field data -- the bytes after "m_Name" of a binary read; the
//   object's bytes and a copy of the stored type tree of a checked read --
//   with the read's flags and the read's reference conversion (its file,
//   the ids of a whole-file load's range). The main-thread awake binds the
//   script, reads the data into the new twin (references converted as the
//   read would have) and only then calls Awake.
// - Audio filter: a script with "OnAudioFilterRead" gets its filter from the
//   audio module on first need, when the module is present and the game
//   object is active; its DSP is bypassed exactly while the component is out
//   of its managers. The filter is destroyed before the component's managed
//   instance or script cache changes, so the mixer thread, which calls the
//   script, never sees them change under it.
// - Main thread only, except the audio filter's script method, which the
//   audio module runs on its mixer thread.

#include <cstdint>
#include <memory>
#include <type_traits>

#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/ObjectModel/Behaviours/Behaviour.h"
#include "Runtime/ObjectModel/Behaviours/BehaviourManager.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/Persistence/ManagedFields/ManagedFieldTransfer.h"
#include "Runtime/Scripting/Assets/QuarnScript.h"
#include "Runtime/Scripting/ScriptCache/QuarnScriptCache.h"
#include "Runtime/Scripting/ScriptingTypes.h"

struct ScriptCoroutine;
struct KeptScriptFields;
class AudioCustomFilter;
namespace AudioKit
{
class DSP;
}

class QuarnBehaviour final : public Behaviour
{
public:
    OMBRA_OBJECT_CLASS(QuarnBehaviour, Behaviour)

    // The console line printed each time a component with OnGUI joins its managers.
    static constexpr const char* kOnGUIStrippedLine =
        "OnGUI function detected on QuarnBehaviour, but not called, because IMGUI module is stripped.\n";

    QuarnBehaviour(MemoryLabel label, ObjectCreationMode mode);
    ~QuarnBehaviour() override;

    // --- Object slots ------------------------------------------------------------
    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    // The script's Reset (outside play only).
    void SmartReset() override;
    const char* GetName() const override;
    void SetName(const char* name) override;

    // --- component slots -----------------------------------------------------------
    // The engine messages the script handles that have a mask bit.
    uint32_t GetSupportedMessages() override;
    void WillDestroyComponent() override;
    void Deactivate(DeactivateOperation operation) override;

    // --- per-frame calls and manager membership ---------------------------------------
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    OMBRA_DECLARE_TRANSFER_SLOTS(QuarnBehaviour)

    // --- binding ---------------------------------------------------------------------
    void SetScript(int32_t scriptInstanceID);
    bool IsScriptAcceptable(int32_t scriptInstanceID) const;
    // Bound by class: to the script asset of that class when the script
    // manager lists one, else to the class alone.
    void SetClass(ScriptingClassPtr klass, ScriptingManagedObject existingTwin = nullptr);
    void CopyScriptFrom(const QuarnBehaviour& other);
    void RebuildInstance(ScriptingClassPtr klass, ScriptingManagedObject existingTwin);
    void WarnMissingScript() const;

    int32_t GetScriptInstanceID() const { return m_Script.GetInstanceID(); }
    // Before a stored component's data is read (any thread): the script it
    // names, bound when it awakes.
    void SetScriptForLoading(int32_t scriptInstanceID) { m_Script.SetInstanceID(scriptInstanceID); }
    QuarnScript* GetScript() const { return m_Script.Resolve(); }
    QuarnScriptCache* GetScriptCache() const { return m_Cache; }
    ScriptingClassPtr GetClass() const { return m_Cache != nullptr ? m_Cache->klass : nullptr; }
    int32_t GetScriptType() const { return m_Cache != nullptr ? m_Cache->scriptType : kScriptTypeNotInitialized; }
    bool IsScriptableObjectComponent() const { return GetScriptType() == kScriptTypeScriptableObject; }
    // The script asset's full name, else the bound class's, else empty.
    core::string GetScriptFullName() const;
    int32_t GetExecutionOrder() const { return m_Cache != nullptr ? m_Cache->executionOrder : 0; }

    // The twin, and whether it is still linked to this component.
    ScriptingManagedObject GetInstance() const;
    bool IsInstanceLinked() const;
    ScriptingMethodPtr GetMethod(int slot) const;

    // --- calls into the script ----------------------------------------------------------
    // A parameterless method on the twin; false when it raised.
    bool CallMethod(ScriptingMethodPtr method);
    // Main, then Start, once.
    void StartIfNeeded();
    // The cameras' call after a camera drew its scene: the start if it is
    // still due, then "OnRenderObject" while the game object is active.
    void CallOnRenderObject();
    bool DidAwake() const { return m_DidAwake; }
    bool DidStart() const { return m_DidStart; }
    // Reset, the script's Reset, then (with the flag) awake as made from code.
    void ResetAndAwake(bool awake);
    bool CallDisableBeforeUnload();
    // The head of the component's running coroutines.
    ScriptCoroutine*& GetCoroutineList() { return m_Coroutines; }
    bool GetUseGUILayout() const { return m_UseGUILayout; }

    // --- audio filter ------------------------------------------------------------------
    // The filter's DSP, the filter made first when the script has
    // "OnAudioFilterRead" and the game object is active; null without an
    // audio module or when audio makes none.
    AudioKit::DSP* GetOrCreateAudioFilterDSP();
    // The DSP of an existing filter, else null.
    AudioKit::DSP* GetAudioFilterDSP() const;
    void SetAudioFilterBypass(bool bypass);
    AudioCustomFilter* GetAudioCustomFilter() const { return m_AudioCustomFilter; }

    // Registers the script forwarder of engine messages (class initialiser).
    static void InitializeClass();
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }

private:
    void CreateInstance(ScriptingClassPtr klass, ScriptingManagedObject existingTwin);
    void ReleaseInstanceAndCache();
    // Awake (after __internalAwake); an exception in Awake disables the
    // component. False when the script destroyed the behaviour: nothing of
    // it may be touched then.
    bool RunAwake();
    void CallPerFrame(int slot);
    bool IsGameObjectActive() const;
    void LeaveManagerLists();
    // Through the audio module; the filter's DSP is released first.
    void DestroyAudioFilter();
    // Keep the managed-field data of a read for the persistent manager (the
    // reader stands after "m_Name").
    void KeepPendingScriptFields(BinaryReadTransfer& transfer);
    void KeepPendingScriptFields(BinaryReadSwappedTransfer& transfer);
    void KeepPendingScriptFields(CheckedReadTransfer& transfer);
    void DropPendingScriptFields();
    // Reads the kept managed-field data into the twin and frees it (main thread).
    void ReadPendingScriptFields();

    PPtr<QuarnScript> m_Script;
    // Managed-field data of a read for the persistent manager, until the awake.
    std::unique_ptr<KeptScriptFields> m_PendingFields;
    core::string m_Name;
    QuarnScriptCache* m_Cache = nullptr;
    ScriptCoroutine* m_Coroutines = nullptr;
    AudioCustomFilter* m_AudioCustomFilter = nullptr;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    BehaviourListNode m_RenderObjectNode;  // in the cameras' render-object list
    bool m_DidAwake = false;
    bool m_DidStart = false;
    bool m_UseGUILayout = true;
    bool m_Destroying = false;
};

template <class TransferFunction>
void QuarnBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    PPtr<QuarnScript> script = m_Script;
    transfer.Transfer(script, "m_Script");
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
    {
        // A remap that writes back binds the remapped script.
        if (transfer.IsWritingBack())
            SetScript(script.GetInstanceID());
    }
    else if (transfer.IsReading())
    {
        // The script is bound before the managed fields are read, so that
        // they go into a twin of the right class. On the loading thread only
        // the reference is kept: binding touches the script manager, so it
        // happens when the component awakes on the main thread.
        if ((transfer.GetFlags() & kThreadedSerialization) != 0)
            m_Script = script;
        else
            SetScript(script.GetInstanceID());
    }
    transfer.Transfer(m_Name, "m_Name");
    transfer.Align();
    // The managed fields follow, moved between the twin and the data by the
    // class's command lists. A read on the loading thread has no twin yet
    // (the script is bound when the component awakes): the data is kept for
    // the awake to read into the twin.
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer> ||
                  std::is_same_v<TransferFunction, BinaryReadSwappedTransfer> ||
                  std::is_same_v<TransferFunction, CheckedReadTransfer>)
    {
        DropPendingScriptFields();
        if ((transfer.GetFlags() & kThreadedSerialization) != 0)
        {
            KeepPendingScriptFields(transfer);
            return;
        }
    }
    if constexpr (requires { TransferScriptFields(transfer, nullptr, nullptr, nullptr); })
    {
        if (m_Cache != nullptr && m_Cache->klass != nullptr && (transfer.GetFlags() & kThreadedSerialization) == 0)
            TransferScriptFields(transfer, GetInstance(), m_Cache->klass, &m_Cache->transferCommands);
    }
}

// The execution order of an object: a script component's cache order, 0 for
// every other object and for ids without an object.
int32_t GetExecutionOrder(int32_t instanceID);
// True when a runs before b.
bool CompareExecutionOrder(int32_t a, int32_t b);
