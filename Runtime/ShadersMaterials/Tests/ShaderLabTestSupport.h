#pragma once
// Run-time shaders built from C++ tables, as the shader asset's builder
// builds them from the stored form: subshaders with tags and LODs, passes
// with tags, a state template with the stored defaults and programs whose
// variants are keyword strings. The recording device makes a GPU program
// for every variant; those whose code is in its `refused` set are not
// supported. Shader assets are stand-ins that count their re-check and reset
// requests and are found by name through a resolver.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/ShaderLab/Programs.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/ShadersMaterials/ShaderLab/ShaderOwner.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"

namespace shaderlab_test
{
using Tags = std::vector<std::pair<const char*, const char*>>;

// A GPU program of the test device; its code tells which variant it is.
class FakeGpuProgram : public GpuProgram
{
public:
    std::string code;
};

// Logs "CreateGpuProgram(code)" and makes the program; OpenGL ES renderers
// give it the back end's program kind.
class ProgramRecordingDevice : public RecordingGfxDevice
{
public:
    using RecordingGfxDevice::RecordingGfxDevice;

    GpuProgram* CreateGpuProgram(int programType, const std::uint8_t* source, std::size_t sourceSize,
                                 GpuProgramCreateInfo& createInfo) override
    {
        auto* program = new FakeGpuProgram;
        program->code.assign(reinterpret_cast<const char*>(source), sourceSize);
        program->m_NotSupported = refused.count(program->code) != 0;
        const GfxDeviceRenderer renderer = GetRenderer();
        program->m_ProgramKind = renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x
                                     ? ShaderLab::kGpuProgramKindGLES
                                     : -1;
        Append("CreateGpuProgram(" + program->code + ")");
        return program;
    }

    std::set<std::string> refused;
};

// A shader asset stand-in.
class TestShader final : public ShaderLab::ShaderOwner
{
public:
    explicit TestShader(std::string name, int instanceID = 0) : name(std::move(name)), instanceID(instanceID) {}

    const char* GetShaderName() const override { return name.c_str(); }
    int GetShaderInstanceID() const override { return instanceID; }
    ShaderLab::RuntimeShader* GetRuntimeShader() const override { return form.get(); }
    void QueueReload() override { ++reloads; }
    void QueueUnload() override { ++unloads; }

