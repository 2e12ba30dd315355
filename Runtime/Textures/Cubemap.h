#pragma once
// Cubemap: a cube texture (class id 89) built on Texture2D -- the same CPU
// copy and stored form with six square faces (image k is face k, each a full
// mip chain), plus the source textures it was made from.
//
// Contract:
// - Main thread only. Refused initialisations report for the object and
//   change nothing; a failed allocation answers false without a report.
// - Cubemaps are never fitted to power-of-two sizes, have no unscaled copy
//   and upload with clamp addressing.
// - Reading a stored object checks the stored fields and byte counts against
//   each other ("Texture '%s' has inconsistent image data (size %u, expected
//   %u)"); data that does not describe itself is skipped and the texture left
//   without pixels.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/Textures/Texture2D.h"

class Cubemap : public Texture2D
{
public:
    OMBRA_OBJECT_CLASS(Cubemap, Texture2D)

    Cubemap(MemoryLabel label, ObjectCreationMode mode);

    int GetSliceCount() const override { return 6; }
    TextureDimensionValue GetDimension() const override { return kTexDimCUBE; }
    bool InitTexture(int width, int height, int format, uint32_t flags = kTexInitMipMaps, int imageCount = 6,
                     int mipCount = -1, intptr_t nativeTexture = 0) override;
    void UploadTexture() override;
    void RebuildMipMap() override;
    // Six faces, no mip skipping, no fitting, clamp addressing.
    void FillAsyncUploadRequest(AsyncUploadOperation& request, int extraValue) override;

    dynamic_array<PPtr<Texture2D>>& GetSourceTextures() { return m_SourceTextures; }

    OMBRA_DECLARE_TRANSFER_SLOTS(Cubemap)

protected:
    bool AreStoredImagesValid() const override { return m_ImageCount == 6 && m_Width == m_Height; }
    int GetStoredDimension() const override { return kTexDimCUBE; }

private:
    dynamic_array<PPtr<Texture2D>> m_SourceTextures;
};

template <class TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
    transfer.Align();
}
