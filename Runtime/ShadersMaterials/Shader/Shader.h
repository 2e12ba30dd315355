#pragma once
// Shader: the shader asset (class id 48) -- its parsed form, the program
// blob of the running graphics platform, the shaders it names and the
// run-time shader built from them.
//
// Contract:
// - Life cycle: a new shader holds the error shader's run-time form (null
//   before the error shader is loaded) and an empty parsed form. Loading
//   fills the parsed form and the program blob; AwakeFromLoad parses
//   (EnsureParsed): the run-time shader is built, the parsed form and the
//   blob are freed. A shader that cannot be used ends with the error
//   shader's run-time form (IsSupported false), never with none once the
//   error shader is loaded.
// - Name lookups while parsing (fallback, UsePass, dependencies) go through
//   FindShaderForParsing; a lookup that leads back to a shader being parsed
//   on this thread finds nothing, so cycles end instead of recursing.
// - Programs that fail on the device queue the shader (QueueReload,
//   QueueUnload); ProcessPendingShaderReloads fixes them up on the main
//   thread between renders, then tells the materials (the installed
//   g_ResetMaterialsUsingShaderSlot) with null. The shader's clean-up tells
//   them with itself.
// - Parsing, the pending lists and the built-in shaders are main-thread
//   only.
// - Stored form, after the named object's "m_Name": "m_ParsedForm"
//   ("SerializedShader"), the blob table ("platforms", "offsets",
//   "compressedLengths", "decompressedLengths" -- "vector" of "unsigned int"
//   -- and "compressedBlob", "vector" of "UInt8", aligned), "m_Dependencies"
//   ("vector" of "PPtr<Shader>") and "m_ShaderIsBaked" ("bool", aligned).
// - The blob table exists only during a transfer: a read decompresses the
//   entry of the running device's platform into the program blob (an empty
//   table keeps the previous blob) and drops the rest.
// - A write stores an empty blob table and m_ShaderIsBaked true, unless the
//   shader builder handed the table to store (SetBlobTableToWrite).
// - The reference remapping visits m_Dependencies only.
// - Created and transferred on one thread at a time (the loading thread or
//   the main thread).

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Startup/InstalledSlot.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/ObjectModel/Named/NamedObject.h"
#include "Runtime/ShadersMaterials/ShaderLab/ShaderOwner.h"
#include "Runtime/ShadersMaterials/StoredForm/SerializedShader.h"
#include "Runtime/ShadersMaterials/StoredForm/ShaderProgramBlob.h"

namespace ShaderLab
{
class Pass;
class RuntimeShader;
}  // namespace ShaderLab

class Shader : public NamedObject, public ShaderLab::ShaderOwner
{
public:
    OMBRA_OBJECT_CLASS(Shader, NamedObject)

    Shader(MemoryLabel label, ObjectCreationMode mode);
    ~Shader() override;

    void AwakeFromLoad(int awakeMode) override;
    void CleanupBeforeDestroy() override;

    // Builds the run-time shader from the parsed form (see the contract).
    void Parse();
    // Parses when the shader was reset or has no run-time shader, then
    // chooses the active subshader and queue.
    Shader* EnsureParsed();
    // When the shader uses the error shader's run-time form: forgets it, so
    // the next EnsureParsed parses again.
    void ResetToUnparsed();
    bool NeedsParsing() const { return m_NeedsParsing; }

    // False when the shader fell back to the error shader's run-time form.
    bool IsSupported() const;
    // The shader's own run-time form, or the error shader's while it uses
    // that one (null before the error shader is loaded).
    ShaderLab::RuntimeShader* GetShaderLabShader() const;
    int GetActiveSubShaderIndex() const;
    // The shadow-caster pass of the subshader (or the shader's first one when
    // the subshader names none of its own); null and 0 when it casts none.
    ShaderLab::Pass* GetShadowCasterPass(int subShaderIndex, int& passIndex) const;
    // The index of the first subshader whose tag `tag` has the value `value`;
    // -1 when none.
    int FindSubShaderWithTagValue(std::int32_t tag, std::int32_t value) const;

    // ShaderLab::ShaderOwner
    const char* GetShaderName() const override { return GetName(); }
    int GetShaderInstanceID() const override { return GetInstanceID(); }
    ShaderLab::RuntimeShader* GetRuntimeShader() const override { return GetShaderLabShader(); }
    void QueueReload() override { QueueReload(this); }
    void QueueUnload() override { QueueUnload(this); }

    // The pending lists' work on one shader: the shadow-caster pass looked up
    // again after a re-check; the run-time form replaced by the error
    // shader's.
    void ResetShadowCasterAfterReload();
    void UnloadRuntimeShader();

    // Append the shader's instance id (0 for null) to the pending lists.
    static void QueueReload(Shader* shader);
    static void QueueUnload(Shader* shader);

