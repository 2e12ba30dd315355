/*
 * Turns one GLSL text holding all stages into a linked GL program, describes its parameters in a
 * GpuProgramParameters layout, and later uploads values packed to that layout. Construction runs
 * in a fixed order: split the text by stage, patch and compile each part, bind attribute
 * locations, link, then reflect the linked program. At draw time ApplyGpuProgram binds the program
 * and walks the parameter buffer, which must follow the order of the layout: loose values, one
 * block per constant buffer, then textures. GL state goes through the global API object and the
 * owning device, so the code needs a live context.
 */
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
// Pairs an attribute name that a vertex shader may use with the engine's vertex channel. A channel
// has several names because shader texts come in more than one naming style, and the channel
// number is also its bit in the channel mask.
struct AttributeName
{
    const char* name;
    int channel;
};
// The order of the rows matters: BindAttributeLocations hands out locations in this order, so
// lower channels get lower locations.
const AttributeName kVertexAttributeNames[18] = {
    {"_glesVertex", 0},         {"in_POSITION0", 0}, {"_glesInternalTessPos", 0}, {"in_INTERNALTESSPOS0", 0},
    {"_glesNormal", 1},         {"in_NORMAL0", 1},   {"_glesColor", 2},           {"in_COLOR0", 2},
    {"_glesMultiTexCoord0", 3}, {"in_TEXCOORD0", 3}, {"_glesMultiTexCoord1", 4},  {"in_TEXCOORD1", 4},
    {"_glesMultiTexCoord2", 5}, {"in_TEXCOORD2", 5}, {"_glesMultiTexCoord3", 6},  {"in_TEXCOORD3", 6},
    {"_glesTANGENT", 7},        {"in_TANGENT0", 7},
};

constexpr const char* kAdrenoDefine = "#define OMBRA_ADRENO_ES3 1\n";
// The longest name read back from GL. The reflection's buffer has one byte more, for the
// terminator.
constexpr std::size_t kMaxNameLength = 1024;
// Uniform-buffer binding points the API layer's cache covers.
constexpr int kMaxUniformBindings = kBindingStorageFirst - kBindingUniformFirst;

bool Contains(const std::string& text, const char* what)
{
    return text.find(what) != std::string::npos;
}

// A text of nothing but blanks becomes empty, and an empty stage text is what later marks the
// stage as absent.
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
    // Vectors are stored as one row with as many columns as they have components. GL names
    // matrices with columns first, so GL_FLOAT_MAT2x3 is listed with 3 rows and 2 columns.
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
    // The table is indexed by columns first, each counted from 2: 3 rows and 2 columns read
    // kTypes[0][1], GL_FLOAT_MAT2x3. Both arguments must lie between 2 and 4, which
    // ParseUniformName checks before it calls.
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
    // The out value is written for every type, including those that are not images, so the caller
    // may read it whatever the result.
    bufferImage = type == GL_IMAGE_BUFFER || type == GL_INT_IMAGE_BUFFER || type == GL_UNSIGNED_INT_IMAGE_BUFFER;
    return bufferImage || std::find(std::begin(kImages), std::end(kImages), type) != std::end(kImages);
}

// Copies the bytes instead of casting the pointer, so the position in the buffer need not be
// aligned for a 32-bit read.
std::uint32_t ReadWord(const std::uint8_t* at)
{
    std::uint32_t word;
    std::memcpy(&word, at, sizeof(word));
    return word;
}

// A 32-bit value of the parameter's base type from a float.
std::uint32_t ConvertComponent(float value, int baseType)
{
    // The result is a bit pattern, so that floats, signed and unsigned values can share one word
    // array. Converting an out-of-range float to an integer is undefined in C++, hence the limits:
    // 4294967040 and 2147483520 are the largest floats below 2^32 and 2^31. An unsigned parameter
    // given -3.0 becomes 0, and 2.7 becomes 2.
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
        // Just the first three letters after the hash are compared, enough to tell these two
        // directives from others such as #define, which ends the head.
        if (at + 3 < text.size() && text[at] == '#' &&
            (text.compare(at + 1, 3, "ext") == 0 || text.compare(at + 1, 3, "ver") == 0))
        {
            const std::size_t end = text.find_first_of("\n\r", at);
            // The position stops on the line break itself; the blank-skipping loop above then
            // takes it into the head.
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

// Gives the attributes named in the vertex text consecutive locations in table order and collects
// their channels as a mask. A text that uses _glesVertex and _glesMultiTexCoord0 binds them to
// locations 0 and 1 and yields the mask 9, from bits 0 and 3. Locations therefore count the
// attributes present and are not channel numbers. GL applies these bindings at the next link, so
// the call has to come before LinkProgram.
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
    // The program counts as unsupported until the last line of the constructor, so each early
    // return below leaves it marked that way.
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
    // The creator learns through the result which vertex channels the shader reads.
    createInfo.result = std::int32_t(channelMask);
    GpuProgramParameters& layout = createInfo.CreateParameters();
    // The layout has to be filled first: the cache offsets, the buffer size and the texture count
    // below are all taken from it.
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

// Without a graphics API object there is nothing left to delete through, so the GL names are
// simply dropped. Shaders are released here also after a failed compile or link, since m_Shaders
// keeps their names.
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

// Cuts the combined source into the five stage texts, puts the common text in front of them and
// hands them to CompileAndLink. Source without any stage blocks thus gives the same common text to
// the vertex and the fragment stage.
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
    // Vertex and fragment always get the common text. An optional stage gets it only if its block
    // has more than two characters; otherwise the common text alone would make an absent stage
    // look present.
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
        // The decimal number after each marker in the vertex text is a bit mask, and all markers
        // found are combined. Markers ending in 1 and 2 together give 3, which turns on clip
        // distances 0 and 1.
        for (std::size_t at = texts[0].find(marker); at != std::string::npos; at = texts[0].find(marker, at + 1))
            m_ClipDistanceMask |= std::uint32_t(std::strtoul(texts[0].c_str() + at + std::strlen(marker), nullptr, 10));
    }
    return CompileAndLink(texts, channelMask);
}

