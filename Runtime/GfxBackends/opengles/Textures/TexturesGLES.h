#pragma once
// The OpenGL ES device's per-texture records and its texture upload paths.
//
// Contract:
// - Every texture id the device knows maps to one TextureRecordGLES in the
//   process-wide TextureIdMap (value: the record's address). Records are
//   created, changed and freed on the render thread; other threads may only
//   look them up.
// - A new record is (name 0, stamp 0, GL_TEXTURE_2D, format row 3, 1 x 1 x 1,
//   one mip).
// - UploadTextureLevels uploads every mip of every face or slice, choosing an
//   upload format the GPU takes (conversion, or software decompression with
//   its console warning) and bounding every read by the bytes given: a short
//   buffer uploads the levels it holds and reports the rest.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxBackends/opengles/Api/TranslationTablesGLES.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GraphicsApiGLES;

struct TextureRecordGLES
{
    std::uint32_t name = 0;
    std::uint64_t lastWriteStamp = 0;
    std::uint32_t target = 0x0DE1;  // GL_TEXTURE_2D
    FormatGLES format = 3;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint32_t depth = 1;
    std::uint32_t mipCount = 1;
    std::uint32_t internalFormat = 0;
};

TextureRecordGLES* FindTextureRecordGLES(TextureID texture);
// Finds the record or makes one with the defaults; with a target, a record
// without a GL name gets a new name and that target.
TextureRecordGLES* GetOrCreateTextureRecordGLES(GraphicsApiGLES& api, TextureID texture, std::uint32_t target = 0);
// Forgets the id (the GL texture stays) and frees its record.
void EraseTextureRecordGLES(TextureID texture);

// The format actually uploaded for a texture format.
int ChooseUploadFormatGLES(int format);
// Converts `slices` images of width x height between formats.
void ConvertPixelsGLES(int sourceFormat, int destinationFormat, int width, int height, int slices,
                       const std::uint8_t* source, std::uint8_t* destination);

// Uploads all mips of `faces` faces or slices (each `faceStride` bytes apart;
// `dataSize` bytes available in all). Returns the bytes uploaded in the upload
// format.
std::uint64_t UploadTextureLevelsGLES(GraphicsApiGLES& api, TextureRecordGLES& record, int format,
                                      const std::uint8_t* data, std::uint64_t dataSize, std::uint64_t faceStride,
                                      int width, int height, int depthOrSlices, int faces, int mipCount,
                                      int colorSpace);
// Uploads a rectangle of one mip of a 2-D texture.
void UploadTextureSubRegion2DGLES(GraphicsApiGLES& api, TextureRecordGLES& record, int format, const std::uint8_t* data,
                                  std::uint64_t dataSize, int mip, int x, int y, int width, int height, int colorSpace);
