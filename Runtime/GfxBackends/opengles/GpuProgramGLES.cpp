#include "Runtime/GfxBackends/opengles/GpuProgramGLES.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Programs/GlslHelpers.h"
#include "Runtime/GfxDevice/Programs/GpuProgramParameterBuffer.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"

// Index: attribute names; text patches; creation (split, compile, link);
// reflection; parameter upload.

namespace
{
struct AttributeName
{
    const char* name;
    int channel;
};
const AttributeName kVertexAttributeNames[18] = {
    {"_glesVertex", 0},         {"in_POSITION0", 0}, {"_glesInternalTessPos", 0}, {"in_INTERNALTESSPOS0", 0},
    {"_glesNormal", 1},         {"in_NORMAL0", 1},   {"_glesColor", 2},           {"in_COLOR0", 2},
    {"_glesMultiTexCoord0", 3}, {"in_TEXCOORD0", 3}, {"_glesMultiTexCoord1", 4},  {"in_TEXCOORD1", 4},
    {"_glesMultiTexCoord2", 5}, {"in_TEXCOORD2", 5}, {"_glesMultiTexCoord3", 6},  {"in_TEXCOORD3", 6},
    {"_glesTANGENT", 7},        {"in_TANGENT0", 7},
};

constexpr const char* kAdrenoDefine = "#define OMBRA_ADRENO_ES3 1\n";
constexpr std::size_t kMaxNameLength = 1024;
// Uniform-buffer binding points the API layer's cache covers.
constexpr int kMaxUniformBindings = kBindingStorageFirst - kBindingUniformFirst;

bool Contains(const std::string& text, const char* what)
{
    return text.find(what) != std::string::npos;
}

std::string Trim(const std::string& text)
{
    const char* blanks = " \n\t";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    const std::size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// Base type (0 float, 1 int, 2 bool, 5 unsigned), rows and columns of a GL
// uniform type; false for types that are not values.
bool DescribeValueType(GLenum type, int& baseType, int& rows, int& columns)
{
    struct Row
    {
        GLenum type;
        int baseType, rows, columns;
    };
    static const Row kRows[] = {
        {GL_FLOAT, 0, 1, 1},
        {GL_FLOAT_VEC2, 0, 1, 2},
        {GL_FLOAT_VEC3, 0, 1, 3},
        {GL_FLOAT_VEC4, 0, 1, 4},
        {GL_INT, 1, 1, 1},
        {GL_INT_VEC2, 1, 1, 2},
        {GL_INT_VEC3, 1, 1, 3},
        {GL_INT_VEC4, 1, 1, 4},
        {GL_BOOL, 2, 1, 1},
        {GL_BOOL_VEC2, 2, 1, 2},
        {GL_BOOL_VEC3, 2, 1, 3},
        {GL_BOOL_VEC4, 2, 1, 4},
        {GL_UNSIGNED_INT, 5, 1, 1},
        {GL_UNSIGNED_INT_VEC2, 5, 1, 2},
        {GL_UNSIGNED_INT_VEC3, 5, 1, 3},
        {GL_UNSIGNED_INT_VEC4, 5, 1, 4},
        {GL_FLOAT_MAT2, 0, 2, 2},
        {GL_FLOAT_MAT3, 0, 3, 3},
        {GL_FLOAT_MAT4, 0, 4, 4},
        {GL_FLOAT_MAT2x3, 0, 3, 2},
        {GL_FLOAT_MAT2x4, 0, 4, 2},
        {GL_FLOAT_MAT3x2, 0, 2, 3},
        {GL_FLOAT_MAT3x4, 0, 4, 3},
        {GL_FLOAT_MAT4x2, 0, 2, 4},
        {GL_FLOAT_MAT4x3, 0, 3, 4},
    };
    for (const Row& row : kRows)
        if (row.type == type)
        {
            baseType = row.baseType;
            rows = row.rows;
            columns = row.columns;
            return true;
        }
    return false;
}

// The float matrix type with C columns and R rows.
GLenum MatrixType(int rows, int columns)
{
    static const GLenum kTypes[3][3] = {{GL_FLOAT_MAT2, GL_FLOAT_MAT2x3, GL_FLOAT_MAT2x4},
                                        {GL_FLOAT_MAT3x2, GL_FLOAT_MAT3, GL_FLOAT_MAT3x4},
                                        {GL_FLOAT_MAT4x2, GL_FLOAT_MAT4x3, GL_FLOAT_MAT4}};
    return kTypes[columns - 2][rows - 2];
}

bool IsTextureBufferSampler(GLenum type)
{
    return type == GL_SAMPLER_BUFFER || type == GL_INT_SAMPLER_BUFFER || type == GL_UNSIGNED_INT_SAMPLER_BUFFER;
}

bool IsImageType(GLenum type, bool& bufferImage)
{
    static const GLenum kImages[] = {GL_IMAGE_2D,
                                     GL_IMAGE_3D,
                                     GL_IMAGE_CUBE,
                                     GL_IMAGE_2D_ARRAY,
                                     GL_INT_IMAGE_2D,
                                     GL_INT_IMAGE_3D,
                                     GL_INT_IMAGE_CUBE,
                                     GL_INT_IMAGE_2D_ARRAY,
                                     GL_UNSIGNED_INT_IMAGE_2D,
                                     GL_UNSIGNED_INT_IMAGE_3D,
                                     GL_UNSIGNED_INT_IMAGE_CUBE,
                                     GL_UNSIGNED_INT_IMAGE_2D_ARRAY};
    bufferImage = type == GL_IMAGE_BUFFER || type == GL_INT_IMAGE_BUFFER || type == GL_UNSIGNED_INT_IMAGE_BUFFER;
    return bufferImage || std::find(std::begin(kImages), std::end(kImages), type) != std::end(kImages);
}

std::uint32_t ReadWord(const std::uint8_t* at)
{
    std::uint32_t word;
    std::memcpy(&word, at, sizeof(word));
    return word;
}

// A 32-bit value of the parameter's base type from a float.
std::uint32_t ConvertComponent(float value, int baseType)
{
    std::uint32_t bits;
    if (baseType == 0)
        std::memcpy(&bits, &value, sizeof(bits));
    else if (baseType == 5)
        bits = value <= 0.0f ? 0u : value >= 4294967040.0f ? 0xFFFFFFFFu : std::uint32_t(value);
    else
    {
        const std::int32_t integer = value <= -2147483648.0f  ? INT32_MIN
                                     : value >= 2147483520.0f ? INT32_MAX
                                                              : std::int32_t(value);
        std::memcpy(&bits, &integer, sizeof(bits));
    }
    return bits;
}
}  // namespace

// --- text patches -------------------------------------------------------------------------------

void SplitDirectiveHead(const std::string& text, std::string& head, std::string& body)
{
    std::size_t at = 0;
    for (;;)
    {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
            ++at;
        if (at + 3 < text.size() && text[at] == '#' &&
            (text.compare(at + 1, 3, "ext") == 0 || text.compare(at + 1, 3, "ver") == 0))
        {
            const std::size_t end = text.find_first_of("\n\r", at);
            at = end == std::string::npos ? text.size() : end;
            continue;
        }
        break;
    }
    head = text.substr(0, at);
    body = text.substr(at);
}

std::string InsertAdrenoDefine(const std::string& text)
{
    std::string head, body;
    SplitDirectiveHead(text, head, body);
    return head + kAdrenoDefine + body;
}

bool BindAttributeLocations(const std::string& vertexText, std::uint32_t program, std::uint32_t& channelMask)
{
    GraphicsApiGLES& api = *g_GraphicsApiGLES;
    const int limit = GetGraphicsCaps().gles.maxVertexAttributes;
    int location = 0;
    channelMask = 0;
    for (const AttributeName& attribute : kVertexAttributeNames)
    {
        if (!Contains(vertexText, attribute.name))
            continue;
        if (location >= limit)
        {
            ErrorStringFormat("Shader uses too many vertex attributes for this platform (max is %i)", limit);
            return false;
        }
        api.gl.glBindAttribLocation(program, GLuint(location), attribute.name);
        channelMask |= 1u << attribute.channel;
        ++location;
    }
    return true;
}

// --- creation -------------------------------------------------------------------------------------

GlslGpuProgramGLES::GlslGpuProgramGLES(GfxDeviceGLES& device, const char* source, std::size_t sourceSize,
                                       GpuProgramCreateInfo& createInfo)
    : m_Device(device)
{
    m_ProgramKind = kGlslProgramKind;
    if (source == nullptr || sourceSize == 0)
        return;
    m_NotSupported = true;
    // The text may carry a terminating zero; it is not part of the source.
    const std::string text(source, strnlen(source, sourceSize));
    std::uint32_t channelMask = 0;
    const char* name = createInfo.shaderName != nullptr ? createInfo.shaderName : "<unknown>";
    if (!CompileProgram(text, channelMask))
    {
        PrintConsole("Note: Creation of internal variant of shader '%s' failed.\n", name);
        return;
    }
    m_ChannelMask = channelMask;
    createInfo.result = std::int32_t(channelMask);
    GpuProgramParameters& layout = createInfo.CreateParameters();
    FillParams(layout, createInfo.usedIds);
    LayoutUniformCache(m_ValueOffsets, m_ValueCache, layout);
    m_BufferBytes = layout.m_BufferSizeEstimate;
    if (int(layout.m_Textures.size()) > GetGraphicsCaps().maxTextureUnits)
    {
        PrintConsole("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n", name);
        return;
    }
    m_NotSupported = false;
}

GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    if (g_GraphicsApiGLES == nullptr)
        return;
    for (std::uint32_t& shader : m_Shaders)
        if (shader != 0)
            g_GraphicsApiGLES->DeleteShader(shader);
    if (m_Program != 0)
        g_GraphicsApiGLES->DeleteProgram(m_Program);
}

