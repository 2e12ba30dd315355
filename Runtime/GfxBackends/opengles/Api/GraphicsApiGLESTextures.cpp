// Texture, sampler and sparse-texture operations of GraphicsApiGLES. Every
// operation that must bind a texture binds it on the active unit through the
// API object's cache and puts the unit's previous texture back afterwards.
#include <algorithm>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxBackends/opengles/Api/GraphicsApiGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Image/TextureFormat.h"

namespace
{
// Written into the unit caches and into a deleted object's handle to mean that no real name is
// held. TextureBindingGuardGLES turns it back into 0 before it reaches glBindTexture.
constexpr std::uint32_t kUnboundUnit = 0xFFFFFFFFu;
constexpr GLenum kGLVirtualPageSizeX = 0x9195;   // GL_VIRTUAL_PAGE_SIZE_X_ARB
constexpr GLenum kGLVirtualPageSizeY = 0x9196;   // GL_VIRTUAL_PAGE_SIZE_Y_ARB
constexpr GLenum kGLTextureSparse = 0x91A6;      // GL_TEXTURE_SPARSE_ARB
constexpr GLenum kGLNumSparseLevels = 0x91AA;    // GL_NUM_SPARSE_LEVELS_ARB
constexpr GLenum kGLTextureLodBias = 0x8501;     // GL_TEXTURE_LOD_BIAS
constexpr GLenum kGLTextureSRGBDecode = 0x8A48;  // GL_TEXTURE_SRGB_DECODE_EXT
constexpr GLenum kGLMaxAnisotropy = 0x84FE;      // GL_TEXTURE_MAX_ANISOTROPY_EXT

// Counts the shifts needed to bring the value down to 1, so 16 gives 4 and 1 gives 0. Zero and
// negative values never enter the loop and also give 0.
int FloorLog2(int value)
{
    int result = 0;
    while (value > 1)
    {
        value >>= 1;
        ++result;
    }
    return result;
}
}  // namespace

// Only reserves a name. The texture gets its type from the first target it is bound to, so that
// first bind must use the right one.
std::uint32_t GraphicsApiGLES::GenTexture()
{
    GLuint name = 0;
    gl.glGenTextures(1, &name);
    return name;
}

// The mip count that CreateTextureStorage returns is dropped here; a caller that needs it can ask
// GetExistingMipCount with the same format, target and count.
std::uint32_t GraphicsApiGLES::CreateTexture(std::uint32_t target, FormatGLES format, int mipCount, int width,
                                             int height, int depth)
{
    const std::uint32_t texture = GenTexture();
    CreateTextureStorage(texture, target, format, mipCount, width, height, depth);
    return texture;
}

// Works from the count alone, taking the requested chain to run down to 1x1. If the smallest level
// kept is 4x4, chain is 3, so 11 requested levels (1024x1024) leave 9: levels 0 to 8, the last
// being 1024 >> 8 = 4 texels wide. With smallest at 1, chain is 1 and the count comes back
// unchanged.
int GraphicsApiGLES::GetExistingMipCount(FormatGLES format, std::uint32_t target, int mipCount) const
{
    if (mipCount < 2)
        return mipCount;
    const FormatDescGLES& desc = m_Translation->GetFormatDesc(format);
    int smallest = 1;
    // These format numbers take precedence over the 4x4 flag. For the second group the answer also
    // depends on the target: 11 requested levels leave 8 on GL_TEXTURE_2D, where the chain stops
    // at 8x8, and 7 on other targets, where it stops at 16x16.
    if (format == 50 || format == 51 || format == 54 || format == 55)
        smallest = 16;
    else if (format == 52 || format == 53 || format == 56 || format == 57)
        smallest = target == GL_TEXTURE_2D ? 8 : 16;
    else if (desc.flags & kFormatFlagMip4x4)
        smallest = 4;
    const int chain = FloorLog2(smallest) + 1;
    // A chain shorter than the part to be cut off still keeps its top level: 3 requested levels
    // with a smallest size of 16 (chain 5) would give -1, so the result is 1.
    return chain > mipCount ? 1 : mipCount - chain + 1;
}

