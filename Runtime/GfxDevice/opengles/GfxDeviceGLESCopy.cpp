// GfxDeviceGLES: grabbing the current render target into a render texture,
// debug labels and native buffer pointers.

#include <algorithm>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/FramebufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

namespace
{
// Channels and alpha of a GL external format; false when not classified.
bool ColorClass(std::uint32_t externalFormat, int& channels, bool& alpha)
{
    switch (externalFormat)
    {
    case GL_DEPTH_COMPONENT:
    // Depth formats are classified yet carry neither colour nor alpha, so IsChannelSafe turns them
    // down on either side.
    case GL_DEPTH_STENCIL: channels = 0, alpha = false; return true;
    case GL_RED:
    case GL_RED_INTEGER: channels = 1, alpha = false; return true;
    // No colour channels, so the alpha flag is what tells this format from depth.
    case GL_ALPHA: channels = 0, alpha = true; return true;
    case GL_RG:
    case GL_RG_INTEGER: channels = 2, alpha = false; return true;
    case GL_RGB:
    case GL_RGB_INTEGER: channels = 3, alpha = false; return true;
    case GL_RGBA:
    case GL_RGBA_INTEGER: channels = 3, alpha = true; return true;
    default: return false;
    }
}

// A plain GL copy from one format to the other keeps every channel the
// destination has.
bool IsChannelSafe(const FormatDescGLES& from, const FormatDescGLES& to)
{
    int fromChannels = 0, toChannels = 0;
    bool fromAlpha = false, toAlpha = false;
    if (!ColorClass(from.externalFormat, fromChannels, fromAlpha) ||
        !ColorClass(to.externalFormat, toChannels, toAlpha))
        return false;
    // The destination may lack channels the source has, but not the reverse. RGBA into RGB passes,
    // as 3 >= 3 and no alpha is wanted; RGB into RGBA fails on alpha. The last two conditions
    // demand colour or alpha on both sides, or a pair of depth formats would pass with 0 >= 0.
    return fromChannels >= toChannels && (fromAlpha || !toAlpha) && (fromChannels > 0 || fromAlpha) &&
           (toChannels > 0 || toAlpha);
}
}  // namespace

TextureBlitterGLES& GfxDeviceGLES::GetBlitter()
{
    // Init runs on every request, so callers need no setup step of their own before drawing.
    m_Blitter.Init(*this, true, false);
    return m_Blitter;
}