bool GlslGpuProgramGLES::CompileProgram(const std::string& source, std::uint32_t& channelMask)
{
    // Each extraction takes its block out; what is left at the end is the
    // text common to every stage.
    static const char* const kBlocks[5] = {"VERTEX", "FRAGMENT", "GEOMETRY", "DOMAIN", "HULL"};
    core::string rest(source.c_str());
    std::string blocks[5];
    for (int i = 0; i < 5; ++i)
    {
        core::string remainder;
        const core::string block = ExtractIfdefBlocks(kBlocks[i], rest, &remainder);
        blocks[i].assign(block.c_str(), block.size());
        rest = remainder;
    }
    const std::string common(rest.c_str(), rest.size());
    auto prefixed = [&](const std::string& text, bool always) {
        return always || text.size() > 2 ? common + text : text;
    };
    // vertex, fragment, geometry, hull, domain
    std::string texts[5] = {prefixed(blocks[0], true), prefixed(blocks[1], true), prefixed(blocks[2], false),
                            prefixed(blocks[4], false), prefixed(blocks[3], false)};
    for (std::string& text : texts)
        text = Trim(text);

    m_ClipDistanceMask = 0;
    if (GetGraphicsCaps().gles.hasClipDistance)
    {
        const char* marker = "HLSLcc_ClipDistances_";
        for (std::size_t at = texts[0].find(marker); at != std::string::npos; at = texts[0].find(marker, at + 1))
            m_ClipDistanceMask |= std::uint32_t(std::strtoul(texts[0].c_str() + at + std::strlen(marker), nullptr, 10));
    }
    return CompileAndLink(texts, channelMask);
}