int GraphicsApiGLES::CreateTextureStorage(std::uint32_t texture, std::uint32_t target, FormatGLES format, int mipCount,
                                          int width, int height, int depth)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int dimension = m_Translation->GetTextureDimension(target);
    const FormatDescGLES& desc = m_Translation->GetFormatDesc(format);
    const int existing = GetExistingMipCount(format, target, mipCount);
    // Where a maximum level can be set, immutable storage gets the full requested chain and
    // GL_TEXTURE_MAX_LEVEL below hides the unusable tail: 11 levels allocated, 9 existing, maximum
    // level 8. Elsewhere nothing could hide the tail, so only the existing levels are allocated.
    const int levels = caps.hasMipMaxLevel ? mipCount : existing;

    // The parameter and storage calls below act on whatever the active unit has bound, so the
    // guard must come first. Its destructor restores the previous texture on each of the early
    // returns too.
    TextureBindingGuardGLES guard(*this, texture, target);
    if (caps.hasTextureStorage && gl.glGetTexParameteriv != nullptr)
    {
        // Immutable storage can be specified only once; a second glTexStorage call is a GL error.
        // A texture that already has it keeps its storage and parameters, and only the count is
        // reported.
        GLint immutable = 0;
        gl.glGetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
        if (immutable == 1)
            return existing;
    }
    // GL's default minification filter expects mipmaps, which would leave a single-level texture
    // incomplete, so a filter that matches the level count is set from the start.
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipCount > 1 ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // OpenGL ES 2.0 has no GL_TEXTURE_BASE_LEVEL parameter and would raise an error.
    if (m_Level != kGLContextLevelES20)
        gl.glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    if (caps.hasMipMaxLevel)
        gl.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, existing - 1);

    // These dimensions take a depth: slices for dimension 3, layers for 5 and 6. A cube map (4)
    // goes through glTexStorage2D, which allocates its six faces in one call, whereas the mutable
    // path below must specify each face separately.
    const bool volume = dimension == 3 || dimension == 5 || dimension == 6;
    if (desc.flags & kFormatFlagImmutable)
    {
        if (volume)
            gl.glTexStorage3D(target, levels, desc.internalFormat, width, height, depth);
        else
            gl.glTexStorage2D(target, levels, desc.internalFormat, width, height);
        return existing;
    }
    if (dimension < 2 || dimension > 6)
        return existing;
    if (desc.IsCompressed())
    {
        if (dimension == 2)
            gl.glCompressedTexImage2D(target, 0, desc.internalFormat, width, height, 0, 0, nullptr);
        else if (dimension == 4)
            for (int face = 0; face < 6; ++face)
                gl.glCompressedTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, desc.internalFormat, width,
                                          height, 0, 0, nullptr);
        else
            gl.glCompressedTexImage3D(target, 0, desc.internalFormat, width, height, depth, 0, 0, nullptr);
    }
    else
    {
        // ES 2.0 requires the internal format of glTexImage2D to equal the external format; later
        // levels take the sized internal format. UploadTexture makes the same choice, and the two
        // must agree for a level to be specified alike in both.
        const GLint internal = GLint(m_Level == kGLContextLevelES20 ? desc.externalFormat : desc.internalFormat);
        if (dimension == 2)
            gl.glTexImage2D(target, 0, internal, width, height, 0, desc.externalFormat, desc.type, nullptr);
        else if (dimension == 4)
            for (int face = 0; face < 6; ++face)
                gl.glTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, internal, width, height, 0,
                                desc.externalFormat, desc.type, nullptr);
        else
            gl.glTexImage3D(target, 0, internal, width, height, depth, 0, desc.externalFormat, desc.type, nullptr);
    }
    // The mutable path has specified level 0 only. For uncompressed formats, generating mipmaps
    // defines the remaining levels, stopping at GL_TEXTURE_MAX_LEVEL where that was set above.
    if (mipCount > 1)
        gl.glGenerateMipmap(target);
    return existing;
}

