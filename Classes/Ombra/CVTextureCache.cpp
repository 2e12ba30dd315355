/*
 * Wraps pixel buffers, textures and the cache in counted objects and moves pixels between CPU
 * buffers and OpenGL ES textures by copying. A cache is made first and holds the GL context, the
 * resolved entry points and the list of texture names awaiting deletion; textures made from it
 * retain both the cache and their pixel buffer. Releasing a texture only queues its name, and a
 * purge or the cache's own end deletes it. The video functions at the end chain these steps once
 * per frame, while the read-back copies a rendered texture into its buffer. Under Metal, creation
 * fails with a printed status and callers get null or 0.
 */
#include "Classes/Ombra/CVTextureCache.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Classes/Engine/OmbraEngineEntry.h"
#include "Classes/Ombra/DisplayManager.h"
#include "Classes/Ombra/MetalSurfaces.h"
#include "Classes/OmbraAppController.h"
#include "Platform/Host/GLContext.h"
#include "Platform/MediaKit/MediaKit.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxBackends/opengles/Api/GLEntryPointsGLES.h"

// Base of the counted objects. The count starts at 1 for the creator, and the virtual destructor
// lets the shared release code delete any derived object through this type.
struct CFTypeObject
{
    virtual ~CFTypeObject() = default;
    std::atomic<int> references{1};
};

namespace
{
// The GL entry points the cache calls, resolved in the cache's context.
struct CacheGL
{
    PFNGLGENTEXTURESPROC genTextures = nullptr;
    PFNGLDELETETEXTURESPROC deleteTextures = nullptr;
    PFNGLBINDTEXTUREPROC bindTexture = nullptr;
    PFNGLTEXIMAGE2DPROC texImage2D = nullptr;
    PFNGLTEXPARAMETERIPROC texParameteri = nullptr;
    PFNGLGETINTEGERVPROC getIntegerv = nullptr;
    PFNGLGETSTRINGPROC getString = nullptr;
    PFNGLPIXELSTOREIPROC pixelStorei = nullptr;
    PFNGLREADPIXELSPROC readPixels = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;

    // Stops at the first entry point that cannot be resolved and returns false, so a cache is
    // usable only after true.
    bool Load()
    {
        const auto resolve = [](auto& slot, const char* name) {
            // In a generic lambda taking auto&, decltype(slot) is a reference type; the reference
            // is stripped to get the function pointer type to cast to.
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(host::GLContext::GetProcAddress(name));
            return slot != nullptr;
        };
        return resolve(genTextures, "glGenTextures") && resolve(deleteTextures, "glDeleteTextures") &&
               resolve(bindTexture, "glBindTexture") && resolve(texImage2D, "glTexImage2D") &&
               resolve(texParameteri, "glTexParameteri") && resolve(getIntegerv, "glGetIntegerv") &&
               resolve(getString, "glGetString") && resolve(pixelStorei, "glPixelStorei") &&
               resolve(readPixels, "glReadPixels") && resolve(bindFramebuffer, "glBindFramebuffer");
    }
};

// Any selected API other than apiMetal takes the OpenGL ES path.
bool IsMetal()
{
    return OmbraSelectedRenderingAPI() == apiMetal;
}

// The 2-D texture bound while it lives is bound again at its end.
class TextureBindingScope
{
public:
    // The query reads the binding of the active texture unit, and the destructor binds on
    // whichever unit is active then, so the active unit must not change while a scope lives.
    explicit TextureBindingScope(const CacheGL& gl) : m_GL(gl) { m_GL.getIntegerv(GL_TEXTURE_BINDING_2D, &m_Previous); }
    ~TextureBindingScope() { m_GL.bindTexture(GL_TEXTURE_2D, GLuint(m_Previous)); }
    TextureBindingScope(const TextureBindingScope&) = delete;
    TextureBindingScope& operator=(const TextureBindingScope&) = delete;

private:
    // Held by reference: the cache that owns these entry points must outlive the scope.
    const CacheGL& m_GL;
    GLint m_Previous = 0;
};
}  // namespace

struct CVPixelBufferObject final : CFTypeObject
{
    std::shared_ptr<media::PixelBuffer> buffer;
};

struct CVTextureCacheObject final : CFTypeObject
{
    // Not owned. DeleteReleased makes it current again, even from the destructor, so the context
    // has to outlive the cache and its textures.
    host::GLContext* context = nullptr;
    CacheGL gl;
    bool bgraUploads = false;
    // GL names of released textures, deleted when the cache is purged.
    std::vector<GLuint> released;