bool GlslGpuProgramGLES::CompileAndLink(const std::string (&texts)[5], std::uint32_t& channelMask)
{
    GraphicsApiGLES& api = *g_GraphicsApiGLES;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const std::string& vertex = texts[0];
    const std::string& fragment = texts[1];
    const std::string& geometry = texts[2];
    const std::string& hull = texts[3];
    const std::string& domain = texts[4];
    if ((!geometry.empty() && !caps.gles.hasGeometryShader) ||
        ((!hull.empty() || !domain.empty()) && !caps.gles.hasTessellationShader))
        return false;

    if (!vertex.empty())
    {
        if (caps.gles.hasVertexTextures || (!Contains(vertex, "texture2D") && !Contains(vertex, "tex2D")))
        {
            std::string text = caps.gles.isAdrenoGpu ? InsertAdrenoDefine(vertex) : vertex;
            const std::size_t external = text.find("GL_OES_EGL_image_external");
            if (caps.gles.isNvidiaGpu && !caps.gles.hasVertexTextures && external != std::string::npos)
            {
                const std::size_t directive = text.rfind("#extension", external);
                if (directive != std::string::npos)
                {
                    const std::size_t end = text.find('\n', directive);
                    text.erase(directive, end == std::string::npos ? std::string::npos : end - directive);
                }
            }
            m_Shaders[kStageVertex] = api.CreateShader(0, text.c_str());
        }
        else
            ErrorString("GLES20: vprog textures are used, but not supported.\n");
    }
    if (!fragment.empty())
    {
        std::string text = fragment;
        const bool es = caps.gles.level >= kGLContextLevelES20 && caps.gles.level <= kGLContextLevelES31AEP;
        if (es && !Contains(text, "precision highp float") && !Contains(text, "precision mediump float"))
        {
            std::string head, body;
            SplitDirectiveHead(text, head, body);
            text = head +
                   (caps.gles.hasHighpFloatInFragmentShader ? "precision highp float" : "precision mediump float") +
                   ";\n" + body;
        }
        if (caps.gles.isAdrenoGpu)
            text = InsertAdrenoDefine(text);
        m_Shaders[kStageFragment] = api.CreateShader(4, text.c_str());
    }
    if (!geometry.empty())
        m_Shaders[kStageGeometry] = api.CreateShader(3, geometry.c_str());
    if (!hull.empty())
        m_Shaders[kStageHull] = api.CreateShader(1, hull.c_str());
    if (!domain.empty())
        m_Shaders[kStageDomain] = api.CreateShader(2, domain.c_str());

    bool compiled = true;
    for (std::uint32_t& shader : m_Shaders)
        if (shader != 0 && !api.CheckShader(shader))
            compiled = false;
    if (!compiled)
        return false;

    m_Program = api.CreateProgram(m_Shaders[kStageVertex], m_Shaders[kStageHull], m_Shaders[kStageDomain],
                                  m_Shaders[kStageGeometry], m_Shaders[kStageFragment]);
    BindAttributeLocations(vertex, m_Program, channelMask);
    api.LinkProgram(m_Program);
    if (!api.CheckProgram(m_Program))
    {
        m_Program = 0;
        return false;
    }

    m_StagePresent[kStageVertex] = true;
    m_StagePresent[kStageFragment] = true;
    m_StagePresent[kStageGeometry] = m_Shaders[kStageGeometry] != 0;
    m_StagePresent[kStageHull] = m_Shaders[kStageHull] != 0;
    m_StagePresent[kStageDomain] = m_Shaders[kStageDomain] != 0;
    if (m_StagePresent[kStageHull])
    {
        GLint vertices = 0;
        api.gl.glGetProgramiv(m_Program, GL_TESS_CONTROL_OUTPUT_VERTICES, &vertices);
        m_PatchSize = vertices;
    }
    if (m_StagePresent[kStageGeometry])
    {
        GLint type = 0;
        api.gl.glGetProgramiv(m_Program, GL_GEOMETRY_INPUT_TYPE, &type);
        switch (type)
        {
        case GL_POINTS: m_GeometryInputTopology = kPrimitivePoints; break;
        case GL_LINES: m_GeometryInputTopology = kPrimitiveLines; break;
        case GL_LINE_STRIP: m_GeometryInputTopology = kPrimitiveLineStrip; break;
        case GL_TRIANGLES: m_GeometryInputTopology = kPrimitiveTriangles; break;
        case GL_TRIANGLE_STRIP: m_GeometryInputTopology = kPrimitiveTriangleStrip; break;
        default:
            ReportFormat(0x40001, 0, "GLSL shader program has a geometry shader with unsupported primitive input type");
            api.DeleteProgram(m_Program);
            m_Program = 0;
            return false;
        }
    }
    return true;
}

