/*
 * Draws a texture over a pixel rectangle by building a small grid of positions and texture
 * coordinates and drawing it with a material. DrawGUITexture leads: it computes the grid, fills
 * one chunk of the device's dynamic buffer, writes the texture into the material, then draws that
 * chunk for each selected pass. Whether there are borders decides between 4 and 16 vertices, and
 * the chunk size, the vertex fill and the index fill must all follow that same choice. The two
 * shorter draw functions forward to it with fixed arguments.
 */
#include "Runtime/RenderLoops/GUI/GUITexture.h"

#include <cmath>

#include "Runtime/CoreServices/Containers/VertexData.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/MeshRendering/Drawing/ImmediateDrawing.h"
#include "Runtime/MeshRendering/Mesh/VertexFormat.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// Position, colour and the first texture coordinate, resolved by the mesh
// code's vertex-format manager while the engine starts.
StaticVertexFormat s_GUITextureVertexFormat((1u << kShaderChannelVertex) | (1u << kShaderChannelColor) |
                                            (1u << kShaderChannelTexCoord0));
const FastPropertyName kMainTex("_MainTex");

// Textures with this usage value are drawn with their coordinates as they are.
constexpr int kUnscaledTextureUsage = 6;
constexpr int kQuadVertexCount = 4;
constexpr int kQuadIndexCount = 6;
constexpr int kGridVertexCount = 16;
constexpr int kGridIndexCount = 54;
constexpr int kTextureDimension2D = 2;

// Halves go up: 2.5 gives 3 and -2.5 gives -2.
float SnapToPixel(float value)
{
    return std::floor(value + 0.5f);
}

// The scale of one axis that maps 0..1 onto the data inside padded storage.
float DataScale(int storage, int data, int shift)
{
    // Both sizes are shifted as whole numbers before dividing: storage 256, data 201 and shift 1
    // give 100 / 128 = 0.78125. Storage that shifts down to 0 cannot be a divisor, hence the
    // fallback of 1.
    const int storageAtLimit = storage >> shift;
    if (storageAtLimit < 1)
        return 1.0f;
    return float(data >> shift) / float(storageAtLimit);
}
}  // namespace

GUITextureGrid ComputeGUITextureGrid(const Rectf& screen, const Texture& texture, const Rectf& source,
                                     const int32_t borders[4], float borderScale)
{
    float tx = 1.0f, ty = 1.0f;
    texture.GetTexelSize(tx, ty);
    // Texel size times data size is 1 unless the storage is padded.
    const float sx = tx * float(texture.GetDataWidth());
    const float sy = ty * float(texture.GetDataHeight());
    // Both edges are snapped, not the width, so rectangles that share an edge meet without a gap:
    // x 10.4 and width 5.3 give 10 and 16.
    const float x0 = SnapToPixel(screen.x), x1 = SnapToPixel(screen.x + screen.width);
    const float y0 = SnapToPixel(screen.y), y1 = SnapToPixel(screen.y + screen.height);
    const float uL = sx * source.x, uR = sx * (source.x + source.width);
    const float vL = sy * source.y, vH = sy * (source.y + source.height);
    const float left = float(borders[0]), right = float(borders[1]);
    const float top = float(borders[2]), bottom = float(borders[3]);

    // An unpadded texture 64 wide, drawn whole at x 10 and width 100 with borders 12 left and 8
    // right and scale 1, gives x 10, 22, 102, 110 and u 0, 0.1875, 0.875, 1. A border scale of 2
    // makes the borders cover 24 and 16 texels but leaves their pixel widths as they are.
    GUITextureGrid grid;
    grid.x[0] = x0;
    grid.x[1] = x0 + left;
    grid.x[2] = x1 - right;
    grid.x[3] = x1;
    grid.u[0] = uL;
    grid.u[1] = uL + left * tx * borderScale;
    grid.u[2] = uR - right * tx * borderScale;
    grid.u[3] = uR;
    // Rows run from the larger y to the smaller while v rises, so row 1 takes the bottom border
    // and row 2 the top one.
    grid.y[0] = y1;
    grid.y[1] = y1 - bottom;
    grid.y[2] = y0 + top;
    grid.y[3] = y0;
    grid.v[0] = vL;
    grid.v[1] = vL + bottom * ty * borderScale;
    grid.v[2] = vH - top * ty * borderScale;
    grid.v[3] = vH;
    return grid;
}

int FillGUITextureVertices(const GUITextureGrid& grid, bool bordered, ColorRGBA32 color, GUITextureVertex* vertices)
{
    if (!bordered)
    {
        // The outer corners only: (x0, y1), (x1, y1), (x0, y0), (x1, y0).
        int n = 0;
        for (int row : {0, 3})
            for (int column : {0, 3})
                vertices[n++] = {grid.x[column], grid.y[row], 0.0f, color, grid.u[column], grid.v[row]};
        return kQuadVertexCount;
    }
    // FillGUITextureIndices relies on this numbering, 4 * row + column.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            vertices[4 * row + column] = {grid.x[column], grid.y[row], 0.0f, color, grid.u[column], grid.v[row]};
    return kGridVertexCount;
}