    // Returning early on an empty list matters beyond speed: a cache whose entry points failed to
    // load is destroyed through here too, and must not call a null deleteTextures.
    void DeleteReleased()
    {
        if (released.empty())
            return;
        host::GLContextScope scope(context);
        gl.deleteTextures(GLsizei(released.size()), released.data());
        released.clear();
    }
    ~CVTextureCacheObject() override { DeleteReleased(); }
};

struct CVTextureObject final : CFTypeObject
{
    CVTextureCacheRef cache = nullptr;
    CVPixelBufferRef pixelBuffer = nullptr;
    GLuint name = 0;
    unsigned width = 0, height = 0;

    // The name is queued before the cache reference is dropped, because that release may be the
    // last one and run the cache's destructor, which deletes the queued names. Both references may
    // still be null, which CFRelease ignores.
    ~CVTextureObject() override
    {
        if (cache != nullptr && name != 0)
            cache->released.push_back(name);
        CFRelease(pixelBuffer);
        CFRelease(cache);
    }
};

namespace
{
template <typename Object>
Object* RetainObject(Object* object)
{
    // Taking a reference needs no memory ordering, since the caller already holds one that keeps
    // the object alive.
    if (object != nullptr)
        object->references.fetch_add(1, std::memory_order_relaxed);
    return object;
}

void ReleaseObject(CFTypeObject* object)
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference:
    // 2 leaves one owner, 1 deletes. The acquire-release order makes writes done under other
    // references visible before the delete. Only the count is atomic; the cache's list of released
    // names has no lock.
    if (object != nullptr && object->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete object;
}
}  // namespace

CVTextureCacheRef CFRetain(CVTextureCacheRef object)
{
    return RetainObject(object);
}
CVTextureRef CFRetain(CVTextureRef object)
{
    return RetainObject(object);
}
CVPixelBufferRef CFRetain(CVPixelBufferRef object)
{
    return RetainObject(object);
}
void CFRelease(CVTextureCacheRef object)
{
    ReleaseObject(object);
}
void CFRelease(CVTextureRef object)
{
    ReleaseObject(object);
}
void CFRelease(CVPixelBufferRef object)
{
    ReleaseObject(object);
}

// The new object takes a share of the media buffer and starts with one reference, which belongs to
// the caller.
CVPixelBufferRef MakePixelBufferFromMediaBuffer(std::shared_ptr<media::PixelBuffer> buffer)
{
    if (buffer == nullptr)
        return nullptr;
    auto* object = new CVPixelBufferObject();
    object->buffer = std::move(buffer);
    return object;
}

// The pointer is borrowed: it carries no reference and is good only while something keeps the
// buffer alive.
media::PixelBuffer* GetMediaBufferOfPixelBuffer(CVPixelBufferRef buffer)
{
    return buffer != nullptr ? buffer->buffer.get() : nullptr;
}

CVTextureCacheRef MakeCVTextureCache()
{
    int32_t status = kCVReturnSuccess;
    CVTextureCacheObject* cache = nullptr;
    if (IsMetal())
    {
        // No pixel buffer shares its memory with a Metal texture here.
        status = OmbraGetMetalDevice() == nullptr ? kCVReturnInvalidArgument : kCVReturnUnsupported;
    }
    else
    {
        // The main display's context; before a display renders, the one
        // current here (every context of the process shares its objects).
        host::GLContext* context = OmbraGetMainDisplayEAGLContext();
        if (context == nullptr)
            context = host::GLContext::GetCurrent();
        host::GLContextScope scope(context);
        cache = new CVTextureCacheObject();
        cache->context = context;
        // The order counts: the context must really have become current before Load, since the
        // entry points are resolved in it, and getString below may be called only once Load has
        // succeeded.
        if (context == nullptr || host::GLContext::GetCurrent() != context || !cache->gl.Load())
        {
            status = kCVReturnInvalidArgument;
        }
        else
        {
            const auto* extensions = reinterpret_cast<const char*>(cache->gl.getString(GL_EXTENSIONS));
            cache->bgraUploads =
                extensions != nullptr && (std::strstr(extensions, "GL_EXT_texture_format_BGRA8888") != nullptr ||
                                          std::strstr(extensions, "GL_APPLE_texture_format_BGRA8888") != nullptr);
        }
    }
    if (status != kCVReturnSuccess)
    {
        std::printf("Error at CVOpenGLESTextureCacheCreate: %d\n", int(status));
        std::fflush(stdout);
        // Drops a cache that was only partly set up, or does nothing for null under Metal. Its
        // list of released names is empty, so the destructor makes no GL call.
        CFRelease(cache);
        return nullptr;
    }
    return cache;
}

