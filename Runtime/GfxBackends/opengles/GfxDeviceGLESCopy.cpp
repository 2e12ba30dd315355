// GfxDeviceGLES: grabbing the current render target into a render texture,
// reading it back into CPU images, resolves for both, debug labels and
// native buffer pointers.

#include <algorithm>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxBackends/opengles/Buffers/DataBufferGLES.h"
#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxBackends/opengles/Textures/FramebufferGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/TextureFormat.h"

namespace
{
// Channels and alpha of a GL external format; false when not classified.
bool ColorClass(std::uint32_t externalFormat, int& channels, bool& alpha)
{
    switch (externalFormat)
    {
    case GL_DEPTH_COMPONENT:
    case GL_DEPTH_STENCIL: channels = 0, alpha = false; return true;
    case GL_RED:
    case GL_RED_INTEGER: channels = 1, alpha = false; return true;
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
    return fromChannels >= toChannels && (fromAlpha || !toAlpha) && (fromChannels > 0 || fromAlpha) &&
           (toChannels > 0 || toAlpha);
}

// The image formats read-back fills: bytes per pixel and the format's own GL
// format and type (0: never read directly, always converted).
struct ReadFormatRow
{
    TextureFormatValue format;
    int bytesPerPixel;
    std::uint32_t glFormat;
    std::uint32_t glType;
};
constexpr ReadFormatRow kReadFormats[] = {
    {kTexFormatAlpha8, 1, GL_ALPHA, GL_UNSIGNED_BYTE},
    {kTexFormatRGB24, 3, GL_RGB, GL_UNSIGNED_BYTE},
    {kTexFormatRGBA32, 4, GL_RGBA, GL_UNSIGNED_BYTE},
    {kTexFormatARGB32, 4, 0, 0},
    {kTexFormatARGBFloat, 16, 0, 0},
    {kTexFormatRGB565, 2, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {kTexFormatRGBAHalf, 8, GL_RGBA, GL_HALF_FLOAT},
    {kTexFormatRGBAFloat, 16, GL_RGBA, GL_FLOAT},
};

const ReadFormatRow* FindReadFormat(TextureFormatValue format)
{
    for (const ReadFormatRow& row : kReadFormats)
        if (row.format == format)
            return &row;
    return nullptr;
}

bool IsFloatImageFormat(TextureFormatValue format)
{
    return format == kTexFormatARGBFloat || format == kTexFormatRGBAHalf || format == kTexFormatRGBAFloat;
}

bool IsHalfFloatType(std::uint32_t type)
{
    return type == GL_HALF_FLOAT || type == GL_HALF_FLOAT_OES;
}
}  // namespace

// --- resolves before reading ------------------------------------------------------------------

FormatGLES GfxDeviceGLES::GetColorTargetFormat(const RenderSurfaceBase* surface) const
{
    if (surface == nullptr || surface->backBuffer != 0)
        return m_Api.GetTranslation().GetFormatForRenderTexture(GetGraphicsCaps().gles.backBufferColorFormat, false);
    const FormatGLES format = static_cast<const RenderSurfaceGLES*>(surface)->format;
    return format > 0 ? format : 3;
}

bool GfxDeviceGLES::NeedsResolveBeforeRead(const RenderSurfaceBase* source, FormatGLES sourceFormat,
                                           FormatGLES destinationFormat)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasMultiSample || caps.hasMultiSampleAutoResolve)
        return false;
    const TranslationTablesGLES& tables = m_Api.GetTranslation();
    if (destinationFormat > 0 && caps.gles.hasFramebufferBlit &&
        tables.GetFormatDesc(sourceFormat).IsFloatingPoint() !=
            tables.GetFormatDesc(destinationFormat).IsFloatingPoint())
        return true;
    if (source == nullptr || source->backBuffer != 0)
        return m_Api.GetInteger(GL_SAMPLES) > 0;
    return source->samples > 1;
}

void GfxDeviceGLES::ResolveIntoCopy(int width, int height, FormatGLES format, ResolvedCopyGLES& copy)
{
    const ContextObjectGLES source = m_Api.GetFramebufferBinding(0);
    copy.renderbuffer = m_Api.CreateRenderbuffer(1, format, width, height);
    copy.framebuffer = m_Api.CreateFramebuffer();
    m_Api.BindFramebuffer(0, copy.framebuffer);
    m_Api.gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, copy.renderbuffer);
    if (GetGraphicsCaps().gles.hasFramebufferBlit)
    {
        m_Api.BindFramebuffer(0, source);
        const RectGLES rect{0, 0, width, height};
        m_Api.BlitFramebuffer(source, 1, copy.framebuffer, ContextObjectGLES{}, rect, rect, 0);
    }
    else if (m_Api.gl.glResolveMultisampleFramebufferAPPLE != nullptr)
    {
        // ES 2.0: the resolve goes from the read to the draw framebuffer.
        m_Api.BindFramebuffer(1, source);
        m_Api.gl.glResolveMultisampleFramebufferAPPLE();
        m_Api.BindFramebuffer(0, source);
    }
    else
        m_Api.BindFramebuffer(0, source);
    m_Api.BindFramebuffer(1, copy.framebuffer);
}

