#pragma once
// The video texture cache: turns a pixel buffer (32-bit BGRA, from the media
// kit) into a GPU texture for the rendering API the shell selected at
// launch, and keeps the last sampled frame of a video in a CMVideoSampling.
// Two kinds of client: the main display's OpenGL ES surface, whose colour
// target is a cache texture over a pixel buffer that the CPU reads (filled
// by ReadBackCVTextureCacheTexture at the end of each frame), and the video
// player, which shows decoded frames.
//
// This platform has no shared CPU/GPU memory between a pixel buffer and a
// texture: OpenGL ES textures are uploaded from the pixel buffer when they
// are made (as BGRA where the context offers GL_EXT_texture_format_BGRA8888,
// else converted to RGBA), and a render target's pixels travel back by a
// read-back. Either way row 0 of the buffer is row 0 of the texture, as
// shared memory would have it. There is no Metal device either: under Metal every cache fails
// to be made (the printed line and null), and callers go on without one.
//
// Contract:
// - Every operation branches on OmbraSelectedRenderingAPI(): apiMetal the
//   Metal path, apiOpenGLES2 and apiOpenGLES3 the OpenGL ES path.
// - Objects are counted references: the creator owns one and gives it up
//   with CFRelease (null is ignored); CFRetain takes another. A texture
//   keeps its cache and its pixel buffer alive.
// - A released texture's GL name stays valid until its cache is purged
//   (PurgeCVTextureCache) or released, as a texture cache keeps its
//   textures until it is flushed.
// - Main thread only; the OpenGL ES path makes the cache's context current
//   for each call and the previous one current again.

#include <cstdint>
#include <memory>

namespace host
{
class GLContext;
}

namespace media
{
class PixelBuffer;
class SampleBuffer;
}  // namespace media

struct CVTextureCacheObject;
struct CVTextureObject;
struct CVPixelBufferObject;

using CVTextureCacheRef = CVTextureCacheObject*;
using CVTextureRef = CVTextureObject*;
using CVPixelBufferRef = CVPixelBufferObject*;
using CVImageBufferRef = CVPixelBufferRef;

// The status values of failed creations.
enum : int32_t
{
    kCVReturnSuccess = 0,
    kCVReturnInvalidArgument = -6661,
    kCVReturnAllocationFailed = -6662,
    kCVReturnUnsupported = -6663,
};

// One more reference; the same object back.
CVTextureCacheRef CFRetain(CVTextureCacheRef object);
CVTextureRef CFRetain(CVTextureRef object);
CVPixelBufferRef CFRetain(CVPixelBufferRef object);
void CFRelease(CVTextureCacheRef object);
void CFRelease(CVTextureRef object);
void CFRelease(CVPixelBufferRef object);

// A pixel buffer over the kit's (the buffer is shared, not copied); null for null.
CVPixelBufferRef MakePixelBufferFromMediaBuffer(std::shared_ptr<media::PixelBuffer> buffer);
media::PixelBuffer* GetMediaBufferOfPixelBuffer(CVPixelBufferRef buffer);

CVTextureCacheRef MakeCVTextureCache();
void PurgeCVTextureCache(CVTextureCacheRef cache);
CVTextureRef MakeTextureFromCVTextureCache(CVTextureCacheRef cache, CVImageBufferRef image, unsigned width,
                                           unsigned height);
unsigned GetGLTextureFromCVTextureCache(CVTextureRef texture);
void* GetMetalTextureFromCVTextureCache(CVTextureRef texture);
uintptr_t GetNativeTextureFromCVTextureCache(CVTextureRef texture);
CVPixelBufferRef MakePixelBufferForCVTextureCache(unsigned width, unsigned height);
CVTextureRef MakeRenderTargetFromCVTextureCache(CVTextureCacheRef cache, unsigned width, unsigned height,
                                                CVPixelBufferRef* pixelBuffer);
// Copies what was drawn into a render-target texture into its pixel buffer
// (the framebuffer must have the texture as its colour attachment and be
// bound for reading). False when the texture has no pixel buffer.
bool ReadBackCVTextureCacheTexture(CVTextureRef texture, unsigned readFramebuffer);

struct CMVideoSampling
{
    CVTextureCacheRef cvTextureCache = nullptr;
    CVTextureRef cvTextureCacheTexture = nullptr;
    CVImageBufferRef cvImageBuffer = nullptr;
};

void InitCMVideoSampling(CMVideoSampling* sampling);
void ReleaseCMVideoSampling(CMVideoSampling* sampling);
// The frame's texture (its native handle; 0 when it could not be made); the
// frame's size goes to the out parameters.
uintptr_t SampleBufferToCMVideoSampling(CMVideoSampling* sampling, const media::SampleBuffer& sample, int* width,
                                        int* height);
uintptr_t LastSampledTextureOfCMVideoSampling(CMVideoSampling* sampling);