// Deletes only names whose texture objects are already gone; textures still referenced are
// untouched.
void PurgeCVTextureCache(CVTextureCacheRef cache)
{
    if (cache != nullptr && !IsMetal())
        cache->DeleteReleased();
}

namespace
{
// The pixels of the top-left width × height of a buffer, rows packed, as
// BGRA or converted to RGBA.
std::vector<uint8_t> PackedPixels(const media::PixelBuffer& pixels, unsigned width, unsigned height, bool bgra)
{
    // Widening to size_t before multiplying keeps the byte count from overflowing 32 bits.
    std::vector<uint8_t> packed(size_t(width) * height * 4);
    const uint32_t wanted = bgra ? media::kPixelFormat32BGRA : media::kPixelFormat32RGBA;
    for (unsigned y = 0; y < height; ++y)
    {
        // Source rows step by the buffer's own stride, which may exceed width * 4, while target
        // rows are tight. With width 3 and a stride of 16, row 2 is read at byte 32 and written at
        // byte 24.
        const uint8_t* from = pixels.GetBaseAddress() + size_t(y) * pixels.GetBytesPerRow();
        uint8_t* to = packed.data() + size_t(y) * width * 4;
        if (pixels.GetPixelFormat() == wanted)
        {
            std::memcpy(to, from, size_t(width) * 4);
            continue;
        }
        for (unsigned x = 0; x < width; ++x)
        {
            // Swaps the first and third bytes and keeps green and alpha: 10, 20, 30, 255 becomes
            // 30, 20, 10, 255. The swap is its own inverse, so it serves BGRA to RGBA and the
            // reverse alike.
            to[4 * x + 0] = from[4 * x + 2];
            to[4 * x + 1] = from[4 * x + 1];
            to[4 * x + 2] = from[4 * x + 0];
            to[4 * x + 3] = from[4 * x + 3];
        }
    }
    return packed;
}
}  // namespace

CVTextureRef MakeTextureFromCVTextureCache(CVTextureCacheRef cache, CVImageBufferRef image, unsigned width,
                                           unsigned height)
{
    const media::PixelBuffer* pixels = GetMediaBufferOfPixelBuffer(image);
    int32_t status = kCVReturnSuccess;
    // A size smaller than the buffer is allowed and takes its top-left part: from 640 × 480, 320 ×
    // 240 passes and 641 × 480 is refused. The null tests come first because the later ones read
    // the buffer.
    if (cache == nullptr || pixels == nullptr || width == 0 || height == 0 || width > unsigned(pixels->GetWidth()) ||
        height > unsigned(pixels->GetHeight()))
        status = kCVReturnInvalidArgument;
    else if (IsMetal())
        status = kCVReturnUnsupported;
    CVTextureObject* texture = nullptr;
    if (status == kCVReturnSuccess)
    {
        host::GLContextScope scope(cache->context);
        const CacheGL& gl = cache->gl;
        // Declared after the context scope so that it is destroyed first, restoring the binding
        // while the cache's context is still current.
        TextureBindingScope binding(gl);
        texture = new CVTextureObject();
        // The texture takes its own references, so the caller may release the cache and the image
        // right after this call.
        texture->cache = CFRetain(cache);
        texture->pixelBuffer = CFRetain(image);
        texture->width = width;
        texture->height = height;
        gl.genTextures(1, &texture->name);
        gl.bindTexture(GL_TEXTURE_2D, texture->name);
        // Rows of 4-byte pixels are multiples of 4 long, so packed rows match this alignment
        // without padding; width 3 gives 12 bytes.
        gl.pixelStorei(GL_UNPACK_ALIGNMENT, 4);
        const std::vector<uint8_t> packed = PackedPixels(*pixels, width, height, cache->bgraUploads);
        // With the extension GL_BGRA_EXT is the internal format too, as it asks.
        const GLenum format = cache->bgraUploads ? GL_BGRA_EXT : GL_RGBA;
        // GL copies the pixels during the call, so the packed vector can go at the end of the
        // block. Later writes to the pixel buffer do not reach the texture.
        gl.texImage2D(GL_TEXTURE_2D, 0, GLint(format), GLsizei(width), GLsizei(height), 0, format, GL_UNSIGNED_BYTE,
                      packed.data());
        if (texture->name == 0)
            status = kCVReturnAllocationFailed;
    }
    if (status != kCVReturnSuccess)
    {
        std::printf("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d\n", int(status));
        std::fflush(stdout);
        // Gives back the cache and image references taken above; a name of 0 is not queued for
        // deletion.
        CFRelease(texture);
        return nullptr;
    }
    return texture;
}

