#pragma once
// TextureBlitterGLES: copies a texture, or a rectangle of it, into the bound
// render target by drawing one viewport-covering triangle with a small GLSL
// program, for the copies a framebuffer blit cannot make (format changes,
// scaling, sRGB conversion).
//
// Contract:
// - Init builds the program for the context level once; the arguments of the
//   first call decide it (keep the source alpha or write 1; convert linear
//   to sRGB). A program that fails to compile draws nothing.
// - Blit and BlitRect draw through the device's state (program, texture unit
//   0, vertex attribute 0, the blitter's own blend/depth/stencil/raster
//   objects); the caller's viewport and scissor are left as they were.
// - Render thread only; Release before the GL context goes.

#include <cstdint>
#include <string>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDeviceGLES;
struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceStencilState;
struct DeviceRasterState;

class TextureBlitterGLES
{
public:
    TextureBlitterGLES() = default;
    ~TextureBlitterGLES() = default;
    TextureBlitterGLES(const TextureBlitterGLES&) = delete;
    TextureBlitterGLES& operator=(const TextureBlitterGLES&) = delete;

    bool Init(GfxDeviceGLES& device, bool keepAlpha, bool toSRGB);
    void Release();
    void Blit(GfxDeviceGLES& device, TextureID texture);
    void BlitRect(GfxDeviceGLES& device, int textureWidth, int textureHeight, TextureID texture, int sourceX,
                  int sourceY, int sourceWidth, int sourceHeight, int destinationX, int destinationY,
                  int destinationWidth, int destinationHeight);

    // The program texts for a context level (exposed for tests).
    static std::string MakeVertexText(int level);
    static std::string MakeFragmentText(int level, bool keepAlpha, bool toSRGB);

    // Draws into the current viewport with explicit texture-coordinate
    // offset and scale.
    void DrawWithParameters(GfxDeviceGLES& device, TextureID texture, const float uvOffsetAndScale[4]);

    std::uint32_t GetProgram() const { return m_Program; }

private:
    std::uint32_t m_Program = 0;
    std::uint32_t m_VertexBuffer = 0;
    std::uint32_t m_IndexBuffer = 0;
    std::int32_t m_TextureLocation = -1;
    std::int32_t m_UVLocation = -1;
    const DeviceDepthState* m_Depth = nullptr;
    const DeviceStencilState* m_Stencil = nullptr;
    const DeviceBlendState* m_Blend = nullptr;
    const DeviceRasterState* m_Raster = nullptr;
};
