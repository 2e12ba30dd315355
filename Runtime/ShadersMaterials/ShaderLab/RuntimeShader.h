#pragma once
// The run-time form of a shader: ShaderLab::RuntimeShader, an ordered list of
// ShaderLab::SubShader, each an ordered list of ShaderLab::Pass.
//
// Contract:
// - A builder (the shader asset's, or a test's fixture table) constructs the
//   objects, fills the fields the builders own (names, tags, LODs, passes with
//   their state templates and programs, default properties, dependencies),
//   then completes the shader in this order: AppendFallback, CheckDependencies
//   (which removes unsupported subshaders and collects the state properties),
//   PostLoad. At draw time a failed variant can put the shader on its
//   re-check list; RecheckSupport is that list's work.
// - Ownership: the owner of a RuntimeShader deletes it (the destructor is the
//   destruction of the run-time form). A run-time shader owns its subshaders
//   (kept and removed ones) and one reference of m_DefaultProperties. A
//   subshader holds one reference of each of its passes; passes are shared
//   between subshaders (fallback copies, passes used by name), and the last
//   Release destroys a pass. Pass counts are atomic: a shader built on the
//   loading thread may end on the main one.
// - Building, completion and destruction run on one thread at a time; pass
//   application (PassState.h) only reads what they wrote.
//
// Index: queue names and the process-wide values; Pass; SubShader;
// RuntimeShader. The support test and the removal of what the device cannot
// run are in ShaderSupport.cpp.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/ShadersMaterials/ShaderLab/PassState.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"

class GrabTextureMap;
class ShaderPropertySheet;
struct ShaderPassState;

namespace ShaderLab
{
class ShaderOwner;
class ShaderResolver;

// The pass-type bits: the kinds of rendering a pass serves.
inline constexpr int kPassTypeCount = 6;
// The pass-type bit of a light mode, or -1 for modes that serve no kind.
int GetLightModePassType(int lightMode);

// A queue text: a queue name ("Background" 1000, "Geometry" 2000,
// "AlphaTest" 2450, "Transparent" 3000, "Overlay" 4000, any letter case),
// optionally followed by a signed offset. The offset is clamped to
// +-1,000,000 before it is added. A bare number is not a queue text.
bool ParseRenderQueue(const char* text, std::int32_t& queue);

// The process-wide maximum level of detail (the largest int32 unless set)
// and the active render pipeline's name (empty unless set). Main thread.
int GetGlobalMaximumShaderLOD();
void SetGlobalMaximumShaderLOD(int lod);
const core::string& GetActiveRenderPipelineName();
void SetActiveRenderPipelineName(const core::string& name);

enum PassKind : int
{
    kPassKindNormal = 0,
    kPassKindUnresolvedUse = 1,  // a reference to another shader's pass that was not resolved
    kPassKindGrab = 2,
};

enum PassFlags : int
{
    kPassFlagSoftVegetation = 1 << 0,   // "REQUIREOPTIONS" contains "SOFTVEGETATION"
    kPassFlagOnlyDirectional = 1 << 1,  // "PASSFLAGS" contains "ONLYDIRECTIONAL"
};

class Pass
{
public:
    explicit Pass(int kind);
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    // Counts one pass set-up on the device and applies a normal pass
    // (PassState::Apply). A grab pass grabs (GrabPass.h: through the render
    // loop's map when one is given, else immediately); it and the other
    // kinds draw nothing and return -1 with the out array cleared.
    int ApplyPass(std::uint32_t stateKey, const ShaderPropertySheet* material, ShaderPassState& context,
                  ShaderOwner* shader, int passIndex, SubProgram** outSubPrograms,
                  GrabTextureMap* grabTextures = nullptr);
    // m_State.m_LightMode and m_PassFlags from the tags.
    void ParseLightModeAndFlags();
    // Whether the device can run the pass; prints why not for a pass without
    // a vertex or a fragment program.
    bool IsSupported(const char* shaderName);
    // XXH32 of the pass's address, the keywords and the packed parameter
    // values of the variants the keywords choose.
    std::uint32_t ComputeProgramValuesHash(const ShaderKeywordSet& keywords, const ShaderPropertySheet* material,
                                           const ShaderPassState& context) const;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one destroys the pass.
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    // Inserts property ids into the sorted used-property list.
    void AddUsedProperties(const std::int32_t* ids, std::size_t count);
    std::vector<std::int32_t> GetUsedProperties() const;

    PassState m_State;
    core::string m_Name;
    std::int32_t m_Kind;
    std::int32_t m_PassFlags = 0;
    ShaderTagMap m_Tags;
    std::int32_t m_GrabTextureName = -1;
    bool m_HasInstancingVariant = false;

private:
    ~Pass() = default;

