#include "Platform/Metal/MetalExecution.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace metal
{
namespace
{

// One level of one slice of a texture's storage, with the format the view
// that names it reads it in.
struct Level
{
    TextureStorage* storage;
    MTLPixelFormat format;
    uint32_t slice, level;
    uint32_t width, height, depth, samples;
    uint64_t rowPitch, planeBytes;

    uint8_t* Plane(uint32_t plane) { return storage->Image(slice, level).data() + plane * planeBytes; }
    uint8_t* Block(uint32_t plane, uint32_t x, uint32_t y)
    {
        const PixelFormatInfo& info = GetPixelFormatInfo(format);
        return Plane(plane) + (y / info.blockHeight) * rowPitch + uint64_t(x / info.blockWidth) * info.bytesPerBlock;
    }
};

Level LevelOf(const MTLTexture& texture, uint32_t level, uint32_t slice)
{
    TextureStorage& storage = *texture.GetStorage();
    Level l{};
    l.storage = &storage;
    l.format = texture.GetPixelFormat();
    l.slice = texture.StorageSlice(texture.GetTextureType() == MTLTextureType::Type3D ? 0 : slice);
    l.level = texture.StorageLevel(level);
    l.width = storage.LevelWidth(l.level);
    l.height = storage.LevelHeight(l.level);
    l.depth = storage.LevelDepth(l.level);
    l.samples = storage.sampleCount;
    l.rowPitch = PixelFormatBytesPerRow(l.format, l.width);
    l.planeBytes = PixelFormatBytesPerImage(l.format, l.width, l.height);
    return l;
}

// The planes an attachment renders into: its depth plane of a 3-D texture,
// every sample of a multisampled one.
std::vector<uint32_t> AttachmentPlanes(const AttachmentRecord& a, const Level& level)
{
    if (a.texture->GetTextureType() == MTLTextureType::Type3D)
        return {a.depthPlane};
    std::vector<uint32_t> planes(level.samples);
    for (uint32_t i = 0; i < level.samples; ++i)
        planes[i] = i;
    return planes;
}

// Locks one storage, or two distinct ones without risk of deadlock.
class StorageLock
{
public:
    StorageLock(TextureStorage& a, TextureStorage& b) : m_A(a.lock, std::defer_lock), m_B(b.lock, std::defer_lock)
    {
        if (&a == &b)
            m_A.lock();
        else
            std::lock(m_A, m_B);
    }

private:
    std::unique_lock<std::mutex> m_A, m_B;
};

template <class WriteTexel>
void ForEachTexel(Level& level, const std::vector<uint32_t>& planes, WriteTexel&& write)
{
    uint32_t bytes = GetPixelFormatInfo(level.format).bytesPerBlock;
    for (uint32_t plane : planes)
    {
        uint8_t* texel = level.Plane(plane);
        for (uint64_t i = 0; i < level.planeBytes / bytes; ++i, texel += bytes)
            write(texel);
    }
}

void ClearAttachment(const AttachmentRecord& a, int part)
{
    Level level = LevelOf(*a.texture, a.level, a.slice);
    std::vector<uint32_t> planes = AttachmentPlanes(a, level);
    std::lock_guard<std::mutex> guard(level.storage->lock);
    if (part == 0)
    {
        uint8_t encoded[16];
        TexelColor color{float(a.clearColor.red), float(a.clearColor.green), float(a.clearColor.blue),
                         float(a.clearColor.alpha)};
        if (!EncodeColor(level.format, color, encoded))
            return;
        uint32_t bytes = GetPixelFormatInfo(level.format).bytesPerBlock;
        ForEachTexel(level, planes, [&](uint8_t* texel) { std::memcpy(texel, encoded, bytes); });
    }
    else if (part == 1)
        ForEachTexel(level, planes, [&](uint8_t* texel) { EncodeDepth(level.format, a.clearDepth, texel); });
    else
        ForEachTexel(level, planes, [&](uint8_t* texel) { EncodeStencil(level.format, a.clearStencil, texel); });
}

void DiscardAttachment(const AttachmentRecord& a)
{
    const PixelFormatInfo& info = GetPixelFormatInfo(a.texture->GetPixelFormat());
    if (info.depth && info.stencil)
        return;  // the other half of a combined texture may have been stored
    Level level = LevelOf(*a.texture, a.level, a.slice);
    std::vector<uint32_t> planes = AttachmentPlanes(a, level);
    std::lock_guard<std::mutex> guard(level.storage->lock);
    for (uint32_t plane : planes)
        std::memset(level.Plane(plane), kDontCareFill, level.planeBytes);
}

// Averages the samples of a colour attachment into its resolve texture (the
// first sample for depth and stencil, as the framework's default filter).
void ResolveAttachment(const AttachmentRecord& a, int part)
{
    Level from = LevelOf(*a.texture, a.level, a.slice);
    Level to = LevelOf(*a.resolveTexture, a.resolveLevel, a.resolveSlice);
    uint32_t toPlane = a.resolveTexture->GetTextureType() == MTLTextureType::Type3D ? a.resolveDepthPlane : 0;
    uint32_t width = std::min(from.width, to.width), height = std::min(from.height, to.height);
    uint32_t fromBytes = GetPixelFormatInfo(from.format).bytesPerBlock;
    StorageLock lock(*from.storage, *to.storage);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            uint8_t* target = to.Block(toPlane, x, y);
            if (part == 0)
            {
                TexelColor sum{}, sample;
                bool decoded = true;
                for (uint32_t s = 0; s < from.samples && decoded; ++s)
                {
                    decoded = DecodeColor(from.format, from.Block(s, x, y), sample);
                    sum = TexelColor{sum.r + sample.r, sum.g + sample.g, sum.b + sample.b, sum.a + sample.a};
                }
                float n = float(from.samples);
                if (!decoded || !EncodeColor(to.format, TexelColor{sum.r / n, sum.g / n, sum.b / n, sum.a / n}, target))
                    if (fromBytes == GetPixelFormatInfo(to.format).bytesPerBlock)
                        std::memcpy(target, from.Block(0, x, y), fromBytes);
            }
            else if (part == 1)
            {
                double depth;
                if (DecodeDepth(from.format, from.Block(0, x, y), depth))
                    EncodeDepth(to.format, depth, target);
            }
            else
            {
                uint32_t stencil;
                if (DecodeStencil(from.format, from.Block(0, x, y), stencil))
                    EncodeStencil(to.format, stencil, target);
            }
        }
}

void ExecuteRenderPass(RenderPassRecord& pass)
{
    // part: 0 colour, 1 depth, 2 stencil
    auto forEach = [&](auto&& action) {
        for (AttachmentRecord& color : pass.colorAttachments)
            if (color.texture)
                action(color, 0);
        if (pass.depthAttachment.texture)
            action(pass.depthAttachment, 1);
        if (pass.stencilAttachment.texture)
            action(pass.stencilAttachment, 2);
    };
    forEach([](AttachmentRecord& a, int part) {
        if (a.loadAction == MTLLoadAction::Clear)
            ClearAttachment(a, part);
    });
    // Draws are recorded, not rasterised.
    forEach([](AttachmentRecord& a, int part) {
        switch (a.storeAction)
        {
        case MTLStoreAction::Store: break;
        case MTLStoreAction::DontCare: DiscardAttachment(a); break;
        case MTLStoreAction::MultisampleResolve:
            ResolveAttachment(a, part);
            DiscardAttachment(a);
            break;
        case MTLStoreAction::StoreAndMultisampleResolve: ResolveAttachment(a, part); break;
        }
    });
}

// Copies rows of blocks between a texture level and memory with its own pitches.
void CopyTexelRows(Level& level, const MTLOrigin& origin, const MTLSize& size, uint8_t* memory, uint32_t bytesPerRow,
                   uint32_t bytesPerImage, bool toTexture)
{
    const PixelFormatInfo& info = GetPixelFormatInfo(level.format);
    uint32_t rowBytes = PixelFormatBytesPerRow(level.format, size.width);
    uint32_t rows = (size.height + info.blockHeight - 1) / info.blockHeight;
    uint64_t rowPitch = bytesPerRow ? bytesPerRow : rowBytes;
    uint64_t imagePitch = bytesPerImage ? bytesPerImage : rowPitch * rows;
    for (uint32_t z = 0; z < size.depth; ++z)
        for (uint32_t row = 0; row < rows; ++row)
        {
            uint8_t* texels = level.Block(origin.z + z, origin.x, origin.y + row * info.blockHeight);
            uint8_t* other = memory + z * imagePitch + row * rowPitch;
            if (toTexture)
                std::memcpy(texels, other, rowBytes);
            else
                std::memcpy(other, texels, rowBytes);
        }
}

void Execute(CopyTextureRecord& c)
{
    Level from = LevelOf(*c.source, c.sourceLevel, c.sourceSlice);
    Level to = LevelOf(*c.destination, c.destinationLevel, c.destinationSlice);
    const PixelFormatInfo& info = GetPixelFormatInfo(from.format);
    uint32_t rowBytes = PixelFormatBytesPerRow(from.format, c.sourceSize.width);
    uint32_t rows = (c.sourceSize.height + info.blockHeight - 1) / info.blockHeight;
    StorageLock lock(*from.storage, *to.storage);
    for (uint32_t sample = 0; sample < from.samples; ++sample)
        for (uint32_t z = 0; z < c.sourceSize.depth; ++z)
            for (uint32_t row = 0; row < rows; ++row)
            {
                uint32_t fromPlane = from.samples > 1 ? sample : c.sourceOrigin.z + z;
                uint32_t toPlane = to.samples > 1 ? sample : c.destinationOrigin.z + z;
                std::memmove(to.Block(toPlane, c.destinationOrigin.x, c.destinationOrigin.y + row * info.blockHeight),
                             from.Block(fromPlane, c.sourceOrigin.x, c.sourceOrigin.y + row * info.blockHeight),
                             rowBytes);
            }
}

void Execute(CopyBufferToTextureRecord& c)
{
    Level to = LevelOf(*c.destination, c.destinationLevel, c.destinationSlice);
    std::lock_guard<std::mutex> guard(to.storage->lock);
    CopyTexelRows(to, c.destinationOrigin, c.sourceSize, c.source->Bytes() + c.sourceOffset, c.sourceBytesPerRow,
                  c.sourceBytesPerImage, true);
}

void Execute(CopyTextureToBufferRecord& c)
{
    Level from = LevelOf(*c.source, c.sourceLevel, c.sourceSlice);
    std::lock_guard<std::mutex> guard(from.storage->lock);
    CopyTexelRows(from, c.sourceOrigin, c.sourceSize, c.destination->Bytes() + c.destinationOffset,
                  c.destinationBytesPerRow, c.destinationBytesPerImage, false);
}

void Execute(CopyBufferRecord& c)
{
    std::memmove(c.destination->Bytes() + c.destinationOffset, c.source->Bytes() + c.sourceOffset, c.size);
}

void Execute(FillBufferRecord& c)
{
    std::memset(c.buffer->Bytes() + c.offset, c.value, c.length);
}

// Each level is the box-filtered average of the one above it.
void Execute(GenerateMipmapsRecord& c)
{
    MTLTexture& texture = *c.texture;
    std::lock_guard<std::mutex> guard(texture.GetStorage()->lock);
    for (uint32_t slice = 0; slice < texture.GetSliceCount(); ++slice)
        for (uint32_t level = 1; level < texture.GetMipmapLevelCount(); ++level)
        {
            Level from = LevelOf(texture, level - 1, slice);
            Level to = LevelOf(texture, level, slice);
            for (uint32_t z = 0; z < to.depth; ++z)
                for (uint32_t y = 0; y < to.height; ++y)
                    for (uint32_t x = 0; x < to.width; ++x)
                    {
                        TexelColor sum{}, texel;
                        int count = 0;
                        for (uint32_t dz = 0; dz < (from.depth > 1 ? 2u : 1u); ++dz)
                            for (uint32_t dy = 0; dy < (from.height > 1 ? 2u : 1u); ++dy)
                                for (uint32_t dx = 0; dx < (from.width > 1 ? 2u : 1u); ++dx)
                                {
                                    uint32_t sx = std::min(2 * x + dx, from.width - 1);
                                    uint32_t sy = std::min(2 * y + dy, from.height - 1);
                                    uint32_t sz = std::min(2 * z + dz, from.depth - 1);
                                    if (!DecodeColor(from.format, from.Block(sz, sx, sy), texel))
                                        return;
                                    sum =
                                        TexelColor{sum.r + texel.r, sum.g + texel.g, sum.b + texel.b, sum.a + texel.a};
                                    ++count;
                                }
                        float n = float(count);
                        EncodeColor(to.format, TexelColor{sum.r / n, sum.g / n, sum.b / n, sum.a / n},
                                    to.Block(z, x, y));
                    }
        }
}

}  // namespace

uint64_t BufferSpan(MTLPixelFormat format, const MTLSize& size, uint32_t bytesPerRow, uint32_t bytesPerImage)
{
    const PixelFormatInfo& info = GetPixelFormatInfo(format);
    uint64_t rowBytes = PixelFormatBytesPerRow(format, size.width);
    uint64_t rows = (size.height + info.blockHeight - 1) / info.blockHeight;
    if (rows == 0 || size.depth == 0 || rowBytes == 0)
        return 0;
    uint64_t rowPitch = bytesPerRow ? bytesPerRow : rowBytes;
    uint64_t imagePitch = bytesPerImage ? bytesPerImage : rowPitch * rows;
    return (size.depth - 1) * imagePitch + (rows - 1) * rowPitch + rowBytes;
}

void ExecutePass(PassRecord& pass)
{
    if (auto* render = std::get_if<RenderPassRecord>(&pass))
        ExecuteRenderPass(*render);
    else if (auto* blit = std::get_if<BlitPassRecord>(&pass))
        for (BlitRecord& command : blit->commands)
            std::visit([](auto& c) { Execute(c); }, command);
    // Compute dispatches are recorded, not run.
}

}  // namespace metal