// The tile size is written to the output arguments even on failure, but sparseLevels only on
// success. With 128x128 tiles a width of 256 passes, while 300 leaves a remainder of 44 and is
// refused before any texture state changes.
bool GraphicsApiGLES::CreateSparseTexture(std::uint32_t target, FormatGLES format, int mipCount, int width, int height,
                                          int& tileWidth, int& tileHeight, int& sparseLevels)
{
    const FormatDescGLES& desc = m_Translation->GetFormatDesc(format);
    // Zero stands for an unknown tile size. If the query is absent or yields nothing, the test
    // below rejects the texture before the remainder is taken, so there is no division by zero.
    GLint tileX = 0;
    GLint tileY = 0;
    if (gl.glGetInternalformativ != nullptr)
    {
        gl.glGetInternalformativ(target, desc.internalFormat, kGLVirtualPageSizeX, 1, &tileX);
        gl.glGetInternalformativ(target, desc.internalFormat, kGLVirtualPageSizeY, 1, &tileY);
    }
    tileWidth = tileX;
    tileHeight = tileY;
    if (tileX <= 0 || tileY <= 0 || width % tileX != 0 || height % tileY != 0)
    {
        ErrorStringFormat("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is "
                          "%ix%i; trying to create texture of size %ix%i",
                          tileX, tileY, width, height);
        return false;
    }
    // The sparse flag must be set before glTexStorage2D, because GL refuses to change it once the
    // storage is immutable.
    gl.glTexParameteri(target, kGLTextureSparse, GL_TRUE);
    gl.glTexStorage2D(target, mipCount, desc.internalFormat, width, height);
    GLint levels = 0;
    gl.glGetTexParameteriv(target, kGLNumSparseLevels, &levels);
    sparseLevels = levels;
    // Levels from this index on form the mip tail, too small to be paged separately and backed as
    // a unit, so one commit at the first tail level covers them. If GL reports 4 sparse levels for
    // a 1024x1024 texture with 11 mips, the commit is for level 4 at 64x64. The earlier levels
    // stay without memory until CommitTexturePages is called for them.
    if (levels < mipCount)
        CommitTexturePages(target, levels, 0, 0, 0, std::max(1, width >> levels), std::max(1, height >> levels), 1,
                           true);
    return true;
}

// Acts on the texture bound to target on the active unit and binds nothing itself. GL wants
// offsets that are multiples of the tile size, and extents that are too unless the region reaches
// the edge of the level. Without the entry point the call does nothing.
void GraphicsApiGLES::CommitTexturePages(std::uint32_t target, int level, int x, int y, int z, int width, int height,
                                         int depth, bool commit)
{
    if (gl.glTexPageCommitment != nullptr)
        gl.glTexPageCommitment(target, level, x, y, z, width, height, depth, commit ? GL_TRUE : GL_FALSE);
}

// Attaches the buffer instead of copying it: shaders read its current contents through the
// texture, so later buffer updates show without another call here.
void GraphicsApiGLES::SetTextureBuffer(std::uint32_t texture, FormatGLES format, std::uint32_t buffer)
{
    TextureBindingGuardGLES guard(*this, texture, GL_TEXTURE_BUFFER);
    if (gl.glTexBuffer != nullptr)
        gl.glTexBuffer(GL_TEXTURE_BUFFER, m_Translation->GetFormatDesc(format).internalFormat, buffer);
}