unsigned GetGLTextureFromCVTextureCache(CVTextureRef texture)
{
    AssertMsg(OmbraSelectedRenderingAPI() != apiMetal, "OmbraSelectedRenderingAPI() != apiMetal");
    return texture != nullptr ? texture->name : 0;
}

void* GetMetalTextureFromCVTextureCache(CVTextureRef texture)
{
    AssertMsg(OmbraSelectedRenderingAPI() == apiMetal, "OmbraSelectedRenderingAPI() == apiMetal");
    (void)texture;  // no cache texture is ever made under Metal here
    return nullptr;
}

// Picks the getter by the selected API, so the assertion in the chosen getter holds.
uintptr_t GetNativeTextureFromCVTextureCache(CVTextureRef texture)
{
    if (IsMetal())
        return reinterpret_cast<uintptr_t>(GetMetalTextureFromCVTextureCache(texture));
    return uintptr_t(GetGLTextureFromCVTextureCache(texture));
}

CVPixelBufferRef MakePixelBufferForCVTextureCache(unsigned width, unsigned height)
{
    // Checked while still unsigned, because the casts to int below would turn a huge value
    // negative, such as 4294967295 into -1.
    if (width > unsigned(media::kMaxFrameDimension) || height > unsigned(media::kMaxFrameDimension))
        return nullptr;
    return MakePixelBufferFromMediaBuffer(
        media::PixelBuffer::Create(int(width), int(height), media::kPixelFormat32BGRA));
}

// With an out parameter the caller receives its own reference to the buffer and must release it,
// even when the texture comes back null. Without one, that reference is dropped here and the
// texture's own keeps the buffer alive. A buffer that could not be made is passed on as null, and
// the texture creation refuses it.
CVTextureRef MakeRenderTargetFromCVTextureCache(CVTextureCacheRef cache, unsigned width, unsigned height,
                                                CVPixelBufferRef* pixelBuffer)
{
    CVPixelBufferRef buffer = MakePixelBufferForCVTextureCache(width, height);
    if (pixelBuffer != nullptr)
        *pixelBuffer = buffer;
    CVTextureRef texture = MakeTextureFromCVTextureCache(cache, buffer, width, height);
    if (pixelBuffer == nullptr)
        CFRelease(buffer);
    return texture;
}