// --- reflection -----------------------------------------------------------------------------------

void GlslGpuProgramGLES::Bind()
{
    m_Device.SetProgramState(m_Program, m_StagePresent[kStageHull] || m_StagePresent[kStageDomain], m_PatchSize,
                             m_ClipDistanceMask);
}

void GlslGpuProgramGLES::FillParams(GpuProgramParameters& layout, UsedPropertyIds* usedIds)
{
    Bind();
    ReflectUniforms(layout, usedIds);
    ConstantBuffersGLES& buffers = m_Device.GetConstantBuffers();
    for (const GpuProgramParameters::ConstantBufferParameter& buffer : layout.m_ConstantBuffers)
        buffers.Create(buffer.m_NameID, buffer.m_Size, nullptr);
}

void GlslGpuProgramGLES::ReflectProgram(std::uint32_t program, GpuProgramParameters& layout, UsedPropertyIds* usedIds)
{
    GraphicsApiGLES& api = *g_GraphicsApiGLES;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool uniformBuffers = caps.gles.hasUniformBuffer;
    const bool resources = caps.hasComputeShaders && api.gl.glGetProgramInterfaceiv != nullptr &&
                           api.gl.glGetProgramResourceiv != nullptr && api.gl.glGetProgramResourceName != nullptr;
    char name[kMaxNameLength + 1];

    // 1. Uniform blocks, bound to the binding point equal to their index.
    if (uniformBuffers)
    {
        layout.m_ConstantBuffers.clear();
        GLint blocks = 0;
        api.gl.glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        for (GLint block = 0; block < blocks; ++block)
        {
            GLsizei length = 0;
            name[0] = '\0';
            api.gl.glGetActiveUniformBlockName(program, GLuint(block), GLsizei(kMaxNameLength), &length, name);
            name[std::clamp<GLsizei>(length, 0, GLsizei(kMaxNameLength))] = '\0';
            GLint size = 0;
            api.gl.glGetActiveUniformBlockiv(program, GLuint(block), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            if (block >= kMaxUniformBindings)
            {
                ErrorStringFormat("GLSL: uniform block '%s' has binding index %d, above the %d this device binds", name,
                                  int(block), kMaxUniformBindings);
                continue;
            }
            const bool instancing = ShaderPropertyId(name) == ShaderPropertyId("OmbraDrawCallInfo") ||
                                    std::strncmp(name, "OmbraInstancing", 15) == 0;
            api.gl.glUniformBlockBinding(program, GLuint(block), GLuint(block));
            layout.AddConstantBuffer(name, size, block,
                                     instancing ? kGpuConstantBufferPerInstance : kGpuConstantBufferOrdinary);
        }
    }

    // 2. Atomic-counter buffers: their bindings, in order.
    layout.m_AtomicCounterBindings.clear();
    if (resources)
    {
        GLint count = 0;
        api.gl.glGetProgramInterfaceiv(program, GL_ATOMIC_COUNTER_BUFFER, GL_ACTIVE_RESOURCES, &count);
        for (GLint i = 0; i < count; ++i)
        {
            const GLenum property = GL_BUFFER_BINDING;
            GLint binding = -1;
            api.gl.glGetProgramResourceiv(program, GL_ATOMIC_COUNTER_BUFFER, GLuint(i), 1, &property, 1, nullptr,
                                          &binding);
            layout.m_AtomicCounterBindings.push_back(binding);
        }
    }
    // Counters of append and counter buffers: (name id, binding, offset),
    // matched with their storage block below.
    struct Counter
    {
        std::string name;
        int binding;
        int offset;
    };
    std::vector<Counter> counters;

    // 3. Uniforms, in GL's order; texture units count from 0 in that order.
    GLint uniforms = 0;
    api.gl.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    int nextUnit = 0;
    for (GLint uniform = 0; uniform < uniforms; ++uniform)
    {
        GLsizei length = 0;
        GLint arraySize = 0;
        GLenum type = 0;
        name[0] = '\0';
        api.gl.glGetActiveUniform(program, GLuint(uniform), GLsizei(kMaxNameLength), &length, &arraySize, &type, name);
        name[std::clamp<GLsizei>(length, 0, GLsizei(kMaxNameLength))] = '\0';
        if (std::strncmp(name, "gl_", 3) == 0)
            continue;
        GLint location = api.gl.glGetUniformLocation(program, name);
        int constantBuffer = -1;
        int atomicBuffer = -1;
        if (location == -1 && uniformBuffers)
        {
            const GLuint index = GLuint(uniform);
            GLint offset = -1, block = -1;
            api.gl.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
            api.gl.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &block);
            if (block < 0 && resources)
            {
                const GLenum property = GL_ATOMIC_COUNTER_BUFFER_INDEX;
                api.gl.glGetProgramResourceiv(program, GL_UNIFORM, index, 1, &property, 1, nullptr, &atomicBuffer);
            }
            location = offset;
            // The block's index in the layout (blocks beyond the binding
            // range were skipped above).
            if (block >= 0)
                for (std::size_t i = 0; i < layout.m_ConstantBuffers.size(); ++i)
                    if (layout.m_ConstantBuffers[i].m_BindIndex == block)
                        constantBuffer = int(i);
        }

        std::string parameter = name;
        std::uint8_t flags = 0;
        if (parameter.compare(0, 10, "hlslcc_mtx") == 0 && parameter.size() > 13)
        {
            const int rows = parameter[10] - '0';
            const int columns = parameter[12] - '0';
            if (rows >= 2 && rows <= 4 && columns >= 2 && columns <= 4)
            {
                type = MatrixType(rows, columns);
                arraySize /= columns;
                parameter.erase(0, 13);
                if (parameter.size() > 3 && arraySize == 1 && parameter[parameter.size() - 3] == '[')
                    parameter.resize(parameter.size() - 3);
                flags |= kGpuParamVectorArray;
            }
        }
        bool zeroIndex = false;
        if (IsUniformArrayName(parameter.c_str(), int(parameter.size()), arraySize, &zeroIndex))
        {
            if (!zeroIndex)
            {
                ErrorStringFormat("GLSL: unsupported array parameter '%s'", parameter.c_str());
                continue;
            }
            parameter.resize(parameter.size() - 3);
        }
        else
        {
            arraySize = 0;
            if (parameter.compare(0, 11, "hlslcc_zcmp") == 0)
                parameter.erase(0, 11);
        }

        if (type == GL_UNSIGNED_INT_ATOMIC_COUNTER)
        {
            // "<buffer>_counter" is the hidden counter of the storage block
            // <buffer>; the buffer index comes from the driver and is checked.
            constexpr std::size_t kSuffix = 8;  // "_counter"
            if (caps.hasComputeShaders && parameter.size() >= 9 &&
                parameter.compare(parameter.size() - kSuffix, kSuffix, "_counter") == 0 && atomicBuffer >= 0 &&
                std::size_t(atomicBuffer) < layout.m_AtomicCounterBindings.size())
                counters.push_back({parameter.substr(0, parameter.size() - kSuffix),
                                    layout.m_AtomicCounterBindings[std::size_t(atomicBuffer)], location});
            continue;
        }
        int baseType = 0, rows = 1, columns = 1;
        if (DescribeValueType(type, baseType, rows, columns))
        {
            if (rows > 1)
                flags |= kGpuParamMatrix;
            layout.AddValueParam(parameter.c_str(), location, arraySize, baseType, rows, columns, constantBuffer, flags,
                                 usedIds);
            continue;
        }
        const int dimension = api.GetTranslation().GetSamplerDimension(type);
        if (dimension != -1)
        {
            // Units come from the shader's own uniform count: refuse any that
            // would index past the device's unit tables.
            if (nextUnit >= kMaxTextureUnitsGLES)
            {
                ErrorStringFormat("GLSL: sampler '%s' needs texture unit %d; the device has %d", parameter.c_str(),
                                  nextUnit, kMaxTextureUnitsGLES);
                continue;
            }
            const int unit = nextUnit++;
            api.gl.glUniform1i(location, unit);
            if (IsTextureBufferSampler(type))
                layout.AddBufferParam(parameter.c_str(), int(std::uint32_t(unit) | 0x80000000u), usedIds);
            else
                layout.AddTextureParam(parameter.c_str(), unit, -1, dimension, usedIds);
            continue;
        }
        bool bufferImage = false;
        if (caps.hasComputeShaders && IsImageType(type, bufferImage))
        {
            GLint unit = 0;
            api.gl.glGetUniformiv(program, location, &unit);
            const int index = int(std::uint32_t(unit) | (bufferImage ? 0x40000000u : 0u));
            layout.AddUAVParam(parameter.c_str(), index, unit, usedIds);
        }
    }

    // 4. Storage blocks in binding order, each with its counter when one
    // has its name; counters without a block are buffers without binding.
    if (resources)
    {
        struct Block
        {
            std::string name;
            int binding;
        };
        std::vector<Block> blocks;
        GLint count = 0;
        api.gl.glGetProgramInterfaceiv(program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &count);
        for (GLint i = 0; i < count; ++i)
        {
            GLsizei length = 0;
            name[0] = '\0';
            api.gl.glGetProgramResourceName(program, GL_SHADER_STORAGE_BLOCK, GLuint(i), GLsizei(kMaxNameLength),
                                            &length, name);
            name[std::clamp<GLsizei>(length, 0, GLsizei(kMaxNameLength))] = '\0';
            const GLenum property = GL_BUFFER_BINDING;
            GLint binding = -1;
            api.gl.glGetProgramResourceiv(program, GL_SHADER_STORAGE_BLOCK, GLuint(i), 1, &property, 1, nullptr,
                                          &binding);
            blocks.push_back({name, binding});
        }
        std::stable_sort(blocks.begin(), blocks.end(),
                         [](const Block& a, const Block& b) { return a.binding < b.binding; });
        for (const Block& block : blocks)
        {
            int counterBinding = -1, counterOffset = -1;
            auto counter =
                std::find_if(counters.begin(), counters.end(), [&](const Counter& c) { return c.name == block.name; });
            if (counter != counters.end())
            {
                counterBinding = counter->binding;
                counterOffset = counter->offset;
                counters.erase(counter);
            }
            layout.AddBufferParam(block.name.c_str(), block.binding, usedIds, counterBinding, counterOffset);
        }
        for (const Counter& counter : counters)
            layout.AddBufferParam(counter.name.c_str(), -1, usedIds, counter.binding, counter.offset);
    }
    layout.MakeReady();
}