    std::atomic<std::int32_t> m_RefCount{1};
    mutable std::mutex m_UsedPropertiesMutex;
    std::vector<std::int32_t> m_UsedProperties;
};

class SubShader
{
public:
    SubShader() = default;
    ~SubShader();
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;

    // Appends a pass, taking over the caller's reference.
    void AddPass(Pass* pass);
    Pass* GetPass(int index) const { return m_Passes[index]; }
    int GetPassCount() const { return m_PassCount; }

    // The derived fields from the passes' light modes and flags and the tags.
    void PostLoad(ShaderOwner* shader);
    int FindShadowCasterPass() const;
    // Removes the passes the device cannot run (with their companions of the
    // same light mode and kind of rendering); false when the subshader as a
    // whole is unsupported.
    bool RemoveUnsupportedPasses(const char* shaderName);

    // The copy a fallback gets: the same passes (one more reference each), the
    // tags, LOD, shadow casting and shadow-caster index; the derived fields
    // cleared for the next PostLoad.
    static void CopyFrom(SubShader& copy, const SubShader& source);
    // Appends to the destination every pass of the source named exactly
    // `name`, taking a reference of each.
    static void AddPassesNamed(const SubShader& source, const char* name, SubShader& destination);

    ShaderTagMap m_Tags;
    std::int32_t m_LOD = 0;
    std::int32_t m_PassTypeMask = 0;
    bool m_HasForwardAddPass = false;
    bool m_ForwardBaseOnlyDirectional = false;
    bool m_ForwardAddShadows = false;
    bool m_HasLightingPasses = false;
    bool m_CastsShadows = true;
    std::int32_t m_ShadowCasterPass = -1;
    std::int32_t m_Queue = -1;

private:
    void RemovePassAt(int index);

    dynamic_array<Pass*> m_Passes;
    std::int32_t m_PassCount = 0;
};

class RuntimeShader
{
public:
    RuntimeShader() = default;
    // Releases the default properties, runs the removal of unsupported
    // subshaders once more and destroys every subshader.
    ~RuntimeShader();
    RuntimeShader(const RuntimeShader&) = delete;
    RuntimeShader& operator=(const RuntimeShader&) = delete;

    // Appends a subshader the builder made (owned from now on).
    void AddSubShader(SubShader* subShader);
    SubShader& GetSubShader(int index) const { return *m_SubShaders[index]; }
    int GetSubShaderCount() const { return static_cast<int>(m_SubShaders.size()); }
    int GetRemovedSubShaderCount() const { return static_cast<int>(m_RemovedSubShaders.size()); }
    // Takes a reference of the sheet (null: none); the last reference frees
    // it with its own label, so it is made with OMBRA_NEW under that label.
    void SetDefaultProperties(ShaderPropertySheet* sheet);
    const ShaderPropertySheet* GetDefaultProperties() const { return m_DefaultProperties; }

    // Completion, in this order (the builder calls the first two; the shader
    // asset the third).
    void AppendFallback(ShaderResolver& resolver);
    void CheckDependencies(ShaderResolver& resolver);
    void PostLoad(ShaderOwner* shader);

    // The re-check list's work at draw time: the removal again, then PostLoad
    // when something went (the active subshader and the per-kind indices
    // would be stale otherwise). False when no subshader is left.
    bool RecheckSupport(ShaderOwner* shader);
    void RemoveUnsupportedSubShaders();
    void RemoveUnsupportedAndDestroy();

    int GetRenderQueue(int subShaderIndex) const;
    // The value of the tag: of the active subshader only, or of the first
    // subshader that has it; 0 when absent.
    std::int32_t GetTag(std::int32_t key, bool activeOnly) const;
    void PrepareStateObjects(std::uint32_t key, const ShaderPropertySheet* material, const ShaderPropertySheet* global);

    std::int32_t m_SubShaderForPassType[kPassTypeCount] = {-1, -1, -1, -1, -1, -1};
    std::int32_t m_ActiveSubShader = 0;
    std::int32_t m_Queue = 2000;
    std::int32_t m_MaximumLOD = -1;
    bool m_IgnoreProjector = false;
    std::int32_t m_DisableBatching = 0;
    bool m_HasLightingPasses = false;
    dynamic_array<std::int32_t> m_StateProperties;
    core::string m_Name;
    core::string m_CustomEditorName;
    core::string m_FallbackName;
    // (dependency name, shader name) pairs.
    std::vector<std::pair<core::string, core::string>> m_Dependencies;

private:
    dynamic_array<SubShader*> m_SubShaders;
    dynamic_array<SubShader*> m_RemovedSubShaders;
    ShaderPropertySheet* m_DefaultProperties = nullptr;
};
}  // namespace ShaderLab