// Works in the context that is current at the call and does not switch to the cache's. Framebuffer
// objects are not shared between contexts, so readFramebuffer must belong to the current one.
bool ReadBackCVTextureCacheTexture(CVTextureRef texture, unsigned readFramebuffer)
{
    media::PixelBuffer* pixels = texture != nullptr ? GetMediaBufferOfPixelBuffer(texture->pixelBuffer) : nullptr;
    if (pixels == nullptr || IsMetal() || texture->cache == nullptr)
        return false;
    const CacheGL& gl = texture->cache->gl;
    // OpenGL ES 2 has one framebuffer binding for drawing and reading.
    const host::GLContext* current = host::GLContext::GetCurrent();
    const bool es3 = current != nullptr && current->GetApiLevel() >= 3;
    // With ES 3 only the read binding is changed, so the caller's draw framebuffer stays bound;
    // with ES 2 the single binding is borrowed and put back after the read.
    const GLenum target = es3 ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
    GLint previous = 0;
    gl.getIntegerv(es3 ? GL_READ_FRAMEBUFFER_BINDING : GL_FRAMEBUFFER_BINDING, &previous);
    gl.bindFramebuffer(target, readFramebuffer);
    gl.pixelStorei(GL_PACK_ALIGNMENT, 4);
    std::vector<uint8_t> rgba(size_t(texture->width) * texture->height * 4);
    // RGBA with unsigned bytes is the combination OpenGL ES guarantees for reading normalised
    // colour buffers, so the pixels are fetched that way and reordered on the CPU.
    gl.readPixels(0, 0, GLsizei(texture->width), GLsizei(texture->height), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    gl.bindFramebuffer(target, GLuint(previous));
    // Row for row, as memory shared between the texture and the buffer
    // would hold it (the texture's row 0 is the buffer's first), in BGRA.
    const size_t row = size_t(texture->width) * 4;
    for (unsigned y = 0; y < texture->height; ++y)
    {
        const uint8_t* from = rgba.data() + size_t(y) * row;
        // The buffer's stride may be longer than a texture row, so its rows are stepped separately
        // and any padding is left alone.
        uint8_t* to = pixels->GetBaseAddress() + size_t(y) * pixels->GetBytesPerRow();
        for (unsigned x = 0; x < texture->width; ++x)
        {
            to[4 * x + 0] = from[4 * x + 2];
            to[4 * x + 1] = from[4 * x + 1];
            to[4 * x + 2] = from[4 * x + 0];
            to[4 * x + 3] = from[4 * x + 3];
        }
    }
    return true;
}

// Overwrites the struct without releasing what it held, so it is meant for a fresh or already
// released one. The cache may be null afterwards; sampling then still reports frame sizes but
// returns 0.
void InitCMVideoSampling(CMVideoSampling* sampling)
{
    *sampling = CMVideoSampling{};
    sampling->cvTextureCache = MakeCVTextureCache();
}

// Each field is cleared after its release, so a second call does nothing. A texture retained
// elsewhere keeps the cache alive until it goes as well.
void ReleaseCMVideoSampling(CMVideoSampling* sampling)
{
    if (sampling->cvImageBuffer != nullptr)
    {
        CFRelease(sampling->cvImageBuffer);
        sampling->cvImageBuffer = nullptr;
    }
    if (sampling->cvTextureCacheTexture != nullptr)
    {
        CFRelease(sampling->cvTextureCacheTexture);
        sampling->cvTextureCacheTexture = nullptr;
    }
    if (sampling->cvTextureCache != nullptr)
    {
        CFRelease(sampling->cvTextureCache);
        sampling->cvTextureCache = nullptr;
    }
}

// Runs once per frame and invalidates the handle returned before, unless the old texture is
// retained elsewhere. The returned handle is borrowed: the sampling struct keeps the texture.
uintptr_t SampleBufferToCMVideoSampling(CMVideoSampling* sampling, const media::SampleBuffer& sample, int* width,
                                        int* height)
{
    // 1. The frame's image buffer replaces the previous one.
    CFRelease(sampling->cvImageBuffer);
    sampling->cvImageBuffer = MakePixelBufferFromMediaBuffer(sample.GetImageBuffer());
    const media::PixelBuffer* pixels = GetMediaBufferOfPixelBuffer(sampling->cvImageBuffer);
    // A sample without an image gives 0 × 0, which the texture creation refuses, so the call
    // reports that size and returns 0.
    const int w = pixels != nullptr ? pixels->GetWidth() : 0, h = pixels != nullptr ? pixels->GetHeight() : 0;
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
    // 2. The previous frame's texture goes, and the cache lets go of it.
    if (sampling->cvTextureCacheTexture != nullptr)
    {
        CFRelease(sampling->cvTextureCacheTexture);
        sampling->cvTextureCacheTexture = nullptr;
        // Purging right after the release deletes the old GL name now; otherwise one name per
        // frame would pile up in the cache.
        PurgeCVTextureCache(sampling->cvTextureCache);
    }
    // 3. The new one.
    sampling->cvTextureCacheTexture =
        MakeTextureFromCVTextureCache(sampling->cvTextureCache, sampling->cvImageBuffer, unsigned(w), unsigned(h));
    const uintptr_t handle = sampling->cvTextureCacheTexture != nullptr
                                 ? GetNativeTextureFromCVTextureCache(sampling->cvTextureCacheTexture)
                                 : 0;
    // 4. Linear filtering, clamped at the edges; the binding is left as it was.
    if (handle != 0 && !IsMetal())
    {
        CVTextureCacheObject& cache = *sampling->cvTextureCache;
        host::GLContextScope scope(cache.context);
        TextureBindingScope binding(cache.gl);
        cache.gl.bindTexture(GL_TEXTURE_2D, GLuint(handle));
        cache.gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Only level 0 is uploaded, while GL's default minification filter reads mipmaps; without
        // this the texture would be incomplete and could not be sampled properly.
        cache.gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        // OpenGL ES 2 requires edge clamping for sizes that are not powers of two, such as 1920 ×
        // 1080.
        cache.gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        cache.gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    return handle;
}

// Uploads nothing: gives the handle of the latest successful sample, or 0 before the first, after
// a failed one or after release.
uintptr_t LastSampledTextureOfCMVideoSampling(CMVideoSampling* sampling)
{
    return sampling->cvTextureCacheTexture != nullptr
               ? GetNativeTextureFromCVTextureCache(sampling->cvTextureCacheTexture)
               : 0;
}