// Replaces a whole level, or whole layers of it. Layered targets and immutable formats use the
// sub-image calls and so need storage made beforehand by CreateTextureStorage; mutable 2-D, cube
// and 3-D levels are specified afresh by the upload itself.
void GraphicsApiGLES::UploadTexture(std::uint32_t texture, std::uint32_t target, int layerOrFace, FormatGLES format,
                                    int level, int width, int height, int depth, std::size_t imageSize,
                                    const void* data)
{
    const FormatDescGLES& desc = m_Translation->GetFormatDesc(format);
    const int dimension = m_Translation->GetTextureDimension(target);
    // The six face targets have consecutive values, so face 3 selects
    // GL_TEXTURE_CUBE_MAP_NEGATIVE_Y. Only the image calls take a face; binding still needs the
    // cube target itself.
    const GLenum faceTarget = dimension == 4 ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + layerOrFace) : GLenum(target);
    const bool immutable = (desc.flags & kFormatFlagImmutable) != 0;
    const bool compressed = desc.IsCompressed();
    const GLsizei size = GLsizei(imageSize);
    TextureBindingGuardGLES guard(*this, texture, target);
    // The layer travels as the z offset and depth is the number of layers written from there, so
    // layer 2 with depth 1 touches that layer alone.
    if (dimension == 5 || dimension == 6)
    {
        if (compressed)
            gl.glCompressedTexSubImage3D(target, level, 0, 0, layerOrFace, width, height, depth, desc.internalFormat,
                                         size, data);
        else
            gl.glTexSubImage3D(target, level, 0, 0, layerOrFace, width, height, depth, desc.externalFormat, desc.type,
                               data);
        return;
    }
    if (dimension == 3)
    {
        if (compressed)
            return;  // compressed formats are never used for 3-D textures
        // glTexImage3D is an error on immutable storage, so such a texture can only have its
        // contents replaced.
        if (immutable)
            gl.glTexSubImage3D(target, level, 0, 0, 0, width, height, depth, desc.externalFormat, desc.type, data);
        else
            gl.glTexImage3D(target, level,
                            GLint(m_Level == kGLContextLevelES20 ? desc.externalFormat : desc.internalFormat), width,
                            height, depth, 0, desc.externalFormat, desc.type, data);
        return;
    }
    if (immutable)
    {
        if (compressed)
            gl.glCompressedTexSubImage2D(faceTarget, level, 0, 0, width, height, desc.internalFormat, size, data);
        else
            gl.glTexSubImage2D(faceTarget, level, 0, 0, width, height, desc.externalFormat, desc.type, data);
    }
    else if (compressed)
        gl.glCompressedTexImage2D(faceTarget, level, desc.internalFormat, width, height, 0, size, data);
    else
        gl.glTexImage2D(faceTarget, level,
                        GLint(m_Level == kGLContextLevelES20 ? desc.externalFormat : desc.internalFormat), width,
                        height, 0, desc.externalFormat, desc.type, data);
}

// Only overwrites texels: the level must already be defined and the region must lie inside it. z
// and depth matter for uncompressed 3-D textures alone. For compressed formats GL expects x and y
// to fall on block boundaries.
void GraphicsApiGLES::UploadTextureSubRegion(std::uint32_t texture, std::uint32_t target, FormatGLES format, int level,
                                             int x, int y, int z, int width, int height, int depth,
                                             std::size_t imageSize, const void* data)
{
    const FormatDescGLES& desc = m_Translation->GetFormatDesc(format);
    TextureBindingGuardGLES guard(*this, texture, target);
    if (desc.IsCompressed())
        gl.glCompressedTexSubImage2D(target, level, x, y, width, height, desc.internalFormat, GLsizei(imageSize), data);
    else if (m_Translation->GetTextureDimension(target) == 3)
        gl.glTexSubImage3D(target, level, x, y, z, width, height, depth, desc.externalFormat, desc.type, data);
    else
        gl.glTexSubImage2D(target, level, x, y, width, height, desc.externalFormat, desc.type, data);
}