void GfxDeviceGLES::ReleaseCopy(ResolvedCopyGLES& copy)
{
    if (copy.framebuffer.name != 0)
        m_Api.DeleteFramebuffer(copy.framebuffer);
    m_Api.DeleteRenderbuffer(copy.renderbuffer);
    copy = ResolvedCopyGLES{};
}

TextureBlitterGLES& GfxDeviceGLES::GetBlitter()
{
    m_Blitter.Init(*this, true, false);
    return m_Blitter;
}

void GfxDeviceGLES::GrabIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int x, int y, int width, int height)
{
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
    const FormatGLES sourceFormat =
        source->backBuffer != 0 ? tables.GetFormatForRenderTexture(GetGraphicsCaps().gles.backBufferColorFormat, false)
                                : static_cast<const RenderSurfaceGLES*>(source)->format;
    const FormatDescGLES& from = tables.GetFormatDesc(sourceFormat);
    const FormatDescGLES& into = tables.GetFormatDesc(destination->format);
    const bool fromInteger = from.IsInteger();
    const bool intoInteger = into.IsInteger();
    const TextureRecordGLES* sourceRecord = FindTextureRecordGLES(source->textureID);
    bool sourceHasTexture = source->backBuffer == 0 && sourceRecord != nullptr && sourceRecord->name != 0;

    const ContextObjectGLES draw = m_Api.GetFramebufferBinding(0);
    const ContextObjectGLES read = m_Api.GetFramebufferBinding(1);
    m_Api.BindFramebuffer(1, draw);
    ResolvedCopyGLES copy;
    if (NeedsResolveBeforeRead(source, sourceFormat, destination->format))
    {
        // A whole-source grab between compatible formats resolves straight
        // into the destination; anything else reads from a resolved copy.
        const bool whole = x == 0 && y == 0 && width == source->width && height == source->height;
        if (whole && (sourceFormat == destination->format || IsChannelSafe(from, into)) &&
            GetGraphicsCaps().gles.hasFramebufferBlit)
        {
            const ContextObjectGLES target = framebuffer->GetFramebufferForColorSurface(destination);
            m_Api.BlitFramebufferSameSize(draw, 1, target, width, height, 0);
            m_Api.BindFramebuffer(1, read);
            return;
        }
        ResolveIntoCopy(source->width, source->height, sourceFormat, copy);
        sourceHasTexture = false;  // the pixels are in the copy's renderbuffer now
    }
    if (!sourceHasTexture || fromInteger)
    {
        const bool floating = from.IsFloatingPoint() || into.IsFloatingPoint();
        if (sourceFormat == destination->format ||
            (fromInteger == intoInteger && (!floating && IsChannelSafe(from, into))))
        {
            m_Api.BindTexture(0, to->name, GL_TEXTURE_2D);
            m_Api.gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
        }
        else if (destination->format == 3)
        {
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
        const RectInt viewport = m_Viewport;
        const bool scissor = m_ScissorEnabled;
        const RectInt scissorRect = m_ScissorRect;
        DisableScissor();
        m_Api.gl.glViewport(0, 0, width, height);
        TextureBlitterGLES& blitter = GetBlitter();
        const float params[4] = {float(x) / float(source->width), float(y) / float(source->height),
                                 float(width) / float(source->width), float(height) / float(source->height)};
        blitter.DrawWithParameters(*this, source->textureID, params);
        m_Api.BindFramebuffer(0, draw);
        m_Api.DeleteFramebuffer(target);
        framebuffer->Invalidate();
        SetViewport(viewport);
        if (scissor)
            SetScissorRect(scissorRect);
    }
    m_Api.BindFramebuffer(1, read);
    if (copy.framebuffer.name != 0)
    {
        m_Api.BindFramebuffer(0, draw);
        ReleaseCopy(copy);
    }
}

// --- read-back ------------------------------------------------------------------------------

bool GfxDeviceGLES::ReadbackImage(int x, int y, int width, int height, ImageReference* destination)
{
    ASSERT_GFX_RENDER_THREAD();
    if (destination == nullptr || !destination->IsValid())
        return false;
    return ReadPixelsIntoImage(destination, x, y, width, height, 0, 0);
}

bool GfxDeviceGLES::ReadPixelsIntoImage(ImageReference* image, int x, int y, int width, int height, int destinationX,
                                        int destinationY)
{
    FramebufferGLES* framebuffer = CurrentFramebuffer();
    if (image == nullptr || !image->IsValid() || framebuffer == nullptr)
        return false;
    const ReadFormatRow* row = FindReadFormat(image->GetFormat());
    if (row == nullptr)
        return false;
    OMBRA_REPORT_RETURN_IF(width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > framebuffer->GetTargetWidth() ||
                               y + height > framebuffer->GetTargetHeight(),
                           false, kModeError,
                           "Trying to read pixels out of bounds: (%d, %d, %d x %d) of a %d x %d render target", x, y,
                           width, height, framebuffer->GetTargetWidth(), framebuffer->GetTargetHeight());
    framebuffer->Prepare();
    const ContextObjectGLES draw = m_Api.GetFramebufferBinding(0);
    const ContextObjectGLES read = m_Api.GetFramebufferBinding(1);
    m_Api.BindFramebuffer(1, draw);

    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0);
    const FormatGLES sourceFormat = GetColorTargetFormat(surface);
    const FormatDescGLES& source = m_Api.GetTranslation().GetFormatDesc(sourceFormat);
    ResolvedCopyGLES copy;
    if (NeedsResolveBeforeRead(surface, sourceFormat, 0))
        ResolveIntoCopy(framebuffer->GetTargetWidth(), framebuffer->GetTargetHeight(), sourceFormat, copy);

    const TextureFormatValue format = image->GetFormat();
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    if (source.IsInteger())
    {
        // Integer targets can only be read as integers. Float images get the
        // values themselves, the others the values clamped to 0-255 (so a
        // byte channel shows the integer it holds).
        const bool isSigned = source.IsSignedInteger();
        std::vector<std::int32_t> values(pixels * 4);
        m_Api.gl.glReadPixels(x, y, width, height, GL_RGBA_INTEGER, isSigned ? GL_INT : GL_UNSIGNED_INT, values.data());
        std::vector<float> floats(values.size());
        const bool keepValues = IsFloatImageFormat(format);
        for (std::size_t i = 0; i < values.size(); ++i)
        {
            const double value = isSigned ? double(values[i]) : double(std::uint32_t(values[i]));
            floats[i] = keepValues ? float(value) : float(std::clamp(value, 0.0, 255.0) / 255.0);
        }
        image->BlitImageAt(destinationX, destinationY,
                           ImageReference(width, height, width * 16, kTexFormatRGBAFloat, floats.data()));
    }
    else
    {
        // The read format and type: the implementation's preferred pair when
        // it can be asked, else RGBA with bytes or (float images) half floats.
        const bool es2 = m_Level == kGLContextLevelES20;
        const bool desktop = m_Level >= kGLContextLevelGL32;
        std::uint32_t readType =
            IsFloatImageFormat(format) ? (es2 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT) : GL_UNSIGNED_BYTE;
        std::uint32_t readFormat = GL_RGBA;
        if (GetGraphicsCaps().gles.hasReadColorFormatQuery)
        {
            readFormat = std::uint32_t(m_Api.GetInteger(GL_IMPLEMENTATION_COLOR_READ_FORMAT));
            readType = std::uint32_t(m_Api.GetInteger(GL_IMPLEMENTATION_COLOR_READ_TYPE));
        }
        const std::uint32_t ownType = format == kTexFormatRGBAHalf && es2 ? GL_HALF_FLOAT_OES : row->glType;
        // Straight into the image when its rows are exactly what GL writes.
        const bool tight = destinationX == 0 && width == image->GetWidth() &&
                           image->GetRowBytes() == width * row->bytesPerPixel && destinationY >= 0 &&
                           destinationY + height <= image->GetHeight();
        std::uint32_t directType = 0;
        if (row->glFormat != 0 && row->glFormat == readFormat && ownType == readType)
            directType = ownType;
        else if (format == kTexFormatRGBAFloat && readFormat == GL_RGBA && IsHalfFloatType(readType))
            directType = GL_FLOAT;
        else if (format == kTexFormatRGBAHalf && readFormat == GL_RGBA && readType == GL_FLOAT && desktop)
            directType = GL_HALF_FLOAT;
        if (tight && directType != 0)
            m_Api.gl.glReadPixels(x, y, width, height, GLenum(row->glFormat), GLenum(directType),
                                  image->GetRowPtr(destinationY));
        else if (source.IsFloatingPoint() ||
                 (IsFloatImageFormat(format) && (readType == GL_FLOAT || IsHalfFloatType(readType))))
        {
            // Floating-point targets are read as floats (reading them as
            // bytes is a GL error) so float images keep their range; ES 2.0
            // half-float targets only offer half floats.
            if (es2 && source.IsFloatingPoint() && readFormat == GL_RGBA && IsHalfFloatType(readType))
            {
                std::vector<std::uint16_t> halves(pixels * 4);
                m_Api.gl.glReadPixels(x, y, width, height, GL_RGBA, GL_HALF_FLOAT_OES, halves.data());
                image->BlitImageAt(destinationX, destinationY,
                                   ImageReference(width, height, width * 8, kTexFormatRGBAHalf, halves.data()));
            }
            else
            {
                std::vector<float> floats(pixels * 4);
                m_Api.gl.glReadPixels(x, y, width, height, GL_RGBA, GL_FLOAT, floats.data());
                image->BlitImageAt(destinationX, destinationY,
                                   ImageReference(width, height, width * 16, kTexFormatRGBAFloat, floats.data()));
            }
        }
        else
        {
            std::vector<std::uint8_t> bytes(pixels * 4);
            m_Api.gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
            image->BlitImageAt(destinationX, destinationY,
                               ImageReference(width, height, width * 4, kTexFormatRGBA32, bytes.data()));
        }
    }
    m_Api.BindFramebuffer(1, read);
    if (copy.framebuffer.name != 0)
    {
        m_Api.BindFramebuffer(0, draw);
        ReleaseCopy(copy);
    }
    return true;
}

