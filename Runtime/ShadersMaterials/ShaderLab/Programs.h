#pragma once
// ShaderLab::Program and ShaderLab::SubProgram: the compiled variants of one
// shader stage of a pass, and the choice of the variant that fits the active
// keywords.
//
// Contract:
// - A sub-program is one variant: its keyword set, its code and, from first
//   use on (at load for a program's first kept variant), its GPU program.
//   EnsureGpuProgram may run on several threads at once: the GPU program is
//   published by compare-exchange, a loser destroys its own, and only the
//   winner frees the code and completes the parameters, which readers see
//   once IsReady says so. A sub-program is destroyed through the device
//   (GfxDevice::DestroySubProgram), on the thread that runs it.
// - A program holds its variants in stored order (changed only by
//   RemoveVariants), answers GetSubProgram from a cache keyed by the requested
//   keyword set (null answers included; emptied by RemoveVariants), and keeps a
//   list of keyword sets that must not be chosen. The cache and the failed
//   list each have a ReadWriteSpinLock, so render jobs may choose variants at
//   once; the variant arrays change only while the builder fills the program
//   or while RemoveVariants runs, which never happens during jobified
//   rendering.
// - The score of variant V for request R is |V & R| - 16 |V & ~R|; the first
//   variant of the strictly highest score wins, however low.
// - A program is shared by counted references (the builder's, dropped after
//   PassState::AddProgram, and the pass's); the last release destroys it.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Memory/SharedObject.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/CoreServices/Threads/ReadWriteSpinLock.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Programs/GpuProgram.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywordSet.h"

namespace ShaderLab
{
class Pass;

// GetSubProgram's status.
enum SubProgramStatus : int
{
    kSubProgramOK = 0,
    kSubProgramUnsupported = 2,  // the chosen variant's GPU program cannot be used
};

// The GPU program kind the OpenGL ES back end gives its programs.
inline constexpr int kGpuProgramKindGLES = 6;

// XXH32 (seed 0x8F37154B) of the set's 32 bytes.
std::uint32_t HashKeywordSet(const ShaderKeywordSet& keywords);
// Whether a variant of the set has a shadow keyword (5, 6 or 7).
bool IsShadowVariant(const ShaderKeywordSet& keywords);

class SubProgram final : public GfxSubProgram
{
public:
    // The shader name and the code are copied; `pass` receives the property
    // ids that GPU program creation reports (null: nobody does).
    SubProgram(int gpuProgramType, const ShaderKeywordSet& keywords, const std::uint8_t* code, std::size_t codeSize,
               const char* shaderName, Pass* pass);

    // Creates the GPU program when it does not exist yet; returns once the
    // creation is complete (also when another thread made it).
    void EnsureGpuProgram();
    // The parameters the device completed at creation, else the builder's.
    const GpuProgramParameters& GetParameters() const;
    // The GPU program once its creation is complete, else null.
    GpuProgram* GetGpuProgram() const { return IsReady() ? m_GpuProgram.load(std::memory_order_relaxed) : nullptr; }
    bool IsReady() const { return m_Ready.load(std::memory_order_acquire); }
    // Destroyed on the device's thread (GfxDevice::DestroySubProgram).
    void DestroyOnDevice(GfxDevice& device) override;
    // Hands the sub-program to the process-wide device for destruction, or
    // destroys it now when there is no device.
    static void Release(SubProgram* subProgram);

    // The builder's description of the uniforms, textures and buffers.
    GpuProgramParameters m_Parameters;
    // Vertex input channels the variant reads: the builder's, replaced by what
    // GPU program creation reports.
    std::int32_t m_ChannelMask = 0;
    // The vertex input of each of the eight shader channels (-1: not read),
    // copied into the GPU program's input slots when it is made (the Metal
    // back end builds its vertex descriptors from them).
    std::int32_t m_ChannelBindings[8];
    ShaderKeywordSet m_Keywords;
    // The stored program type handed to the device.
    std::int32_t m_GpuProgramType = 0;
    // The code and the shader's name; both freed once the GPU program exists.
    dynamic_array<std::uint8_t> m_Code = dynamic_array<std::uint8_t>(kMemShader);
    core::string m_ShaderName;

private:
    ~SubProgram() override;
    void WaitUntilReady() const;