// --- parameter upload -------------------------------------------------------------------------------

void GlslGpuProgramGLES::ApplyGpuProgram(const GpuProgramParameters& layout, const std::uint8_t* buffer)
{
    ConstantBuffersGLES& constantBuffers = m_Device.GetConstantBuffers();
    if (m_Program != 0)
    {
        Bind();
        constantBuffers.ResetBindings();
    }
    if (buffer == nullptr)
        return;
    // The parameter buffer has no length of its own: the layout bounds it.
    const std::uint8_t* end = buffer + std::max<std::size_t>(layout.m_BufferSizeEstimate, 4);
    const std::uint8_t* position = ApplyValueBlock(buffer, end, layout, -1);
    for (std::size_t i = 0; i < layout.m_ConstantBuffers.size() && position != nullptr; ++i)
    {
        const GpuProgramParameters::ConstantBufferParameter& cb = layout.m_ConstantBuffers[i];
        constantBuffers.SetBinding(cb.m_NameID, cb.m_BindIndex, cb.m_Size);
        position = ApplyValueBlock(position, end, layout, int(i));
    }
    if (position == nullptr || position + 4 > end)
        return;
    const std::uint32_t textures = ReadWord(position);
    position += 4;
    if (textures > std::size_t(end - position) / sizeof(GfxTextureBinding))
    {
        ErrorStringFormat("GLSL: parameter buffer names %u textures; its program declares %zu", textures,
                          layout.m_Textures.size());
        return;
    }
    if (textures != 0)
        m_Device.SetTextures(kShaderStageFragment, int(textures), reinterpret_cast<const GfxTextureBinding*>(position));
}