void GfxDeviceGLES::ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    auto* destination = static_cast<RenderSurfaceGLES*>(depth.object);
    FramebufferGLES* framebuffer = CurrentFramebuffer();
    if (destination == nullptr || destination->colorSurface || !HasGpuObject(destination) || framebuffer == nullptr ||
        !GetGraphicsCaps().gles.hasFramebufferBlit)
        return;
    framebuffer->Prepare();
    // The destination's framebuffer: its depth, with the colour surface given
    // (a surface without GPU object leaves it depth-only).
    RenderTargetSetup setup;
    setup.color[0] = color.object;
    setup.colorCount = color.object != nullptr ? 1 : 0;
    setup.depth = destination;
    setup.cubemapFace = -1;
    const ContextObjectGLES target = framebuffer->GetOrCreateFramebuffer(setup);
    m_Api.BlitFramebufferSameSize(m_Api.GetFramebufferBinding(0), 1, target, destination->width, destination->height,
                                  1);
}

void GfxDeviceGLES::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    auto* gles = static_cast<RenderSurfaceGLES*>(surface);
    if (!GetGraphicsCaps().gles.hasDebugLabel || name == nullptr || !HasGpuObject(gles))
        return;
    // A multisampled render texture draws into its renderbuffer and keeps
    // its texture for the resolve: both carry the name.
    const TextureRecordGLES* record = gles->textureID != 0 ? FindTextureRecordGLES(gles->textureID) : nullptr;
    if (record != nullptr && record->name != 0)
        m_Api.SetDebugLabel(7, record->name, name);
    if (gles->renderbuffer != 0)
        m_Api.SetDebugLabel(8, gles->renderbuffer, name);
}

void GfxDeviceGLES::SetBufferName(GfxBuffer* buffer, const char* name)
{
    auto* gles = static_cast<BufferGLES*>(buffer);
    if (gles != nullptr && name != nullptr && gles->GetName() != 0)
        m_Api.SetDebugLabel(0, gles->GetName(), name);
}

void GfxDeviceGLES::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (program == nullptr || name == nullptr || !program->IsSupported() || program->m_ProgramKind != kGlslProgramKind)
        return;
    const std::uint32_t glProgram = static_cast<GlslGpuProgramGLES*>(program)->GetGLProgram();
    if (glProgram != 0)
        m_Api.SetDebugLabel(2, glProgram, name);
}

void* GfxDeviceGLES::GetNativeVertexBufferPointer(GfxBuffer* buffer)
{
    return buffer != nullptr ? reinterpret_cast<void*>(std::uintptr_t(static_cast<BufferGLES*>(buffer)->GetName()))
                             : nullptr;
}

void* GfxDeviceGLES::GetNativeIndexBufferPointer(GfxBuffer* buffer)
{
    return GetNativeVertexBufferPointer(buffer);
}