// glCopyImageSubData takes texture names, so nothing is bound and no guard is needed. Without the
// capability the function returns silently and the destination keeps its old contents.
void GraphicsApiGLES::CopyTextureImage(std::uint32_t source, std::uint32_t sourceTarget, int sourceLayer, int sourceMip,
                                       int sourceX, int sourceY, int sourceZ, std::uint32_t destination,
                                       std::uint32_t destinationTarget, int destinationLayer, int destinationMip,
                                       int destinationX, int destinationY, int destinationZ, int layerCount,
                                       int mipCount, int width, int height, int depth)
{
    if (!GetGraphicsCaps().gles.hasCopyImage || gl.glCopyImageSubData == nullptr)
        return;
    const bool source3D = sourceTarget == GL_TEXTURE_3D;
    const bool destination3D = destinationTarget == GL_TEXTURE_3D;
    for (int layer = 0; layer < layerCount; ++layer)
        for (int mip = 0; mip < mipCount; ++mip)
        {
            // GL uses one z coordinate for both meanings: a depth slice in a 3-D texture, a layer
            // or cube face elsewhere. Starting from layer 2 with a layerCount of 3, the passes
            // copy z 2, 3 and 4.
            const int sz = (source3D ? sourceZ : sourceLayer) + layer;
            const int dz = (destination3D ? destinationZ : destinationLayer) + layer;
            // A 3-D texture loses depth with each mip while an array keeps its layer count. A
            // depth of 16 becomes 2 at the third mip step, and at the fifth the shift gives 0,
            // which is raised to 1.
            const int d = destination3D ? std::max(1, depth >> mip) : depth;
            gl.glCopyImageSubData(source, sourceTarget, sourceMip + mip, sourceX, sourceY, sz, destination,
                                  destinationTarget, destinationMip + mip, destinationX, destinationY, dz,
                                  std::max(1, width >> mip), std::max(1, height >> mip), d);
        }
}

// The lower levels are computed from the base level as it stands now, so upload that first and
// call this again after changing it.
void GraphicsApiGLES::GenerateMipmap(std::uint32_t texture, std::uint32_t target)
{
    TextureBindingGuardGLES guard(*this, texture, target);
    gl.glGenerateMipmap(target);
}

// Works on the texture the caller has bound to the active unit; there is no guard here. The
// settings belong to the texture object and stay with it after it is unbound.
void GraphicsApiGLES::SetTextureSamplerState(std::uint32_t target, int filter, int wrap, int anisotropy, bool hasMips,
                                             int shadowMode, float mipBias, int sRGBDecode)
{
    using namespace gles_tables;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Both values index the tables below, so an out-of-range request takes the nearest entry:
    // filter 7 becomes 2, trilinear.
    filter = std::clamp(filter, 0, 2);
    wrap = std::clamp(wrap, 0, 1);
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_S, GLint(kWrapMode[wrap]));
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, GLint(kWrapMode[wrap]));
    if (caps.has3DTextures)
        gl.glTexParameteri(target, GL_TEXTURE_WRAP_R, GLint(kWrapMode[wrap]));
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GLint(kMagFilter[filter]));
    // A mipmapping filter on a texture without a full set of levels makes it incomplete, and it
    // would not sample its image, hence the separate table for textures without mips.
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER,
                       GLint(hasMips ? kMinFilterMips[filter] : kMinFilterNoMips[filter]));
    // GL rejects an anisotropy below 1, so 0 or less leaves the texture's present value alone.
    // Larger requests are cut to the device limit: 16 on a device that allows 8 sets 8.
    if (anisotropy > 0 && caps.hasAnisoFilter)
        gl.glTexParameterf(target, kGLMaxAnisotropy, std::min(float(anisotropy), caps.maxAnisoLevel));
    if (caps.hasMipLevelBias && m_Level >= kGLContextLevelGL32)
        gl.glTexParameterf(target, kGLTextureLodBias, mipBias);
    if (caps.hasNativeShadowMap)
    {
        // In compare mode a lookup returns the result of testing the reference depth against the
        // stored one, passing when the reference is less or equal. Mode 1 must switch this off
        // explicitly, since the texture would otherwise keep an earlier compare setting.
        if (shadowMode == 0)
        {
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
        else if (shadowMode == 1)
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    }
    if (caps.gles.hasSRGBDecode)
        gl.glTexParameteri(target, kGLTextureSRGBDecode, GLint(kSRGBDecode[sRGBDecode & 1]));
}