const std::uint8_t* GlslGpuProgramGLES::ApplyValueBlock(const std::uint8_t* position, const std::uint8_t* end,
                                                        const GpuProgramParameters& layout, int constantBuffer)
{
    GraphicsApiGLES& api = *g_GraphicsApiGLES;
    ConstantBuffersGLES& constantBuffers = m_Device.GetConstantBuffers();
    const GpuProgramParameters::ConstantBufferParameter* cb =
        constantBuffer >= 0 ? &layout.m_ConstantBuffers[std::size_t(constantBuffer)] : nullptr;
    const auto& values = cb != nullptr ? cb->m_Values : layout.m_Values;
    const std::uint32_t scalars = cb != nullptr ? cb->m_ScalarCount : layout.m_ScalarCount;
    const std::uint32_t vectors = cb != nullptr ? cb->m_VectorCount : layout.m_VectorCount;
    const int cbIndex = cb != nullptr ? constantBuffers.Find(cb->m_NameID, cb->m_Size) : -1;

    while (position + 4 <= end)
    {
        const std::uint32_t header = ReadWord(position);
        position += 4;
        if (header == kParameterBlockEnd)
            return position;
        const std::uint32_t index = header & 0xFFFFu;
        if (index >= values.size())
        {
            ErrorStringFormat("GLSL: parameter buffer names value %u; its program has %zu", index, values.size());
            return nullptr;
        }
        const GpuProgramParameters::ValueParameter& value = values[index];
        const int kind = index < scalars ? 0 : index < scalars + vectors ? 1 : 2;
        const std::size_t elementBytes = kind == 0 ? 4 : kind == 1 ? 16 : 64;
        const std::uint32_t written = header >> 16;
        if (written > std::size_t(end - position) / elementBytes)
        {
            ErrorString("GLSL: parameter buffer ends inside a value");
            return nullptr;
        }
        const std::uint32_t elements = std::min<std::uint32_t>(written, std::uint32_t(std::max(value.m_ArraySize, 1)));
        // Element data as floats, then the converted or reduced form (at
        // most 16 words per element either way).
        m_Scratch.resize(std::size_t(elements) * 32);
        float* data = reinterpret_cast<float*>(m_Scratch.data());
        std::uint32_t* converted = m_Scratch.data() + std::size_t(elements) * 16;
        std::memcpy(data, position, elements * elementBytes);
        position += written * elementBytes;

        if (kind == 2)
        {
            const bool vectorArray = (value.m_Flags & kGpuParamVectorArray) != 0;
            if (value.m_RowCount == 4 && value.m_ColCount == 4)
            {
                if (cb != nullptr)
                    constantBuffers.Update(cbIndex, value.m_Index, data, int(elements * 64));
                else if (vectorArray)
                    api.gl.glUniform4fv(value.m_Index, GLsizei(elements * 4), data);
                else
                    api.gl.glUniformMatrix4fv(value.m_Index, GLsizei(elements), GL_FALSE, data);
            }
            else if (value.m_RowCount == 3 && value.m_ColCount == 3)
            {
                float* reduced = reinterpret_cast<float*>(converted);
                for (std::uint32_t e = 0; e < elements; ++e)
                    for (int column = 0; column < 3; ++column)
                        for (int row = 0; row < 3; ++row)
                            reduced[e * 9 + column * 3 + row] = data[e * 16 + column * 4 + row];
                if (cb != nullptr)
                    constantBuffers.Update(cbIndex, value.m_Index, reduced, int(elements * 36));
                else if (vectorArray)
                    api.gl.glUniform3fv(value.m_Index, GLsizei(elements * 3), reduced);
                else
                    api.gl.glUniformMatrix3fv(value.m_Index, GLsizei(elements), GL_FALSE, reduced);
            }
            continue;
        }

        // Scalars and vectors: the components each element really has,
        // converted to the parameter's base type.
        const int components = std::clamp<int>(value.m_ColCount, 1, 4);
        const std::size_t stride = kind == 0 ? 1 : 4;
        std::uint32_t* packed = converted;
        for (std::uint32_t e = 0; e < elements; ++e)
            for (int c = 0; c < components; ++c)
                packed[e * components + c] = ConvertComponent(data[e * stride + c], value.m_Type);
        const std::size_t total = std::size_t(elements) * components;
        if (cb != nullptr)
        {
            if (value.m_ArraySize == 0)
                constantBuffers.Update(cbIndex, value.m_Index, packed, int(total * 4));
            else
            {
                // 16-byte stride, padded with zeros (the element data is no
                // longer needed: the padded form goes over it).
                std::uint32_t* padded = reinterpret_cast<std::uint32_t*>(data);
                std::fill(padded, padded + std::size_t(elements) * 4, 0u);
                for (std::uint32_t e = 0; e < elements; ++e)
                    std::memcpy(&padded[e * 4], &packed[e * components], std::size_t(components) * 4);
                constantBuffers.Update(cbIndex, value.m_Index, padded, int(elements * 16));
            }
            continue;
        }
        if (total <= 64 && index < m_ValueOffsets.size())
        {
            float* cached = m_ValueCache.data() + m_ValueOffsets[index];
            if (std::memcmp(cached, packed, total * 4) == 0)
                continue;
            std::memcpy(cached, packed, total * 4);
        }
        const GLint location = value.m_Index;
        const GLsizei n = GLsizei(elements);
        if (value.m_Type == 0)
        {
            const auto* f = reinterpret_cast<const GLfloat*>(packed);
            switch (components)
            {
            case 1: api.gl.glUniform1fv(location, n, f); break;
            case 2: api.gl.glUniform2fv(location, n, f); break;
            case 3: api.gl.glUniform3fv(location, n, f); break;
            default: api.gl.glUniform4fv(location, n, f); break;
            }
        }
        else if (value.m_Type == 5)
        {
            const auto* u = reinterpret_cast<const GLuint*>(packed);
            switch (components)
            {
            case 1: api.gl.glUniform1uiv(location, n, u); break;
            case 2: api.gl.glUniform2uiv(location, n, u); break;
            case 3: api.gl.glUniform3uiv(location, n, u); break;
            default: api.gl.glUniform4uiv(location, n, u); break;
            }
        }
        else
        {
            const auto* i = reinterpret_cast<const GLint*>(packed);
            switch (components)
            {
            case 1: api.gl.glUniform1iv(location, n, i); break;
            case 2: api.gl.glUniform2iv(location, n, i); break;
            case 3: api.gl.glUniform3iv(location, n, i); break;
            default: api.gl.glUniform4iv(location, n, i); break;
            }
        }
    }
    return nullptr;
}
