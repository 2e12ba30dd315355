/*
 * Copies a texture, whole or in part, into the current render target by drawing a single triangle
 * with a small shader program. Init builds the program, buffers and fixed state objects for the
 * device's context level and has to succeed before the first blit; Release drops them. Both blits
 * reduce their input to one UV offset and scale and share the same draw routine. That routine
 * leaves its program, texture and render states set on the device, and only the rectangle version
 * puts viewport and scissor back.
 */
#include "Runtime/GfxBackends/opengles/Textures/TextureBlitterGLES.h"

#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxBackends/opengles/Textures/TexturesGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// One triangle over the whole viewport: (x, y, u, v); u and v run 0-1 across it.
const float kTriangle[12] = {-1.0f, 3.0f, 0.0f, 2.0f, -1.0f, -1.0f, 0.0f, 0.0f, 3.0f, -1.0f, 2.0f, 0.0f};
const std::uint16_t kTriangleIndices[3] = {0, 1, 2};

// GLSL accepts a version directive only ahead of all other code, so both text builders put this
// result first and the macros after it.
const char* VersionLine(int level)
{
    if (level >= kGLContextLevelES30 && level <= kGLContextLevelES31AEP)
        return "#version 300 es";
    if (level >= kGLContextLevelGL32)
        return "#version 150";
    // Other levels get no directive; an ES compiler then assumes GLSL ES 1.00, which has the
    // attribute and varying keywords that Defines uses for ES 2.0.
    return "";
}

// Maps the keywords that differ between GLSL versions to common macros, so one shader body serves
// each level. DECLARE_FRAG_COLOR is left undefined for ES 2.0, where gl_FragColor is built in; the
// fragment text tests for it with #ifdef.
const char* Defines(int level)
{
    if (level == kGLContextLevelES20)
        return "#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n#define VARYING_OUT varying\n#define "
               "FRAG_COLOR gl_FragColor\n#define SAMPLE_TEXTURE_2D texture2D\n";
    return "#define ATTRIBUTE_IN in\n#define VARYING_IN in\n#define VARYING_OUT out\n#define DECLARE_FRAG_COLOR out "
           "vec4 fragColor\n#define FRAG_COLOR fragColor\n#define SAMPLE_TEXTURE_2D texture\n";
}
}  // namespace

// The vertex carries its position in xy and its UV in zw. The UV is scaled first and then offset,
// so an offset of 0.25 with a scale of 0.5 samples 0.25 to 0.75 across the viewport.
std::string TextureBlitterGLES::MakeVertexText(int level)
{
    return std::string(VersionLine(level)) + "\n" + Defines(level) +
           "\nprecision highp float;\nATTRIBUTE_IN vec4 vertex;\nuniform vec4 uvOffsetAndScale;\nVARYING_OUT vec2 "
           "texCoord;\nvoid main()\n{\n    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n    texCoord = vertex.zw * "
           "uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n}\n";
}

std::string TextureBlitterGLES::MakeFragmentText(int level, bool keepAlpha, bool toSRGB)
{
    // step picks the curve per channel: 0.002 lies below the threshold and becomes 0.002 * 12.92 =
    // 0.026, while 0.5 takes the power branch and becomes about 0.735.
    const char* colorFunction = toSRGB ? "vec3 LinearToSRGB(vec3 c)\n{\n    return mix(c * 12.92, pow(c, "
                                         "vec3(0.41666)) * 1.055 - vec3(0.055), step(vec3(0.003130), c));\n}\n"
                                       : "";
    // Only rgb goes through the sRGB curve; alpha is either passed on unchanged or forced to 1.
    const char* output = toSRGB ? (keepAlpha ? "vec4(LinearToSRGB(c.rgb), c.a)" : "vec4(LinearToSRGB(c.rgb), 1.0)")
                                : (keepAlpha ? "c" : "vec4(c.rgb, 1.0)");
    return std::string(VersionLine(level)) + "\n" + Defines(level) +
           "\nprecision mediump float;\nVARYING_IN vec2 texCoord;\n#ifdef DECLARE_FRAG_COLOR\n    "
           "DECLARE_FRAG_COLOR;\n#endif\nuniform sampler2D tex;\n" +
           colorFunction +
           "void main()\n{\n    vec4 c = SAMPLE_TEXTURE_2D(tex, texCoord);\n    FRAG_COLOR = " + output + ";\n}\n";
}