void GfxDeviceGLES::GrabIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int x, int y, int width, int height)
{
    // A null surface, a back buffer or a surface without a GPU object offers no texture to write
    // into, so the grab quietly does nothing.
    auto* destination = static_cast<RenderSurfaceGLES*>(color.object);
    if (destination == nullptr || destination->backBuffer != 0 || !HasGpuObject(destination))
        return;
    FramebufferGLES* framebuffer = CurrentFramebuffer();
    if (framebuffer == nullptr)
        return;
    framebuffer->Prepare();
    TextureRecordGLES* to = FindTextureRecordGLES(destination->textureID);
    RenderSurfaceBase* source = GetActiveRenderColorSurface(0);
    if (to == nullptr || to->name == 0 || source == nullptr)
        return;
    // The rectangle must lie in the source and fit the destination: GL would
    // otherwise read undefined pixels or refuse the copy.
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x > source->width - width || y > source->height - height ||
        width > destination->width || height > destination->height)
    {
        ErrorStringFormat("OpenGL ES: grab of (%d, %d, %d x %d) is outside the %d x %d source or the %d x %d texture",
                          x, y, width, height, source->width, source->height, destination->width, destination->height);
        return;
    }

    const TranslationTablesGLES& tables = m_Api.GetTranslation();
    // The back buffer's format comes from the capabilities, while a render texture carries its
    // own.
    const FormatGLES sourceFormat =
        source->backBuffer != 0 ? tables.GetFormatForRenderTexture(GetGraphicsCaps().gles.backBufferColorFormat, false)
                                : static_cast<const RenderSurfaceGLES*>(source)->format;
    const FormatDescGLES& from = tables.GetFormatDesc(sourceFormat);
    const FormatDescGLES& into = tables.GetFormatDesc(destination->format);
    const bool fromInteger = from.IsInteger();
    const bool intoInteger = into.IsInteger();
    const TextureRecordGLES* sourceRecord = FindTextureRecordGLES(source->textureID);
    const bool sourceHasTexture = source->backBuffer == 0 && sourceRecord != nullptr && sourceRecord->name != 0;

    const ContextObjectGLES draw = m_Api.GetFramebufferBinding(0);
    const ContextObjectGLES read = m_Api.GetFramebufferBinding(1);
    // glCopyTexSubImage2D and glReadPixels take their pixels from the read framebuffer, so it is
    // pointed at the current draw target. The previous read binding comes back at the end,
    // whichever branch ran.
    m_Api.BindFramebuffer(1, draw);
    // Without a source texture there is nothing for the blitter to sample. Integer sources are
    // kept off the drawing path as well, so both kinds are copied.
    if (!sourceHasTexture || fromInteger)
    {
        const bool floating = from.IsFloatingPoint() || into.IsFloatingPoint();
        // Equal formats copy directly. Different ones must both be integer or both not, neither
        // may be floating point, and no destination channel may be missing from the source.
        if (sourceFormat == destination->format ||
            (fromInteger == intoInteger && (!floating && IsChannelSafe(from, into))))
        {
            m_Api.BindTexture(0, to->name, GL_TEXTURE_2D);
            m_Api.gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
        }
        else if (destination->format == 3)
        {
            // This detour through memory serves pairs the direct copy rejects, such as an RGB
            // source for an RGBA texture, where glReadPixels fills alpha with one. The casts come
            // before the product, so it is not computed in int; 8 x 8 pixels need 256 bytes.
            std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4);
            m_Api.gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            m_Api.UploadTexture(to->name, GL_TEXTURE_2D, 0, destination->format, 0, width, height, 1, pixels.size(),
                                pixels.data());
        }
        else
            ErrorStringFormat("Unsupported render texture format :%d", int(destination->format));
    }
    else
    {
        // Draw the source region into the destination through a framebuffer
        // of its own; the current target's bindings come back afterwards.
        ContextObjectGLES target = m_Api.CreateFramebuffer();
        m_Api.BindFramebuffer(0, target);
        m_Api.gl.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, to->name, 0);
        // The state is saved before it is disturbed: an active scissor would clip the draw, and
        // the viewport must match the grabbed size, not the current target.
        const RectInt viewport = m_Viewport;
        const bool scissor = m_ScissorEnabled;
        const RectInt scissorRect = m_ScissorRect;
        DisableScissor();
        m_Api.gl.glViewport(0, 0, width, height);
        TextureBlitterGLES& blitter = GetBlitter();
        // Offset and size of the rectangle as fractions of the source. Grabbing 8 x 8 at (4, 4)
        // from 16 x 16 gives 0.25, 0.25, 0.5, 0.5.
        const float params[4] = {float(x) / float(source->width), float(y) / float(source->height),
                                 float(width) / float(source->width), float(height) / float(source->height)};
        blitter.DrawWithParameters(*this, source->textureID, params);
        // The old draw target is bound again before the temporary one is deleted, because GL falls
        // back to framebuffer 0 when a bound framebuffer is deleted.
        m_Api.BindFramebuffer(0, draw);
        m_Api.DeleteFramebuffer(target);
        framebuffer->Invalidate();
        SetViewport(viewport);
        if (scissor)
            SetScissorRect(scissorRect);
    }
    m_Api.BindFramebuffer(1, read);
}

void GfxDeviceGLES::SetBufferName(GfxBuffer* buffer, const char* name)
{
    auto* gles = static_cast<BufferGLES*>(buffer);
    if (gles != nullptr && name != nullptr && gles->GetName() != 0)
        m_Api.SetDebugLabel(0, gles->GetName(), name);
}

void GfxDeviceGLES::SetGpuProgramName(GpuProgram* program, const char* name)
{
    // The kind must be checked before the cast below, which is valid for GLSL programs alone.
    if (program == nullptr || name == nullptr || !program->IsSupported() || program->m_ProgramKind != kGlslProgramKind)
        return;
    const std::uint32_t glProgram = static_cast<GlslGpuProgramGLES*>(program)->GetGLProgram();
    if (glProgram != 0)
        m_Api.SetDebugLabel(2, glProgram, name);
}

void* GfxDeviceGLES::GetNativeVertexBufferPointer(GfxBuffer* buffer)
{
    // The result is the GL buffer name widened to a pointer, not an address, so it must not be
    // dereferenced. Null means no buffer or a name of 0.
    return buffer != nullptr ? reinterpret_cast<void*>(std::uintptr_t(static_cast<BufferGLES*>(buffer)->GetName()))
                             : nullptr;
}

void* GfxDeviceGLES::GetNativeIndexBufferPointer(GfxBuffer* buffer)
{
    // Vertex and index buffers are both BufferGLES objects, so the same conversion serves.
    return GetNativeVertexBufferPointer(buffer);
}