// Each entry of the row names the source for one output channel, in the order red, green, blue,
// alpha. A row number outside 0 to 8 is clamped, so 12 uses row 8. The texture must already be
// bound on the active unit.
void GraphicsApiGLES::SetTextureSwizzle(std::uint32_t target, int swizzleRow)
{
    const std::uint32_t* row = gles_tables::kSwizzle[std::clamp(swizzleRow, 0, 8)];
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_R, GLint(row[0]));
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_G, GLint(row[1]));
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_B, GLint(row[2]));
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_A, GLint(row[3]));
}

// While bound to a unit, a sampler object overrides the parameters of the texture there, including
// its filters. No compare mode is set, so it stays at GL's default of no comparison, even for a
// texture set up for shadow compares.
std::uint32_t GraphicsApiGLES::CreateSampler(int filter, int wrap, int anisotropy)
{
    using namespace gles_tables;
    const GraphicsCaps& caps = GetGraphicsCaps();
    filter = std::clamp(filter, 0, 2);
    wrap = std::clamp(wrap, 0, 1);
    GLuint sampler = 0;
    gl.glGenSamplers(1, &sampler);
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(kWrapMode[wrap]));
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(kWrapMode[wrap]));
    if (caps.has3DTextures)
        gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GLint(kWrapMode[wrap]));
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GLint(kMagFilter[filter]));
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLint(kMinFilterNoMips[filter]));
    if (caps.hasAnisoFilter && anisotropy > 0)
        gl.glSamplerParameteri(sampler, kGLMaxAnisotropy, GLint(std::min(float(anisotropy), caps.maxAnisoLevel)));
    return sampler;
}

void GraphicsApiGLES::DeleteSampler(std::uint32_t& sampler)
{
    if (sampler == 0 || sampler == kUnboundUnit)
        return;
    // Deleting a sampler makes GL unbind it, and the name may be handed out again. A cache entry
    // still holding the old name would make a bind of the new sampler look redundant.
    for (std::uint32_t& bound : m_UnitSampler)
        if (bound == sampler)
            bound = kUnboundUnit;
    GLuint name = sampler;
    gl.glDeleteSamplers(1, &name);
    sampler = kUnboundUnit;
}

void GraphicsApiGLES::DeleteTexture(std::uint32_t& texture)
{
    if (texture == 0 || texture == kUnboundUnit)
        return;
    // Unbinding works unit by unit and can move the active unit, so the current one is noted here
    // and reactivated after the loops.
    const int remembered = m_ActiveUnit;
    const int units = std::min(GetGraphicsCaps().maxTextureImageUnits, kMaxTextureUnitsGLES);
    // Each unit has a separate binding point per target, so 0 must be bound to the target under
    // which the texture was recorded.
    for (int unit = 0; unit < units; ++unit)
        if (m_UnitTexture[unit] == texture)
            BindTexture(unit, 0, m_UnitTarget[unit]);
    // Units beyond the reported count never hold it, but a stale cache entry
    // must not survive the name either.
    for (int unit = units; unit < kMaxTextureUnitsGLES; ++unit)
        if (m_UnitTexture[unit] == texture)
            m_UnitTexture[unit] = kUnboundUnit;
    if (remembered >= 0 && remembered < kMaxTextureUnitsGLES)
        ActivateTextureUnit(remembered);
    GLuint name = texture;
    gl.glDeleteTextures(1, &name);
    // The caller's handle is overwritten, so deleting through it a second time returns at the
    // check above.
    texture = kUnboundUnit;
}