    // The parsed form read with the shader; null once it has been released.
    SerializedShader* GetParsedForm() { return m_ParsedForm; }
    const SerializedShader* GetParsedForm() const { return m_ParsedForm; }
    // The decompressed program blob of the running platform (empty when the
    // stored table had none for it).
    dynamic_array<std::uint8_t>& GetProgramBlob() { return m_ProgramBlob; }
    const dynamic_array<std::uint8_t>& GetProgramBlob() const { return m_ProgramBlob; }
    dynamic_array<PPtr<Shader>>& GetDependencies() { return m_Dependencies; }
    const dynamic_array<PPtr<Shader>>& GetDependencies() const { return m_Dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }

    // The blob table the next writes store instead of an empty one; null for
    // none. Only the shader builder sets one: the table must outlive the
    // writes.
    void SetBlobTableToWrite(const ShaderBlobTable* table) { m_BlobTableToWrite = table; }

    OMBRA_DECLARE_TRANSFER_SLOTS(Shader)

private:
    friend void UnloadErrorShaderRuntime();

    void SetUpAfterParsing();
    void FindShadowCasterPass();
    void DeleteRuntimeShader();
    void UseErrorShader();

    // The shader's own run-time form (owned), and whether it uses the error
    // shader's instead: the shared form is never held as a pointer, so
    // deleting it leaves nothing dangling.
    ShaderLab::RuntimeShader* m_Shader = nullptr;
    bool m_UsesErrorShader = true;
    ShaderLab::Pass* m_ShadowCasterPass = nullptr;
    std::int32_t m_ShadowCasterPassIndex = 0;
    bool m_NeedsParsing = false;
    SerializedShader* m_ParsedForm = nullptr;  // owned, label "Shader"
    dynamic_array<std::uint8_t> m_ProgramBlob = dynamic_array<std::uint8_t>(kMemDynamicArray);
    dynamic_array<PPtr<Shader>> m_Dependencies;
    bool m_ShaderIsBaked = false;
    const ShaderBlobTable* m_BlobTableToWrite = nullptr;
};

// --- the built-in shaders and the shader system ------------------------------------------

// The error shader ("Internal-ErrorShader.shader" of the built-in resources)
// and the clear shader ("Internal-Clear.shader"), loaded on first use and
// cached; null while there are no built-in resources.
Shader* GetErrorShader();
Shader* GetClearShader();
// The error shader's run-time form (loads the error shader); null without one.
ShaderLab::RuntimeShader* GetErrorRuntimeShader();
// Makes `shader` the error shader from now on (tools and tests without
// built-in resources); null forgets it.
void SetErrorShader(Shader* shader);
// Deletes the error shader's run-time form and forgets both built-in shaders;
// run at graphics shutdown.
void UnloadErrorShaderRuntime();
// Deletes the run-time form of every live shader (they parse again on next
// use, from a form read again) and then the error shader's: run when the
// shader system shuts down, while the registries the forms use still exist.
void UnloadAllShaderRuntimes();

// A shader by name while another is parsed: baked shaders search only their
// dependency list (names and legacy aliases), others ask the name map and
// record what they find in the list. The shader found is parsed when needed.
Shader* FindShaderForParsing(const core::string& name, dynamic_array<PPtr<Shader>>& dependencies, bool baked);

// Removes what the device can no longer run from the shaders on the reload
// list and resets the shaders on the unload list to the error shader. Main
// thread, before cameras render and once per frame.
void ProcessPendingShaderReloads();
// Empties both lists (process shutdown).
void ClearPendingShaderReloads();

// The materials' reset after shaders changed: null for every material, or
// the shader being destroyed. Installed by the material side.
using ResetMaterialsUsingShaderFunction = void (*)(Shader* shader);
extern InstalledFunctionSlot<ResetMaterialsUsingShaderFunction> g_ResetMaterialsUsingShaderSlot;

// The process-wide (shader instance id, value) entry the shader system
// caches; a shader whose run-time form is deleted sets the value to -1.
struct ShaderCacheEntry
{
    std::int32_t instanceID = 0;
    std::int32_t value = -1;
};
ShaderCacheEntry& GetShaderCacheEntry();

template <class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (!transfer.IsRemapPPtrTransfer())
    {
        if (m_ParsedForm == nullptr && transfer.IsReading())
            m_ParsedForm = OMBRA_NEW(SerializedShader, kMemShader)();
        SerializedShader released;
        transfer.Transfer(m_ParsedForm != nullptr ? *m_ParsedForm : released, "m_ParsedForm");

        ShaderBlobTable table;
        const bool writesGivenTable = transfer.IsWriting() && m_BlobTableToWrite != nullptr;
        // Writing never changes the table: the builder's own is transferred.
        (writesGivenTable ? const_cast<ShaderBlobTable&>(*m_BlobTableToWrite) : table).Transfer(transfer);
        if (transfer.IsReading())
        {
            table.DecompressForDevice(m_ProgramBlob, GetShaderBlobRenderer());
            // A new parsed form: the next EnsureParsed builds from it.
            m_NeedsParsing = true;
        }
    }
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    if (transfer.IsRemapPPtrTransfer())
        return;
    bool baked = transfer.IsWriting() ? true : m_ShaderIsBaked;
    transfer.Transfer(baked, "m_ShaderIsBaked");
    transfer.Align();
    if (transfer.IsReading())
        m_ShaderIsBaked = baked;
}