namespace
{
// The vertex text as this device compiles it: with the Adreno define, and
// without the external-image extension line on an NVIDIA device without
// vertex textures (its compiler refuses it there).
std::string PatchVertexText(const std::string& vertex, const GraphicsCaps& caps)
{
    std::string text = caps.gles.isAdrenoGpu ? InsertAdrenoDefine(vertex) : vertex;
    const std::size_t external = text.find("GL_OES_EGL_image_external");
    if (caps.gles.isNvidiaGpu && !caps.gles.hasVertexTextures && external != std::string::npos)
    {
        // Searching backwards from the extension's name finds the directive it belongs to. The
        // erase stops before the line break, so later lines keep their numbers in compiler
        // messages.
        const std::size_t directive = text.rfind("#extension", external);
        if (directive != std::string::npos)
        {
            const std::size_t end = text.find('\n', directive);
            text.erase(directive, end == std::string::npos ? std::string::npos : end - directive);
        }
    }
    return text;
}

// The fragment text with a default float precision on OpenGL ES (highp when
// the fragment stage has it), and the Adreno define.
std::string PatchFragmentText(const std::string& fragment, const GraphicsCaps& caps)
{
    std::string text = fragment;
    // OpenGL ES has no default float precision in the fragment stage, so a text that sets none
    // would not compile there. Other context levels are left alone.
    const bool es = caps.gles.level >= kGLContextLevelES20 && caps.gles.level <= kGLContextLevelES31AEP;
    if (es && !Contains(text, "precision highp float") && !Contains(text, "precision mediump float"))
    {
        std::string head, body;
        // The precision statement is ordinary code and must come after the version and extension
        // lines, so it goes in at the start of the body.
        SplitDirectiveHead(text, head, body);
        text = head + (caps.gles.hasHighpFloatInFragmentShader ? "precision highp float" : "precision mediump float") +
               ";\n" + body;
    }
    // The define is inserted after the same directive head, so it ends up ahead of the precision
    // statement just added.
    if (caps.gles.isAdrenoGpu)
        text = InsertAdrenoDefine(text);
    return text;
}

// The primitive a geometry stage takes, from GL's input type; false for a
// type the engine has no primitive for.
bool GeometryInputTopology(GLint type, int& topology)
{
    // Adjacency inputs such as GL_LINES_ADJACENCY have no row here, so a geometry shader that
    // takes them is turned down by ReadLinkedStages.
    static const struct
    {
        GLint type;
        int topology;
    } kTopologies[] = {
        {GL_POINTS, kPrimitivePoints},
        {GL_LINES, kPrimitiveLines},
        {GL_LINE_STRIP, kPrimitiveLineStrip},
        {GL_TRIANGLES, kPrimitiveTriangles},
        {GL_TRIANGLE_STRIP, kPrimitiveTriangleStrip},
    };
    for (const auto& row : kTopologies)
        if (row.type == type)
        {
            topology = row.topology;
            return true;
        }
    return false;
}
}  // namespace

// Turns down stages that the device lacks before any GL object is made, then compiles, links and
// reads back the linked stages. The steps are joined with &&, so a later one runs only if those
// before it succeeded.
bool GlslGpuProgramGLES::CompileAndLink(const std::string (&texts)[5], std::uint32_t& channelMask)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const std::string& geometry = texts[2];
    const std::string& hull = texts[3];
    const std::string& domain = texts[4];
    if ((!geometry.empty() && !caps.gles.hasGeometryShader) ||
        ((!hull.empty() || !domain.empty()) && !caps.gles.hasTessellationShader))
        return false;
    CompileStages(texts);
    // The loop does not stop at the first failure, so CheckShader runs on every shader that was
    // created.
    bool compiled = true;
    for (std::uint32_t& shader : m_Shaders)
        if (shader != 0 && !g_GraphicsApiGLES->CheckShader(shader))
            compiled = false;
    return compiled && LinkStages(texts[0], channelMask) && ReadLinkedStages();
}

