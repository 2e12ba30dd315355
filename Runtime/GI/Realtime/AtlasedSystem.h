#pragma once
// The engine's side of the GI kit's output: the textures of one system atlas
// (AtlasTextureSet), the engine's system class (AtlasedSystem) that marks
// them for upload when the kit committed a solve, and the GPU texture
// objects (OmbraGPUTexture with its OmbraGPUTextureUpdater) through which
// the kit writes a system's solve straight into its region of the atlas
// texture's CPU image.
//
// Contract:
// - An AtlasTextureSet is shared by the systems of one atlas: each system
//   holds two references (one per output texture it acquired). The set is
//   released by the runtime's per-frame update once both counts are 0.
// - The upload and validity flags are written by the kit's worker thread
//   (AtlasedSystem::CommitOutput, after the pixels: release order) and read
//   and cleared by the main thread before it uploads (acquire order), so the
//   main thread never uploads pixels older than the flag it saw. The set's
//   pixel lock keeps a commit and an upload of its textures apart.
// - A system without an atlas record has no set; its commit touches none.
// - Updater format codes are the kit's texture codes (11 RGB9E5, 3 RGBM),
//   not its irradiance output formats (5 RGB9E5, 6 RGBM).

#include <atomic>
#include <cstdint>

#include "Platform/GIKit/EnlightenSystems.h"

struct AtlasTextureSet
{
    static constexpr int kTextureCount = 3;  // irradiance, directionality, directional normals

    // Made with label "GI": ids and flags 0, one reference.
    static AtlasTextureSet* Create();
    static void Destroy(AtlasTextureSet* set);

    int32_t m_TextureIds[kTextureCount] = {0, 0, 0};
    std::atomic<uint8_t> m_NeedsUpload[kTextureCount] = {};
    std::atomic<uint8_t> m_HasValidOutput[kTextureCount] = {};
    // Held by the kit while it commits pixels into the set's textures and by
    // the main thread while it uploads one, so an upload never reads pixels
    // half written (both hold it briefly: a row copy, one upload).
    std::atomic<uint8_t> m_PixelLock{0};
    std::atomic<int32_t> m_RefCount{1};
    std::atomic<int32_t> m_PendingCount{0};

    // Main thread: whether texture i waits for upload; clears the flag.
    bool TakeNeedsUpload(int index) { return m_NeedsUpload[index].exchange(0, std::memory_order_acquire) != 0; }
    bool NeedsUpload(int index) const { return m_NeedsUpload[index].load(std::memory_order_acquire) != 0; }
    bool HasValidOutput(int index) const { return m_HasValidOutput[index].load(std::memory_order_acquire) != 0; }
    void SetNeedsUpload(int index) { m_NeedsUpload[index].store(1, std::memory_order_release); }
    void SetValidOutput(int index, bool valid)
    {
        m_HasValidOutput[index].store(valid ? 1 : 0, std::memory_order_release);
    }
    class PixelLock
    {
    public:
        explicit PixelLock(AtlasTextureSet& set);
        ~PixelLock() { m_Set.m_PixelLock.store(0, std::memory_order_release); }
        PixelLock(const PixelLock&) = delete;
        PixelLock& operator=(const PixelLock&) = delete;

    private:
        AtlasTextureSet& m_Set;
    };

    bool IsUnused() const
    {
        return m_RefCount.load(std::memory_order_acquire) == 0 && m_PendingCount.load(std::memory_order_acquire) == 0;
    }
};
static_assert(sizeof(AtlasTextureSet) == 28);

class AtlasedSystem final : public Enlighten::CpuSystem
{
public:
    AtlasedSystem() : Enlighten::CpuSystem(0) {}
    // Drops the two references of the set.
    ~AtlasedSystem() override;

    // Worker thread: commits a new solve, then marks both outputs for upload
    // with their validity.
    void CommitOutput() override;

    AtlasTextureSet* GetAtlasTextureSet() const { return m_AtlasTextureSet.load(std::memory_order_acquire); }
    void SetAtlasTextureSet(AtlasTextureSet* set) { m_AtlasTextureSet.store(set, std::memory_order_release); }

private:
    std::atomic<AtlasTextureSet*> m_AtlasTextureSet{nullptr};
};

class OmbraGPUTextureUpdater final : public Enlighten::IGpuTextureUpdater
{
public:
    // Kit memory ("OmbraGPUTextureUpdater"); null when refused.
    static OmbraGPUTextureUpdater* Create(int32_t formatCode, int32_t rowPitch, int32_t width, int32_t height,
                                          void* target, bool linear, int32_t outputIndex);
    void Release() override;

    void* GetTargetPointer() override { return m_Target; }
    int32_t GetRowPitch() override { return m_RowPitch; }
    int32_t GetPendingByteCount() override { return 0; }
    bool IsReadyForUpdate() override { return true; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void Invalidate() override {}
    void Flush() override {}
    bool IsFormat(int32_t formatCode) override { return formatCode == m_FormatCode; }

    int32_t GetFormatCode() const { return m_FormatCode; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    bool IsLinear() const { return m_Linear != 0; }
    int32_t GetOutputIndex() const { return m_OutputIndex; }

private:
    OmbraGPUTextureUpdater(int32_t formatCode, int32_t rowPitch, int32_t width, int32_t height, void* target,
                           bool linear, int32_t outputIndex)
        : m_FormatCode(formatCode), m_RowPitch(rowPitch), m_Width(width), m_Height(height), m_Target(target),
          m_Linear(linear ? 1 : 0), m_OutputIndex(outputIndex)
    {
    }
    ~OmbraGPUTextureUpdater() override = default;
    template <class T, class... Arguments>
    friend T* Geo::GeoNew(const char*, Arguments&&...);
    template <class T>
    friend void Geo::GeoDelete(T*, const char*);

    int32_t m_FormatCode;
    int32_t m_RowPitch;
    int32_t m_Width;
    int32_t m_Height;
    void* m_Target;
    int32_t m_Linear;
    int32_t m_OutputIndex;
};

class OmbraGPUTexture final : public Enlighten::IGpuTexture
{
public:
    // Holds the updater (released with it); null when refused (the updater
    // is released then).
    static OmbraGPUTexture* Create(OmbraGPUTextureUpdater* updater);
    void Release() override;
    Enlighten::IGpuTextureUpdater* GetUpdater() override { return m_Updater; }

private:
    explicit OmbraGPUTexture(OmbraGPUTextureUpdater* updater) : m_Updater(updater) {}
    ~OmbraGPUTexture() override = default;
    template <class T, class... Arguments>
    friend T* Geo::GeoNew(const char*, Arguments&&...);
    template <class T>
    friend void Geo::GeoDelete(T*, const char*);

    OmbraGPUTextureUpdater* m_Updater;
};