    std::atomic<GpuProgram*> m_GpuProgram{nullptr};
    std::atomic<bool> m_Ready{false};
    GpuProgramParameters* m_CompletedParameters = nullptr;
    ReadWriteSpinLock m_CodeLock;
    Pass* m_Pass = nullptr;
};

// Keyword set to sub-program (null answers too): open addressing over a
// power-of-two number of slots (32 at first and after Clear), triangular
// probing, at most half the slots used; the set with every bit set marks an
// empty slot.
class VariantCache
{
public:
    VariantCache();
    // True and the answer when the set was asked before.
    bool Find(const ShaderKeywordSet& keywords, std::uint32_t hash, SubProgram*& answer) const;
    void Insert(const ShaderKeywordSet& keywords, std::uint32_t hash, SubProgram* answer);
    void Clear();
    std::size_t GetCount() const { return m_Count; }

private:
    struct Slot
    {
        ShaderKeywordSet keywords;
        std::uint32_t hash = 0;
        SubProgram* answer = nullptr;
    };
    void Reset(std::size_t slotCount);
    void Grow();

    dynamic_array<Slot> m_Slots = dynamic_array<Slot>(kMemShader);
    std::size_t m_Count = 0;
};

class Program final : public SharedObject
{
public:
    Program(int expectedVariantCount, int slot);
    ~Program() override;

    // The builder's offer of one variant, in stored order. A variant whose
    // GPU program exists and is not supported (and a device that is not of
    // renderer kind 4) is not kept: its keywords join the failed list. The
    // first kept variant gets its GPU program at once.
    void AddSubProgram(SubProgram* subProgram);
    // The variant for the requested set; status 2 when the chosen variant's
    // GPU program cannot be used (then the request and, with an auxiliary set,
    // the variant's own set are excluded, and the variant's own set is copied
    // into the auxiliary set).
    SubProgram* GetSubProgram(const ShaderKeywordSet& keywords, ShaderKeywordSet* auxiliary, int& status);
    // The index of the best variant not excluded, or -1.
    int FindBestVariant(const ShaderKeywordSet& keywords) const;
    void AddFailedVariant(const ShaderKeywordSet& keywords);
    // Destroys every variant whose set is in the list (the last variant takes
    // a removed one's index) and empties the cache.
    void RemoveVariants(const dynamic_array<ShaderKeywordSet>& keywordSets);
    // Whether a variant's set is in the list.
    bool HasVariantIn(const dynamic_array<ShaderKeywordSet>& keywordSets) const;

    int GetVariantCount() const { return static_cast<int>(m_SubPrograms.size()); }
    SubProgram* GetVariant(int index) const { return m_SubPrograms[index]; }
    const ShaderKeywordSet& GetVariantKeywords(int index) const { return m_VariantKeywords[index]; }
    // A copy of the failed list, taken under its lock.
    dynamic_array<ShaderKeywordSet> GetFailedVariants() const;
    std::size_t GetCachedAnswerCount() const;

    std::int32_t m_GpuProgramID = -1;
    std::int32_t m_Slot = 0;
    bool m_AnyVariantOffered = false;
    bool m_HasShadowVariants = false;

private:
    friend class PassState;

    dynamic_array<SubProgram*> m_SubPrograms;
    dynamic_array<ShaderKeywordSet> m_VariantKeywords;
    VariantCache m_VariantCache;
    mutable ReadWriteSpinLock m_VariantCacheLock;
    dynamic_array<ShaderKeywordSet> m_FailedVariants;
    mutable ReadWriteSpinLock m_FailedVariantsLock;
};
}  // namespace ShaderLab