// Creates a shader object for each stage that has text and leaves the others at 0, which is how
// the later steps recognise a missing stage. The number given to CreateShader follows the
// pipeline: 0 vertex, 1 hull, 2 domain, 3 geometry, 4 fragment. It differs from the index into
// texts, so the two must not be mixed up.
void GlslGpuProgramGLES::CompileStages(const std::string (&texts)[5])
{
    GraphicsApiGLES& api = *g_GraphicsApiGLES;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const std::string& vertex = texts[0];
    if (!vertex.empty())
    {
        // On devices without vertex texture units a vertex text that samples textures is reported
        // instead of compiled.
        if (caps.gles.hasVertexTextures || (!Contains(vertex, "texture2D") && !Contains(vertex, "tex2D")))
            m_Shaders[kStageVertex] = api.CreateShader(0, PatchVertexText(vertex, caps).c_str());
        else
            ErrorString("GLES20: vprog textures are used, but not supported.\n");
    }
    if (!texts[1].empty())
        m_Shaders[kStageFragment] = api.CreateShader(4, PatchFragmentText(texts[1], caps).c_str());
    if (!texts[2].empty())
        m_Shaders[kStageGeometry] = api.CreateShader(3, texts[2].c_str());
    if (!texts[3].empty())
        m_Shaders[kStageHull] = api.CreateShader(1, texts[3].c_str());
    if (!texts[4].empty())
        m_Shaders[kStageDomain] = api.CreateShader(2, texts[4].c_str());
}

bool GlslGpuProgramGLES::LinkStages(const std::string& vertex, std::uint32_t& channelMask)
{
    GraphicsApiGLES& api = *g_GraphicsApiGLES;
    m_Program = api.CreateProgram(m_Shaders[kStageVertex], m_Shaders[kStageHull], m_Shaders[kStageDomain],
                                  m_Shaders[kStageGeometry], m_Shaders[kStageFragment]);
    // Attribute locations take effect when the program is linked, so this has to stay between
    // CreateProgram and LinkProgram.
    BindAttributeLocations(vertex, m_Program, channelMask);
    api.LinkProgram(m_Program);
    if (api.CheckProgram(m_Program))
        return true;
    // Zero means that there is no program: the destructor then deletes nothing and ApplyGpuProgram
    // does not bind.
    m_Program = 0;
    return false;
}

// Records which stages the linked program has, and asks GL for the details that drawing needs. It
// runs after a successful link, because GL answers these queries only for a linked program.
bool GlslGpuProgramGLES::ReadLinkedStages()
{
    GraphicsApiGLES& api = *g_GraphicsApiGLES;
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
    if (!m_StagePresent[kStageGeometry])
        return true;
    // The input primitive is kept so that DrawBuffers can compare it with the topology of each
    // draw. If the engine has no matching primitive, the program is deleted and zeroed, and the
    // failure leaves the whole object unsupported.
    GLint type = 0;
    api.gl.glGetProgramiv(m_Program, GL_GEOMETRY_INPUT_TYPE, &type);
    if (GeometryInputTopology(type, m_GeometryInputTopology))
        return true;
    ReportFormat(0x40001, 0, "GLSL shader program has a geometry shader with unsupported primitive input type");
    api.DeleteProgram(m_Program);
    m_Program = 0;
    return false;
}

// --- reflection -----------------------------------------------------------------------------------

void GlslGpuProgramGLES::Bind()
{
    // Either tessellation stage is enough for the program to be bound as one that draws patches.
    m_Device.SetProgramState(m_Program, m_StagePresent[kStageHull] || m_StagePresent[kStageDomain], m_PatchSize,
                             m_ClipDistanceMask);
}

void GlslGpuProgramGLES::FillParams(GpuProgramParameters& layout, UsedPropertyIds* usedIds)
{
    // The program has to be current during reflection, because the sampler units are assigned with
    // glUniform1i, which writes to the program in use.
    Bind();
    ReflectUniforms(layout, usedIds);
    ConstantBuffersGLES& buffers = m_Device.GetConstantBuffers();
    // The device-side buffers are created once reflection has listed them, identified by name id
    // and size, so that ApplyValueBlock can find them by the same pair.
    for (const GpuProgramParameters::ConstantBufferParameter& buffer : layout.m_ConstantBuffers)
        buffers.Create(buffer.m_NameID, buffer.m_Size, nullptr);
}

namespace
{
// One linked program's reflection into a parameter layout, in GL's orders:
// uniform blocks, atomic-counter buffers, uniforms, storage blocks.
class ProgramReflection
{
public:
    ProgramReflection(std::uint32_t program, GpuProgramParameters& layout, UsedPropertyIds* usedIds)
        : m_Api(*g_GraphicsApiGLES), m_Program(program), m_Layout(layout), m_UsedIds(usedIds)
    {
        const GraphicsCaps& caps = GetGraphicsCaps();
        m_UniformBuffers = caps.gles.hasUniformBuffer;
        m_Compute = caps.hasComputeShaders;
        // Resource queries need all three entry points, so one missing pointer turns off atomic
        // counters and storage blocks together.
        m_Resources = m_Compute && m_Api.gl.glGetProgramInterfaceiv != nullptr &&
                      m_Api.gl.glGetProgramResourceiv != nullptr && m_Api.gl.glGetProgramResourceName != nullptr;
    }