// Does nothing once a program exists, so keepAlpha and toSRGB count only in the call that builds
// it; changing them takes a Release first. After a failure the program is still 0 and the next
// call tries again.
bool TextureBlitterGLES::Init(GfxDeviceGLES& device, bool keepAlpha, bool toSRGB)
{
    if (m_Program != 0)
        return true;
    GraphicsApiGLES& api = device.GetApi();
    const int level = device.GetContextLevel();
    const std::string vertexText = MakeVertexText(level);
    const std::string fragmentText = MakeFragmentText(level, keepAlpha, toSRGB);
    std::uint32_t vertex = api.CreateShader(0, vertexText.c_str());
    std::uint32_t fragment = api.CreateShader(4, fragmentText.c_str());
    m_Program = api.CreateProgram(vertex, 0, 0, 0, fragment);
    // An attribute binding takes effect only at link time, so this has to precede LinkProgram.
    // Slot 0 is the one DrawWithParameters feeds.
    api.gl.glBindAttribLocation(m_Program, 0, "vertex");
    api.LinkProgram(m_Program);
    api.DeleteShader(vertex);
    api.DeleteShader(fragment);
    m_TextureLocation = api.gl.glGetUniformLocation(m_Program, "tex");
    m_UVLocation = api.gl.glGetUniformLocation(m_Program, "uvOffsetAndScale");
    if (m_Program != 0)
    {
        m_VertexBuffer = api.CreateBuffer(kBindingArray, sizeof(kTriangle), kTriangle, GL_STATIC_DRAW);
        m_IndexBuffer =
            api.CreateBuffer(kBindingElementArray, sizeof(kTriangleIndices), kTriangleIndices, GL_STATIC_DRAW);
    }

    GfxDepthState depth;
    depth.depthWrite = 0;
    depth.depthFunc = 8;  // always: no depth test
    m_Depth = device.CreateDepthState(depth);
    GfxStencilState stencil;
    m_Stencil = device.CreateStencilState(stencil);
    GfxBlendState blend;
    m_Blend = device.CreateBlendState(blend);
    GfxRasterState raster;
    raster.cullMode = 0;
    m_Raster = device.CreateRasterState(raster);
    return m_Program != 0;
}

// Goes through the global API object because no device is passed in. When that object is already
// gone, the GL names are just forgotten. Zeroing the program also lets Init build everything
// again.
void TextureBlitterGLES::Release()
{
    if (g_GraphicsApiGLES != nullptr)
    {
        g_GraphicsApiGLES->DeleteProgram(m_Program);
        g_GraphicsApiGLES->DeleteBuffer(m_VertexBuffer);
        g_GraphicsApiGLES->DeleteBuffer(m_IndexBuffer);
    }
    m_Program = m_VertexBuffer = m_IndexBuffer = 0;
    m_TextureLocation = m_UVLocation = -1;
    m_Depth = nullptr;
    m_Stencil = nullptr;
    m_Blend = nullptr;
    m_Raster = nullptr;
}

// Draws with whatever viewport, scissor and target the device has at the time. The program is
// selected first because glUniform calls write to the program in use.
void TextureBlitterGLES::DrawWithParameters(GfxDeviceGLES& device, TextureID texture, const float uvOffsetAndScale[4])
{
    GraphicsApiGLES& api = device.GetApi();
    device.SetProgramState(m_Program, false, 0, 0);
    api.SetVertexAttribute(0, m_VertexBuffer, 0, 4, 0, 0, 0);
    api.BindElementArrayBuffer(m_IndexBuffer);
    // The texture may be unknown (a surface without storage): unit 0 then
    // holds no texture and the copy draws black instead of reading freed
    // memory.
    const TextureRecordGLES* record = FindTextureRecordGLES(texture);
    device.BindTextureUnit(record != nullptr ? record->name : 0, record != nullptr ? record->target : GL_TEXTURE_2D, 0,
                           4);
    // The sampler reads unit 0, where the texture was bound just above.
    api.gl.glUniform1i(m_TextureLocation, 0);
    api.gl.glUniform4fv(m_UVLocation, 1, uvOffsetAndScale);
    device.SetBlendState(m_Blend);
    device.SetDepthState(m_Depth);
    device.SetStencilState(m_Stencil, 0);
    device.SetRasterState(m_Raster);
    api.DrawElements(kPrimitiveTriangles, 0, 3, 0, 1);
    api.BindElementArrayBuffer(0);
}

void TextureBlitterGLES::Blit(GfxDeviceGLES& device, TextureID texture)
{
    const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    DrawWithParameters(device, texture, whole);
}

// The destination is set through the viewport: clipping cuts the oversized triangle to it, so the
// source rectangle fills exactly that area.
void TextureBlitterGLES::BlitRect(GfxDeviceGLES& device, int textureWidth, int textureHeight, TextureID texture,
                                  int sourceX, int sourceY, int sourceWidth, int sourceHeight, int destinationX,
                                  int destinationY, int destinationWidth, int destinationHeight)
{
    // Keeps the divisions below from dividing by zero; nothing is drawn and no state is touched.
    if (textureWidth <= 0 || textureHeight <= 0)
        return;
    const float inverseWidth = 1.0f / float(textureWidth);
    const float inverseHeight = 1.0f / float(textureHeight);
    // Texels become UV units: in a 200 x 100 texture, a source at (50, 25) of size 100 x 50 gives
    // offset (0.25, 0.25) and scale (0.5, 0.5).
    const float params[4] = {inverseWidth * float(sourceX), inverseHeight * float(sourceY),
                             inverseWidth * float(sourceWidth), inverseHeight * float(sourceHeight)};
    // Saved before anything changes, since an active scissor could cut into the destination and
    // has to be off during the draw.
    const bool scissor = device.IsScissorEnabled();
    const RectInt scissorRect = device.GetScissorRect();
    const RectInt viewport = device.GetViewport();
    device.SetViewport(RectInt{destinationX, destinationY, destinationWidth, destinationHeight});
    device.DisableScissor();
    DrawWithParameters(device, texture, params);
    device.SetViewport(viewport);
    if (scissor)
        device.SetScissorRect(scissorRect);
}