    std::string name;
    int instanceID;
    std::unique_ptr<ShaderLab::RuntimeShader> form;
    int reloads = 0;
    int unloads = 0;
};

// Finds the shaders it was given by name.
class TestResolver final : public ShaderLab::ShaderResolver
{
public:
    ShaderLab::ShaderOwner* FindShaderByName(const core::string& name) override
    {
        auto found = shaders.find(name.c_str());
        return found != shaders.end() ? found->second : nullptr;
    }
    std::map<std::string, ShaderLab::ShaderOwner*> shaders;
};

struct ProgramSpec
{
    int slot = 0;
    // One keyword string per variant, in stored order.
    std::vector<const char*> variants{};
};

struct PassSpec
{
    const char* name = "";
    Tags tags{};
    std::vector<ProgramSpec> programs = {{ShaderLab::kProgramSlotVertex, {""}},
                                         {ShaderLab::kProgramSlotFragment, {""}}};
    int kind = ShaderLab::kPassKindNormal;
    std::function<void(ShaderLab::PassState&)> state{};
};

struct SubShaderSpec
{
    Tags tags{};
    int lod = 0;
    std::vector<PassSpec> passes{};
};

struct ShaderSpec
{
    const char* name = "Test";
    std::vector<SubShaderSpec> subShaders{};
    const char* fallback = "";
    std::vector<std::pair<const char*, const char*>> dependencies{};
    // Declared float properties with their defaults.
    std::vector<std::pair<const char*, float>> floats{};
};

inline const char* SlotName(int slot)
{
    static const char* const kNames[ShaderLab::kProgramSlotCount] = {"none",     "vertex", "fragment",
                                                                     "geometry", "hull",   "domain"};
    return kNames[slot];
}

// The code of a variant: "<stage>:<keywords>", what `refused` names.
inline std::string VariantCode(int slot, const char* keywords)
{
    return std::string(SlotName(slot)) + ":" + keywords;
}

inline ShaderKeywordSet Keywords(const char* names)
{
    ShaderKeywordSet set;
    BuildKeywordSetFromString(names, set);
    return set;
}

inline ShaderLab::StateValue Fixed(float value)
{
    return {value, -1};
}

inline ShaderLab::StateValue FromProperty(const char* name)
{
    return {0.0f, ShaderPropertyId(name)};
}

// The stored form's defaults: blend one/zero with every channel written,
// depth written and tested less-or-equal, back faces culled.
inline void SetStoredDefaults(ShaderLab::PassState& state)
{
    for (ShaderLab::BlendTargetTemplate& target : state.m_BlendTargets)
    {
        target.srcBlend = target.srcBlendAlpha = Fixed(1);
        target.dstBlend = target.dstBlendAlpha = Fixed(0);
        target.blendOp = target.blendOpAlpha = Fixed(0);
        target.colorMask = Fixed(15);
    }
    state.m_ZWrite = Fixed(1);
    state.m_ZTest = Fixed(4);
    state.m_Cull = Fixed(2);
}

inline void SetTags(ShaderTagMap& map, const Tags& tags)
{
    for (const auto& [key, value] : tags)
        map.Set(ShaderTag::GetID(key), ShaderTag::GetID(value));
}

inline ShaderLab::Pass* BuildPass(const PassSpec& spec, const char* shaderName, const ShaderPropertySheet& global)
{
    auto* pass = new ShaderLab::Pass(spec.kind);
    pass->m_Name = spec.name;
    SetTags(pass->m_Tags, spec.tags);
    if (spec.kind != ShaderLab::kPassKindNormal)
        return pass;
    SetStoredDefaults(pass->m_State);
    if (spec.state)
        spec.state(pass->m_State);
    for (const ProgramSpec& programSpec : spec.programs)
    {
        auto* program = new ShaderLab::Program(static_cast<int>(programSpec.variants.size()), programSpec.slot);
        for (const char* keywords : programSpec.variants)
        {
            const std::string code = VariantCode(programSpec.slot, keywords);
            auto* variant =
                new ShaderLab::SubProgram(0, Keywords(keywords), reinterpret_cast<const std::uint8_t*>(code.data()),
                                          code.size(), shaderName, pass);
            variant->m_ChannelMask = 1 | (programSpec.slot << 4);
            program->AddSubProgram(variant);
        }
        pass->m_State.AddProgram(programSpec.slot, program);
        ReleaseSharedObjectVirtual(program);
    }
    pass->m_State.PrepareStateObjects(0, &global, &global);
    return pass;
}

// Builds and completes (fallback, dependencies, removal, state properties,
// post-load) the shader of the table.
inline std::unique_ptr<ShaderLab::RuntimeShader> BuildShader(const ShaderSpec& spec, TestResolver& resolver,
                                                             const ShaderPropertySheet& global,
                                                             ShaderLab::ShaderOwner* owner = nullptr)
{
    auto shader = std::make_unique<ShaderLab::RuntimeShader>();
    shader->m_Name = spec.name;
    if (std::string(spec.fallback) != spec.name)
        shader->m_FallbackName = spec.fallback;
    for (const auto& [name, shaderName] : spec.dependencies)
        shader->m_Dependencies.emplace_back(name, shaderName);
    auto* defaults = OMBRA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    for (const auto& [name, value] : spec.floats)
        defaults->SetFloat(ShaderPropertyId(name), value);
    shader->SetDefaultProperties(defaults);
    ReleaseSharedObject(defaults, kMemShader);
    for (const SubShaderSpec& subSpec : spec.subShaders)
    {
        auto* subShader = new ShaderLab::SubShader;
        SetTags(subShader->m_Tags, subSpec.tags);
        subShader->m_LOD = subSpec.lod;
        for (const PassSpec& passSpec : subSpec.passes)
            subShader->AddPass(BuildPass(passSpec, spec.name, global));
        shader->AddSubShader(subShader);
    }
    shader->AppendFallback(resolver);
    shader->CheckDependencies(resolver);
    shader->PostLoad(owner);
    return shader;
}

// The registries, a recording device of the renderer published as the
// process-wide one, and a pass state of the test's own.
class ShaderLabTest : public testing::Test
{
protected:
    explicit ShaderLabTest(GfxDeviceRenderer renderer = kGfxRendererOpenGLES3x) : device(renderer) {}

    void SetUp() override
    {
        InitializeFastPropertyNames();
        InitKeywordRegistry();
        InitializeShaderTags();
        ResetGraphicsCaps();
        m_Previous = SetGfxDevice(&device);
    }
    void TearDown() override
    {
        // Shaders first: their sub-programs go through the device.
        owners.clear();
        SetGfxDevice(m_Previous);
        ResetGraphicsCaps();
        CleanupShaderTags();
        CleanupKeywordRegistry();
    }

    // A shader asset with the run-time shader of the table, found by name
    // from then on.
    TestShader& MakeShader(const ShaderSpec& spec)
    {
        owners.push_back(std::make_unique<TestShader>(spec.name, static_cast<int>(owners.size()) + 100));
        TestShader& owner = *owners.back();
        owner.form = BuildShader(spec, resolver, context.properties, &owner);
        resolver.shaders[spec.name] = &owner;
        return owner;
    }

    std::vector<std::string> Calls() const { return CanonicalizeGfxTrace(device.GetLog()); }

    ProgramRecordingDevice device;
    ShaderPassState context;
    TestResolver resolver;
    std::vector<std::unique_ptr<TestShader>> owners;

private:
    GfxDevice* m_Previous = nullptr;
};
}  // namespace shaderlab_test