    // The order is a dependency. Uniform blocks must be in the layout before uniforms look up
    // their block, counter bindings must be known before counters refer to them, and counters must
    // be collected before storage blocks claim them. MakeReady closes the layout after the last
    // parameter is added.
    void Run()
    {
        if (m_UniformBuffers)
            UniformBlocks();
        m_Layout.m_AtomicCounterBindings.clear();
        if (m_Resources)
            AtomicCounterBuffers();
        GLint uniforms = 0;
        m_Api.gl.glGetProgramiv(m_Program, GL_ACTIVE_UNIFORMS, &uniforms);
        for (GLint uniform = 0; uniform < uniforms; ++uniform)
            Uniform(uniform);
        if (m_Resources)
            StorageBlocks();
        m_Layout.MakeReady();
    }

private:
    // A uniform as GL lists it, before its name is read.
    struct UniformQuery
    {
        GLint arraySize = 0;
        GLenum type = 0;
        GLint location = -1;      // or the offset inside its block
        int constantBuffer = -1;  // the block's index in the layout
        int atomicBuffer = -1;
    };
    // The hidden counter of an append or counter buffer: matched with its
    // storage block by name.
    struct Counter
    {
        std::string name;
        int binding;
        int offset;
    };

    // The name GL wrote into m_Name, terminated within the buffer.
    void TerminateName(GLsizei length) { m_Name[std::clamp<GLsizei>(length, 0, GLsizei(kMaxNameLength))] = '\0'; }
    GLint ResourceBinding(GLenum interface, GLuint index) const
    {
        const GLenum property = GL_BUFFER_BINDING;
        // The value stays -1 if the query writes nothing, which reads as no binding.
        GLint binding = -1;
        m_Api.gl.glGetProgramResourceiv(m_Program, interface, index, 1, &property, 1, nullptr, &binding);
        return binding;
    }