int FillGUITextureIndices(bool bordered, std::uint16_t* indices)
{
    if (!bordered)
    {
        const std::uint16_t quad[kQuadIndexCount] = {0, 2, 1, 1, 2, 3};
        for (int i = 0; i < kQuadIndexCount; ++i)
            indices[i] = quad[i];
        return kQuadIndexCount;
    }
    int n = 0;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            // The cell's first corner is b, and b + 4 lies in the next row. Row 1, column 2 gives
            // b = 6 and the indices 6, 10, 7, 7, 10, 11; nine cells make 54.
            const auto b = std::uint16_t(4 * row + column);
            for (std::uint16_t index : {b, std::uint16_t(b + 4), std::uint16_t(b + 1), std::uint16_t(b + 1),
                                        std::uint16_t(b + 4), std::uint16_t(b + 5)})
                indices[n++] = index;
        }
    return kGridIndexCount;
}

void SetGUITextureProperties(Material& material, Texture* texture)
{
    // The texture is set even when the check below ends the call.
    material.SetTexture(kMainTex.index, texture);
    if (texture == nullptr || !material.HasProperty(kMainTex.index))
        return;
    const int dataWidth = texture->GetDataWidth();
    const int dataHeight = texture->GetDataHeight();
    // If any of these conditions holds, the full range is used. It is written out because the
    // material may still carry the scale of an earlier texture.
    if ((IsPowerOfTwoSize(dataWidth) && IsPowerOfTwoSize(dataHeight)) ||
        texture->GetDimension() != kTextureDimension2D || texture->IsNPOTAllowed() ||
        texture->GetLightmapFormat() == kUnscaledTextureUsage)
    {
        material.SetTextureScaleAndOffset(kMainTex.index, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
        return;
    }
    // Padded storage: the upload skips the same top levels on both sizes.
    const int shift = texture->CountMipmaps() > 1 ? GetMasterTextureLimit() : 0;
    const Vector2f scale(DataScale(texture->GetGPUWidth(), dataWidth, shift),
                         DataScale(texture->GetGPUHeight(), dataHeight, shift));
    material.SetTextureScaleAndOffset(kMainTex.index, scale, Vector2f(0.0f, 0.0f));
}

void DrawGUITexture(const Rectf& screen, Texture* texture, const Rectf& source, int32_t leftBorder, int32_t rightBorder,
                    int32_t topBorder, int32_t bottomBorder, ColorRGBA32 color, float borderScale, Material* material,
                    int pass)
{
    Material* defaultMaterial = GetGUITextureMaterial();
    if (texture == nullptr)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    const int32_t borders[4] = {leftBorder, rightBorder, topBorder, bottomBorder};
    // One non-zero border is enough to select the full grid; sides whose border is 0 then give
    // cells of no area.
    const bool bordered = leftBorder != 0 || rightBorder != 0 || topBorder != 0 || bottomBorder != 0;
    const GUITextureGrid grid = ComputeGUITextureGrid(screen, *texture, source, borders, borderScale);

    GfxDevice& device = GetGfxDevice();
    DynamicVBO& buffer = device.GetDynamicVBO();
    const int vertexCount = bordered ? kGridVertexCount : kQuadVertexCount;
    const int indexCount = bordered ? kGridIndexCount : kQuadIndexCount;
    DynamicVBOChunk chunk;
    if (!buffer.GetChunk(sizeof(GUITextureVertex), vertexCount, indexCount, kPrimitiveTriangles, &chunk))
        return;
    FillGUITextureVertices(grid, bordered, color, static_cast<GUITextureVertex*>(chunk.vertexData));
    FillGUITextureIndices(bordered, static_cast<std::uint16_t*>(chunk.indexData));
    // The geometry is written once and released before drawing; the passes below all draw this
    // same chunk.
    buffer.ReleaseChunk(chunk, vertexCount, indexCount);

    if (material == nullptr)
        material = defaultMaterial;
    if (material == nullptr)
        return;
    material->UnshareMaterialData();
    SetGUITextureProperties(*material, texture);

    const int passCount = material->GetPassCount();
    // The check follows the property writes, so a rejected pass has still changed the material. A
    // negative pass gets through and selects every pass.
    if (pass >= passCount)
    {
        ErrorStringFormat("Invalid pass number (%d) for Graphics.DrawTexture. Material=%s, npasses=%d", pass,
                          material->GetName(), passCount);
        return;
    }
    // Until the format is resolved at engine start, the draw ends here.
    auto* format = static_cast<VertexFormat*>(s_GUITextureVertexFormat.GetResolved());
    if (format == nullptr)
        return;
    Shader* shader = material->GetShader();
    const int subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    for (int i = 0; i < passCount; ++i)
    {
        if (pass >= 0 && pass != i)
            continue;
        // A result of -1 skips this pass and the loop goes on; any other value is the channel mask
        // that picks the vertex declaration.
        const int channels = material->SetPass(i, GetShaderPassState(), subShader);
        if (channels == -1)
            continue;
        buffer.DrawChunk(chunk, std::uint32_t(channels), format->GetChannelMask(),
                         format->GetVertexDeclaration(std::uint32_t(channels)), nullptr, 0);
    }
}

void DrawGUITextureSimple(const Rectf& screen, Texture* texture, ColorRGBA32 color, Material* material, int pass)
{
    DrawGUITexture(screen, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), 0, 0, 0, 0, color, 1.0f, material, pass);
}

void DrawGUITextureScaled(const Rectf& screen, Texture* texture, const Rectf& source, int32_t leftBorder,
                          int32_t rightBorder, int32_t topBorder, int32_t bottomBorder, ColorRGBA32 color,
                          Material* material, int pass)
{
    DrawGUITexture(screen, texture, source, leftBorder, rightBorder, topBorder, bottomBorder, color, 1.0f, material,
                   pass);
}