    // Uniform blocks, bound to the binding point equal to their index.
    void UniformBlocks()
    {
        m_Layout.m_ConstantBuffers.clear();
        GLint blocks = 0;
        m_Api.gl.glGetProgramiv(m_Program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        for (GLint block = 0; block < blocks; ++block)
        {
            GLsizei length = 0;
            m_Name[0] = '\0';
            m_Api.gl.glGetActiveUniformBlockName(m_Program, GLuint(block), GLsizei(kMaxNameLength), &length, m_Name);
            TerminateName(length);
            GLint size = 0;
            m_Api.gl.glGetActiveUniformBlockiv(m_Program, GLuint(block), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            if (block >= kMaxUniformBindings)
            {
                ErrorStringFormat("GLSL: uniform block '%s' has binding index %d, above the %d this device binds",
                                  m_Name, int(block), kMaxUniformBindings);
                // The block is left out of the layout, since the binding cache has no entry for
                // its index.
                continue;
            }
            // These blocks carry per-instance data and are flagged so, either by their exact name
            // or by a name that starts with the 15 characters of OmbraInstancing.
            const bool instancing = ShaderPropertyId(m_Name) == ShaderPropertyId("OmbraDrawCallInfo") ||
                                    std::strncmp(m_Name, "OmbraInstancing", 15) == 0;
            m_Api.gl.glUniformBlockBinding(m_Program, GLuint(block), GLuint(block));
            m_Layout.AddConstantBuffer(m_Name, size, block,
                                       instancing ? kGpuConstantBufferPerInstance : kGpuConstantBufferOrdinary);
        }
    }

    // Atomic-counter buffers: their bindings, in order.
    void AtomicCounterBuffers()
    {
        GLint count = 0;
        m_Api.gl.glGetProgramInterfaceiv(m_Program, GL_ATOMIC_COUNTER_BUFFER, GL_ACTIVE_RESOURCES, &count);
        // One entry is stored for every counter buffer, even where the binding is -1, because
        // AddCounter indexes this list with GL's own buffer index.
        for (GLint i = 0; i < count; ++i)
            m_Layout.m_AtomicCounterBindings.push_back(ResourceBinding(GL_ATOMIC_COUNTER_BUFFER, GLuint(i)));
    }

    // Reads the uniform's name (into m_Name), type, size and where its value
    // lives: a location, or an offset in a block.
    UniformQuery QueryUniform(GLint uniform)
    {
        UniformQuery query;
        GLsizei length = 0;
        m_Name[0] = '\0';
        m_Api.gl.glGetActiveUniform(m_Program, GLuint(uniform), GLsizei(kMaxNameLength), &length, &query.arraySize,
                                    &query.type, m_Name);
        TerminateName(length);
        // Built-in variables have no location to ask for. The caller tests the name again, as the
        // default query returned here does not tell that it was cut short.
        if (std::strncmp(m_Name, "gl_", 3) == 0)
            return query;
        // GL gives no location to members of uniform blocks or to atomic counters, so -1 leads on
        // to the offset and index queries below. Where uniform buffers are missing there is
        // nothing more to ask.
        query.location = m_Api.gl.glGetUniformLocation(m_Program, m_Name);
        if (query.location != -1 || !m_UniformBuffers)
            return query;
        const GLuint index = GLuint(uniform);
        GLint offset = -1, block = -1;
        m_Api.gl.glGetActiveUniformsiv(m_Program, 1, &index, GL_UNIFORM_OFFSET, &offset);
        m_Api.gl.glGetActiveUniformsiv(m_Program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &block);
        if (block < 0 && m_Resources)
        {
            const GLenum property = GL_ATOMIC_COUNTER_BUFFER_INDEX;
            m_Api.gl.glGetProgramResourceiv(m_Program, GL_UNIFORM, index, 1, &property, 1, nullptr,
                                            &query.atomicBuffer);
        }
        // From here on the location field holds a byte offset, inside the uniform block or inside
        // the atomic counter buffer.
        query.location = offset;
        // The block's index in the layout (blocks beyond the binding range
        // were skipped).
        if (block >= 0)
            for (std::size_t i = 0; i < m_Layout.m_ConstantBuffers.size(); ++i)
                if (m_Layout.m_ConstantBuffers[i].m_BindIndex == block)
                    query.constantBuffer = int(i);
        return query;
    }

    // The parameter's name without the cross-compiler's decorations: a
    // "hlslcc_mtx<R>x<C>" matrix stored as vectors, an array's "[0]", a
    // "hlslcc_zcmp" comparison sampler. False (after a report) for an array
    // that does not start at index 0.
    static bool ParseUniformName(std::string& parameter, UniformQuery& query, std::uint8_t& flags)
    {
        // The prefix with its "RxC" digits takes 13 characters. "hlslcc_mtx4x4Foo[0]", listed by
        // GL as 4 vec4 elements, becomes a mat4 with array size 4 / 4 = 1, and the name is cut to
        // "Foo". With 8 elements the size is 2 and the "[0]" stays for the array test below.
        if (parameter.compare(0, 10, "hlslcc_mtx") == 0 && parameter.size() > 13)
        {
            const int rows = parameter[10] - '0';
            const int columns = parameter[12] - '0';
            if (rows >= 2 && rows <= 4 && columns >= 2 && columns <= 4)
            {
                query.type = MatrixType(rows, columns);
                query.arraySize /= columns;
                parameter.erase(0, 13);
                if (parameter.size() > 3 && query.arraySize == 1 && parameter[parameter.size() - 3] == '[')
                    parameter.resize(parameter.size() - 3);
                // The type now says matrix while GL holds an array of vectors, so this flag is
                // what makes the upload use the vector calls.
                flags |= kGpuParamVectorArray;
            }
        }
        bool zeroIndex = false;
        if (IsUniformArrayName(parameter.c_str(), int(parameter.size()), query.arraySize, &zeroIndex))
        {
            if (!zeroIndex)
            {
                ErrorStringFormat("GLSL: unsupported array parameter '%s'", parameter.c_str());
                return false;
            }
            // Drops the three characters of "[0]", so that the parameter is found by its plain
            // name.
            parameter.resize(parameter.size() - 3);
            return true;
        }
        // Zero marks a value that is not an array. The upload relies on it: in a constant buffer
        // an array is written with a 16-byte stride, a single value without padding.
        query.arraySize = 0;
        if (parameter.compare(0, 11, "hlslcc_zcmp") == 0)
            parameter.erase(0, 11);
        return true;
    }

    // One uniform: an atomic counter, a value, a sampler on the next texture
    // unit, or an image.
    void Uniform(GLint uniform)
    {
        UniformQuery query = QueryUniform(uniform);
        if (std::strncmp(m_Name, "gl_", 3) == 0)
            return;
        std::string parameter = m_Name;
        std::uint8_t flags = 0;
        if (!ParseUniformName(parameter, query, flags))
            return;
        if (query.type == GL_UNSIGNED_INT_ATOMIC_COUNTER)
            return AddCounter(parameter, query);
        int baseType = 0, rows = 1, columns = 1;
        // The kinds are tried in turn: plain values, then samplers, then images. A type that
        // matches none of them adds no parameter.
        if (DescribeValueType(query.type, baseType, rows, columns))
        {
            if (rows > 1)
                flags |= kGpuParamMatrix;
            m_Layout.AddValueParam(parameter.c_str(), query.location, query.arraySize, baseType, rows, columns,
                                   query.constantBuffer, flags, m_UsedIds);
            return;
        }
        const int dimension = m_Api.GetTranslation().GetSamplerDimension(query.type);
        if (dimension != -1)
            return AddSampler(parameter, query, dimension);
        bool bufferImage = false;
        if (m_Compute && IsImageType(query.type, bufferImage))
        {
            GLint unit = 0;
            // An image uniform already holds its unit, so the unit is read from the program and
            // not assigned as it is for samplers.
            m_Api.gl.glGetUniformiv(m_Program, query.location, &unit);
            // Bit 30 of the index tells buffer images from texture images: unit 3 is stored as
            // 0x40000003 for a buffer image and as 3 otherwise.
            const int index = int(std::uint32_t(unit) | (bufferImage ? 0x40000000u : 0u));
            m_Layout.AddUAVParam(parameter.c_str(), index, unit, m_UsedIds);
        }
    }

    // "<buffer>_counter" is the hidden counter of the storage block
    // <buffer>; the buffer index comes from the driver and is checked.
    void AddCounter(const std::string& parameter, const UniformQuery& query)
    {
        constexpr std::size_t kSuffix = 8;  // "_counter"
        // At least nine characters are required, so that something is left of the name once the
        // suffix is cut off: "Foo_counter" belongs to the block "Foo". The location stored with it
        // is the counter's byte offset in its buffer.
        if (m_Compute && parameter.size() >= 9 &&
            parameter.compare(parameter.size() - kSuffix, kSuffix, "_counter") == 0 && query.atomicBuffer >= 0 &&
            std::size_t(query.atomicBuffer) < m_Layout.m_AtomicCounterBindings.size())
            m_Counters.push_back({parameter.substr(0, parameter.size() - kSuffix),
                                  m_Layout.m_AtomicCounterBindings[std::size_t(query.atomicBuffer)], query.location});
    }

    // Units come from the shader's own uniform count: refuse any that would
    // index past the device's unit tables.
    void AddSampler(const std::string& parameter, const UniformQuery& query, int dimension)
    {
        if (m_NextUnit >= kMaxTextureUnitsGLES)
        {
            ErrorStringFormat("GLSL: sampler '%s' needs texture unit %d; the device has %d", parameter.c_str(),
                              m_NextUnit, kMaxTextureUnitsGLES);
            return;
        }
        // The unit is taken only after the limit test, so units stay consecutive. The assignment
        // is stored in the program and need not be repeated when it is bound again.
        const int unit = m_NextUnit++;
        m_Api.gl.glUniform1i(query.location, unit);
        // Buffer textures are registered as buffers, with bit 31 set to mark that they are read
        // through a texture unit: unit 2 gives 0x80000002.
        if (IsTextureBufferSampler(query.type))
            m_Layout.AddBufferParam(parameter.c_str(), int(std::uint32_t(unit) | 0x80000000u), m_UsedIds);
        else
            m_Layout.AddTextureParam(parameter.c_str(), unit, -1, dimension, m_UsedIds);
    }

    // Storage blocks in binding order, each with its counter when one has
    // its name; counters without a block are buffers without binding.
    void StorageBlocks()
    {
        struct Block
        {
            std::string name;
            int binding;
        };
        std::vector<Block> blocks;
        GLint count = 0;
        m_Api.gl.glGetProgramInterfaceiv(m_Program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &count);
        for (GLint i = 0; i < count; ++i)
        {
            GLsizei length = 0;
            m_Name[0] = '\0';
            m_Api.gl.glGetProgramResourceName(m_Program, GL_SHADER_STORAGE_BLOCK, GLuint(i), GLsizei(kMaxNameLength),
                                              &length, m_Name);
            TerminateName(length);
            blocks.push_back({m_Name, ResourceBinding(GL_SHADER_STORAGE_BLOCK, GLuint(i))});
        }
        // The stable sort keeps GL's order for blocks with equal bindings, so the layout comes out
        // the same each time.
        std::stable_sort(blocks.begin(), blocks.end(),
                         [](const Block& a, const Block& b) { return a.binding < b.binding; });
        for (const Block& block : blocks)
        {
            int counterBinding = -1, counterOffset = -1;
            auto counter = std::find_if(m_Counters.begin(), m_Counters.end(),
                                        [&](const Counter& c) { return c.name == block.name; });
            if (counter != m_Counters.end())
            {
                counterBinding = counter->binding;
                counterOffset = counter->offset;
                // A matched counter is removed, so what remains after the loop is exactly the
                // counters that no block claimed.
                m_Counters.erase(counter);
            }
            m_Layout.AddBufferParam(block.name.c_str(), block.binding, m_UsedIds, counterBinding, counterOffset);
        }
        for (const Counter& counter : m_Counters)
            m_Layout.AddBufferParam(counter.name.c_str(), -1, m_UsedIds, counter.binding, counter.offset);
    }

    GraphicsApiGLES& m_Api;
    std::uint32_t m_Program;
    GpuProgramParameters& m_Layout;
    UsedPropertyIds* m_UsedIds;
    bool m_UniformBuffers = false;
    bool m_Compute = false;
    bool m_Resources = false;
    int m_NextUnit = 0;  // texture units count from 0 in uniform order
    std::vector<Counter> m_Counters;
    char m_Name[kMaxNameLength + 1] = {};
};
}  // namespace

// Expects a linked program that is also current, because reflection assigns sampler units as it
// goes.
void GlslGpuProgramGLES::ReflectProgram(std::uint32_t program, GpuProgramParameters& layout, UsedPropertyIds* usedIds)
{
    ProgramReflection(program, layout, usedIds).Run();
}

// --- parameter upload -------------------------------------------------------------------------------

void GlslGpuProgramGLES::ApplyGpuProgram(const GpuProgramParameters& layout, const std::uint8_t* buffer)
{
    ConstantBuffersGLES& constantBuffers = m_Device.GetConstantBuffers();
    if (m_Program != 0)
    {
        Bind();
        // Buffer bindings belong to the previous program, so they are reset before the loop below
        // sets the ones that this layout needs.
        constantBuffers.ResetBindings();
    }
    if (buffer == nullptr)
        return;
    // The parameter buffer has no length of its own: the layout bounds it.
    const std::uint8_t* end = buffer + std::max<std::size_t>(layout.m_BufferSizeEstimate, 4);
    const std::uint8_t* position = ApplyValueBlock(buffer, end, layout, -1);
    // Each block starts where the one before it ended. A null position means a malformed block,
    // and everything after it, textures included, is skipped, as there is no telling where the
    // next block begins.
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
    // The space left is divided by the record size instead of multiplying the count, so a huge
    // count cannot overflow and slip through.
    if (textures > std::size_t(end - position) / sizeof(GfxTextureBinding))
    {
        ErrorStringFormat("GLSL: parameter buffer names %u textures; its program declares %zu", textures,
                          layout.m_Textures.size());
        return;
    }
    if (textures != 0)
        m_Device.SetTextures(kShaderStageFragment, int(textures), reinterpret_cast<const GfxTextureBinding*>(position));
}

namespace
{
using GLEntries = GraphicsApiGLES::EntryPoints;
// The array uploads of loose uniforms, by component count.
constexpr PFNGLUNIFORM1FVPROC GLEntries::*kFloatUploads[4] = {&GLEntries::glUniform1fv, &GLEntries::glUniform2fv,
                                                              &GLEntries::glUniform3fv, &GLEntries::glUniform4fv};
constexpr PFNGLUNIFORM1UIVPROC GLEntries::*kUnsignedUploads[4] = {&GLEntries::glUniform1uiv, &GLEntries::glUniform2uiv,
                                                                  &GLEntries::glUniform3uiv, &GLEntries::glUniform4uiv};
constexpr PFNGLUNIFORM1IVPROC GLEntries::*kIntUploads[4] = {&GLEntries::glUniform1iv, &GLEntries::glUniform2iv,
                                                            &GLEntries::glUniform3iv, &GLEntries::glUniform4iv};

// Uploads `count` elements of `components` 32-bit words of the base type (0
// float, 5 unsigned, others signed) to a loose uniform.
void UploadUniformArray(const GraphicsApiGLES& api, int baseType, int components, GLint location, GLsizei count,
                        const std::uint32_t* words)
{
    // Three components select slot 2, the 3-component upload. The clamp keeps the table index
    // valid for any other count.
    const int slot = std::clamp(components, 1, 4) - 1;
    if (baseType == 0)
        (api.gl.*kFloatUploads[slot])(location, count, reinterpret_cast<const GLfloat*>(words));
    else if (baseType == 5)
        (api.gl.*kUnsignedUploads[slot])(location, count, reinterpret_cast<const GLuint*>(words));
    else
        (api.gl.*kIntUploads[slot])(location, count, reinterpret_cast<const GLint*>(words));
}
}  // namespace

// Reads one block of values, either the loose uniforms (constantBuffer -1) or those of one
// constant buffer, and uploads each one. Every value starts with a header word: the low half is
// its index in the layout, the high half its element count, so 0x00020005 means value 5 with two
// elements. Returns the position behind the end marker, or null if the data is malformed or runs
// out before the marker.
const std::uint8_t* GlslGpuProgramGLES::ApplyValueBlock(const std::uint8_t* position, const std::uint8_t* end,
                                                        const GpuProgramParameters& layout, int constantBuffer)
{
    ConstantBuffersGLES& constantBuffers = m_Device.GetConstantBuffers();
    ValueBlockTarget target;
    target.cb = constantBuffer >= 0 ? &layout.m_ConstantBuffers[std::size_t(constantBuffer)] : nullptr;
    const auto& values = target.cb != nullptr ? target.cb->m_Values : layout.m_Values;
    const std::uint32_t scalars = target.cb != nullptr ? target.cb->m_ScalarCount : layout.m_ScalarCount;
    const std::uint32_t vectors = target.cb != nullptr ? target.cb->m_VectorCount : layout.m_VectorCount;
    target.cbIndex = target.cb != nullptr ? constantBuffers.Find(target.cb->m_NameID, target.cb->m_Size) : -1;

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
        // Values are sorted in the layout as scalars, vectors, matrices, so the index alone gives
        // the kind. With 3 scalars and 2 vectors, index 2 is a scalar, 4 a vector and 5 a matrix.
        // The kinds take 4, 16 and 64 bytes per element in the buffer.
        const int kind = index < scalars ? 0 : index < scalars + vectors ? 1 : 2;
        const std::size_t elementBytes = kind == 0 ? 4 : kind == 1 ? 16 : 64;
        const std::uint32_t written = header >> 16;
        if (written > std::size_t(end - position) / elementBytes)
        {
            ErrorString("GLSL: parameter buffer ends inside a value");
            return nullptr;
        }
        // No more elements are uploaded than the shader declares, and a non-array counts as one.
        const std::uint32_t elements = std::min<std::uint32_t>(written, std::uint32_t(std::max(value.m_ArraySize, 1)));
        // Element data as floats, then the converted or reduced form (at
        // most 16 words per element either way).
        m_Scratch.resize(std::size_t(elements) * 32);
        float* data = reinterpret_cast<float*>(m_Scratch.data());
        std::memcpy(data, position, elements * elementBytes);
        // The position moves by the count that was written, not the clamped one, so that it lands
        // on the next header.
        position += written * elementBytes;
        if (kind == 2)
            UploadMatrices(target, value, elements);
        else
            UploadScalarsOrVectors(target, index, value, kind, elements);
    }
    return nullptr;
}

// Uploads 4x4 and 3x3 matrices from the scratch data, where every element is a full 16-float
// matrix stored by columns. Vector-array parameters go through the vector calls with one vector
// per column, so the count is multiplied by the number of columns.
void GlslGpuProgramGLES::UploadMatrices(const ValueBlockTarget& target,
                                        const GpuProgramParameters::ValueParameter& value, std::uint32_t elements)
{
    GraphicsApiGLES& api = *g_GraphicsApiGLES;
    ConstantBuffersGLES& constantBuffers = m_Device.GetConstantBuffers();
    const float* data = reinterpret_cast<const float*>(m_Scratch.data());
    const bool vectorArray = (value.m_Flags & kGpuParamVectorArray) != 0;
    if (value.m_RowCount == 4 && value.m_ColCount == 4)
    {
        if (target.cb != nullptr)
            constantBuffers.Update(target.cbIndex, value.m_Index, data, int(elements * 64));
        else if (vectorArray)
            api.gl.glUniform4fv(value.m_Index, GLsizei(elements * 4), data);
        else
            api.gl.glUniformMatrix4fv(value.m_Index, GLsizei(elements), GL_FALSE, data);
    }
    else if (value.m_RowCount == 3 && value.m_ColCount == 3)
    {
        // The GL calls for 3x3 uniforms take nine floats without gaps, while the source has four
        // per column. Column 1, row 2 of the first element moves from data[6] to reduced[5]. The
        // result goes to the second half of the scratch, so the source is not overwritten while it
        // is being read.
        float* reduced = reinterpret_cast<float*>(m_Scratch.data() + std::size_t(elements) * 16);
        for (std::uint32_t e = 0; e < elements; ++e)
            for (int column = 0; column < 3; ++column)
                for (int row = 0; row < 3; ++row)
                    reduced[e * 9 + column * 3 + row] = data[e * 16 + column * 4 + row];
        if (target.cb != nullptr)
            constantBuffers.Update(target.cbIndex, value.m_Index, reduced, int(elements * 36));
        else if (vectorArray)
            api.gl.glUniform3fv(value.m_Index, GLsizei(elements * 3), reduced);
        else
            api.gl.glUniformMatrix3fv(value.m_Index, GLsizei(elements), GL_FALSE, reduced);
    }
}

// Converts the elements to the parameter's base type without gaps, then writes them to the
// constant buffer or to a loose uniform, the latter through a cache of the last uploaded values.
void GlslGpuProgramGLES::UploadScalarsOrVectors(const ValueBlockTarget& target, std::uint32_t index,
                                                const GpuProgramParameters::ValueParameter& value, int kind,
                                                std::uint32_t elements)
{
    ConstantBuffersGLES& constantBuffers = m_Device.GetConstantBuffers();
    float* data = reinterpret_cast<float*>(m_Scratch.data());
    // The components each element really has, converted to the parameter's
    // base type.
    const int components = std::clamp<int>(value.m_ColCount, 1, 4);
    // Vectors always take four floats in the parameter buffer, even if the shader declares fewer:
    // a two-component array is read at 0, 1, 4, 5 and packed to 0, 1, 2, 3.
    const std::size_t stride = kind == 0 ? 1 : 4;
    std::uint32_t* packed = m_Scratch.data() + std::size_t(elements) * 16;
    for (std::uint32_t e = 0; e < elements; ++e)
        for (int c = 0; c < components; ++c)
            packed[e * components + c] = ConvertComponent(data[e * stride + c], value.m_Type);
    const std::size_t total = std::size_t(elements) * components;
    if (target.cb != nullptr)
    {
        // A single value is written without padding, so neighbouring values that share its 16
        // bytes stay untouched.
        if (value.m_ArraySize == 0)
            constantBuffers.Update(target.cbIndex, value.m_Index, packed, int(total * 4));
        else
        {
            // 16-byte stride, padded with zeros (the element data is no
            // longer needed: the padded form goes over it).
            std::uint32_t* padded = reinterpret_cast<std::uint32_t*>(data);
            // Only four words per element are cleared, well short of the packed data that starts
            // at sixteen words per element. Three floats of an array end up in words 0, 4 and 8 of
            // a 48-byte update.
            std::fill(padded, padded + std::size_t(elements) * 4, 0u);
            for (std::uint32_t e = 0; e < elements; ++e)
                std::memcpy(&padded[e * 4], &packed[e * components], std::size_t(components) * 4);
            constantBuffers.Update(target.cbIndex, value.m_Index, padded, int(elements * 16));
        }
        return;
    }
    // Loose uniforms are uploaded only when they changed.
    if (total <= 64 && index < m_ValueOffsets.size())
    {
        float* cached = m_ValueCache.data() + m_ValueOffsets[index];
        if (std::memcmp(cached, packed, total * 4) == 0)
            return;
        std::memcpy(cached, packed, total * 4);
    }
    UploadUniformArray(*g_GraphicsApiGLES, value.m_Type, components, value.m_Index, GLsizei(elements), packed);
}
