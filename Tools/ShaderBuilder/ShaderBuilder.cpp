// Index: keyword variants; reflection of the GLSL text; validation with
// glslangValidator; entries and records of one pass; the shader.

#include "Tools/ShaderBuilder/ShaderBuilder.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "Platform/System/StoredFiles.h"
#include "Runtime/GfxDevice/Programs/GlslHelpers.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/StoredForm/ProgramBlobEntry.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"
#include "Tools/ShaderBuilder/GlslValidator.h"
#include "Tools/ShaderBuilder/ShaderSource.h"

namespace
{
constexpr std::int32_t kGlesProgramType = 4;
constexpr std::int32_t kMetalVertexProgramType = 23;
constexpr std::int32_t kMetalFragmentProgramType = 24;
constexpr char kMetalEntryName[] = "xlatMtlMain";
constexpr const char* kVersionLine = "#version 300 es\n";

// --- keyword variants ---------------------------------------------------------------------------

// Every combination of one keyword per group, in order ("_" adds none).
std::vector<std::vector<std::string>> KeywordVariants(const std::vector<std::vector<std::string>>& groups)
{
    std::vector<std::vector<std::string>> variants{{}};
    for (const std::vector<std::string>& group : groups)
    {
        std::vector<std::vector<std::string>> next;
        for (const std::vector<std::string>& variant : variants)
        {
            for (const std::string& keyword : group)
            {
                std::vector<std::string> extended = variant;
                if (keyword != "_")
                    extended.push_back(keyword);
                next.push_back(std::move(extended));
            }
        }
        variants = std::move(next);
    }
    return variants;
}

std::string Defines(const std::vector<std::string>& keywords)
{
    std::string defines;
    for (const std::string& keyword : keywords)
        defines += "#define " + keyword + " 1\n";
    return defines;
}

// The code of a Metal entry in the Metal back end's program format: the
// source's offset (32 bits, little end first), the entry point's name ending
// in zero, then the source. The stand-in runs no shader code, so the source
// only declares the entry point of the stage; what the program binds comes
// from the entry's reflection, the same as the OpenGL ES program's.
std::vector<std::uint8_t> MetalStandInCode(bool vertex)
{
    const std::string source = vertex ? "vertex float4 xlatMtlMain();\n" : "fragment half4 xlatMtlMain();\n";
    const std::uint32_t offset = 4 + sizeof(kMetalEntryName);
    std::vector<std::uint8_t> code;
    for (int i = 0; i < 4; ++i)
        code.push_back(std::uint8_t(offset >> (8 * i)));
    code.insert(code.end(), kMetalEntryName, kMetalEntryName + sizeof(kMetalEntryName));
    code.insert(code.end(), source.begin(), source.end());
    return code;
}

// The Metal entry's values live in one constant buffer, "$Globals", bound
// at buffer index 0 of the stage: in declaration order, each at the next
// offset its alignment allows (a scalar 4, two components 8, three or four
// 16, a matrix 16; array elements 16 apart), the size rounded to 16. The
// OpenGL ES entry keeps them as separate uniforms.
constexpr char kMetalGlobalsName[] = "$Globals";

void MoveValuesIntoMetalGlobals(SerializedSubProgram& entry)
{
    struct Value
    {
        bool matrix;
        std::size_t index;  // into the entry's list of its kind
        std::int32_t order;
    };
    std::vector<Value> values;
    for (std::size_t i = 0; i < entry.m_VectorParams.size(); ++i)
        values.push_back({false, i, entry.m_VectorParams[i].m_Index});
    for (std::size_t i = 0; i < entry.m_MatrixParams.size(); ++i)
        values.push_back({true, i, entry.m_MatrixParams[i].m_Index});
    if (values.empty())
        return;
    std::sort(values.begin(), values.end(), [](const Value& a, const Value& b) { return a.order < b.order; });
    const std::vector<VectorParameter> vectors = std::move(entry.m_VectorParams);
    const std::vector<MatrixParameter> matrices = std::move(entry.m_MatrixParams);
    entry.m_VectorParams.clear();
    entry.m_MatrixParams.clear();
    entry.AddConstantBuffer(kMetalGlobalsName, 0);
    std::int32_t offset = 0;
    const auto place = [&offset](std::int32_t size, std::int32_t alignment, std::int32_t count) {
        const std::int32_t at = (offset + alignment - 1) / alignment * alignment;
        offset = at + (count > 0 ? count * ((size + 15) / 16 * 16) : size);
        return at;
    };
    for (const Value& value : values)
    {
        if (value.matrix)
        {
            const MatrixParameter& m = matrices[value.index];
            entry.AddMatrixParam(m.m_Name.c_str(), place(16 * m.m_RowCount, 16, m.m_ArraySize), m.m_ArraySize, m.m_Type,
                                 m.m_RowCount);
            continue;
        }
        const VectorParameter& v = vectors[value.index];
        const std::int32_t alignment = v.m_Dim <= 1 ? 4 : v.m_Dim == 2 ? 8 : 16;
        entry.AddVectorParam(v.m_Name.c_str(), place(4 * v.m_Dim, alignment, v.m_ArraySize), v.m_ArraySize, v.m_Type,
                             v.m_Dim);
    }
    entry.m_ConstantBuffers.back().m_Size = (offset + 15) / 16 * 16;
    entry.AddConstantBufferBinding(kMetalGlobalsName, 0);
}

// --- reflection of the GLSL text ------------------------------------------------------------------

struct UniformType
{
    const char* name;
    int kind;  // 0 vector, 1 matrix, 2 texture
    int valueType;
    int size;  // columns of a vector, rows of a matrix, dimension of a texture
};
constexpr UniformType kUniformTypes[] = {
    {"float", 0, 0, 1},
    {"vec2", 0, 0, 2},
    {"vec3", 0, 0, 3},
    {"vec4", 0, 0, 4},
    {"int", 0, 1, 1},
    {"ivec2", 0, 1, 2},
    {"ivec3", 0, 1, 3},
    {"ivec4", 0, 1, 4},
    {"bool", 0, 2, 1},
    {"uint", 0, 5, 1},
    {"uvec4", 0, 5, 4},
    {"mat2", 1, 0, 2},
    {"mat3", 1, 0, 3},
    {"mat4", 1, 0, 4},
    {"sampler2D", 2, 0, 2},
    {"sampler3D", 2, 0, 3},
    {"samplerCube", 2, 0, 4},
    {"sampler2DArray", 2, 0, 5},
    {"sampler2DShadow", 2, 0, 2},
};

// Vertex inputs and the source channel each reads.
struct VertexInput
{
    const char* name;
    int channel;
};
constexpr VertexInput kVertexInputs[] = {
    {"in_POSITION0", 0}, {"in_NORMAL0", 1},   {"in_COLOR0", 2},    {"in_TEXCOORD0", 3},
    {"in_TEXCOORD1", 4}, {"in_TEXCOORD2", 5}, {"in_TEXCOORD3", 6}, {"in_TANGENT0", 7},
};

// Where a block member lies under the std140 rules: scalars align to 4,
// two components to 8, three and four to 16, a matrix is its columns of
// four; array elements (and matrix columns) are 16 bytes apart.
struct Std140Placement
{
    int alignment;
    int size;
};
Std140Placement PlaceStd140(const UniformType& type, int arraySize)
{
    const int columns = type.kind == 1 ? type.size : 1;
    if (arraySize > 0 || type.kind == 1)
        return {16, 16 * columns * std::max(arraySize, 1)};
    return {type.size == 1 ? 4 : type.size == 2 ? 8 : 16, 4 * type.size};
}

// --- the text a variant compiles --------------------------------------------------------------

// A condition of #if / #elif over the macros defined so far: defined(X),
// defined X, !, &&, ||, parentheses and numbers; a bare name is 1 when it
// is defined (the variants' keywords are defined to 1), else 0.
class ConditionParser
{
public:
    ConditionParser(const std::string& text, const std::set<std::string>& macros) : m_Text(text), m_Macros(macros) {}
    bool Evaluate() { return Or(); }

private:
    void Skip()
    {
        while (m_At < m_Text.size() && std::isspace(static_cast<unsigned char>(m_Text[m_At])))
            ++m_At;
    }
    bool Take(const char* token)
    {
        Skip();
        const std::size_t length = std::strlen(token);
        if (m_Text.compare(m_At, length, token) != 0)
            return false;
        m_At += length;
        return true;
    }
    std::string Name()
    {
        Skip();
        const std::size_t start = m_At;
        while (m_At < m_Text.size() && (std::isalnum(static_cast<unsigned char>(m_Text[m_At])) || m_Text[m_At] == '_'))
            ++m_At;
        return m_Text.substr(start, m_At - start);
    }
    bool Or()
    {
        bool value = And();
        while (Take("||"))
            value = And() || value;
        return value;
    }
    bool And()
    {
        bool value = Unary();
        while (Take("&&"))
            value = Unary() && value;
        return value;
    }
    bool Unary()
    {
        if (Take("!"))
            return !Unary();
        if (Take("("))
        {
            const bool value = Or();
            Take(")");
            return value;
        }
        const std::string name = Name();
        if (name == "defined")
        {
            const bool parenthesised = Take("(");
            const bool value = m_Macros.count(Name()) != 0;
            if (parenthesised)
                Take(")");
            return value;
        }
        if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0])))
            return std::stol(name) != 0;
        return m_Macros.count(name) != 0;
    }

    const std::string& m_Text;
    const std::set<std::string>& m_Macros;
    std::size_t m_At = 0;
};

// Whether `c` is a word character of the expressions below (\w).
bool IsWordCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Calls `each` with the matches of `pattern` in `text`, in order, as
// std::sregex_iterator finds them, for an expression whose every match
// begins with `word` at a word boundary: the expression is tried only where
// the word starts after one. (Tried at every position, std::regex looks up
// the locale's character classes at each, which made these scans most of a
// data build's time.) Stops, answering false, when `each` does.
template <class Each>
bool ForEachWordMatch(const std::string& text, const std::string& word, const std::regex& pattern, Each each)
{
    std::size_t from = 0;
    while ((from = text.find(word, from)) != std::string::npos)
    {
        std::smatch match;
        auto flags = std::regex_constants::match_continuous;
        if (from > 0)
            flags |= std::regex_constants::match_prev_avail;
        if ((from > 0 && IsWordCharacter(text[from - 1])) ||
            !std::regex_search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), match, pattern, flags))
        {
            ++from;
            continue;
        }
        if (!each(match))
            return false;
        from = static_cast<std::size_t>(match[0].second - text.begin());
    }
    return true;
}

// The lines of a stage's text the preprocessor keeps: conditional blocks
// evaluated with the macros the text defines before them.
std::string ActiveText(const std::string& text)
{
    static const std::regex directive(R"(^\s*#\s*(\w+)\s*(.*)$)");
    std::set<std::string> macros;
    // Per open conditional: whether its taken branch is being read, whether
    // a branch was taken already, and whether the text around it is read.
    struct Open
    {
        bool active;
        bool taken;
        bool outer;
    };
    std::vector<Open> open;
    const auto reading = [&open] { return open.empty() || open.back().active; };
    std::istringstream lines(text);
    std::string line, kept;
    while (std::getline(lines, line))
    {
        // Only a line whose first character after blanks is '#' can match.
        const std::size_t first = line.find_first_not_of(" \t\n\v\f\r");
        std::smatch match;
        if (first == std::string::npos || line[first] != '#' || !std::regex_match(line, match, directive))
        {
            if (reading())
                kept += line + "\n";
            continue;
        }
        const std::string what = match[1], rest = match[2];
        const bool outer = reading();
        if (what == "ifdef" || what == "ifndef" || what == "if")
        {
            bool value = false;
            if (what == "if")
                value = ConditionParser(rest, macros).Evaluate();
            else
            {
                std::istringstream name(rest);
                std::string macro;
                name >> macro;
                value = (macros.count(macro) != 0) == (what == "ifdef");
            }
            open.push_back({outer && value, value, outer});
        }
        else if ((what == "elif" || what == "else") && !open.empty())
        {
            Open& block = open.back();
            const bool value = what == "else" || ConditionParser(rest, macros).Evaluate();
            block.active = block.outer && !block.taken && value;
            block.taken = block.taken || value;
        }
        else if (what == "endif" && !open.empty())
            open.pop_back();
        else if (outer)
        {
            if (what == "define")
            {
                std::istringstream name(rest);
                std::string macro;
                name >> macro;
                macros.insert(macro.substr(0, macro.find('(')));
            }
            kept += line + "\n";
        }
    }
    return kept;
}

// Uniform blocks ("uniform <Name> { <members> };", with or without a
// layout qualifier) become constant buffers after the loose values: each
// member at its std140 offset, the size rounded to 16. A block's binding is
// one past its place among the stage's blocks (the Metal entry's loose
// values take buffer 0; OpenGL ES binds blocks by its own reflection).
bool ReflectUniformBlocks(const std::string& text, SerializedSubProgram& record, std::string& error)
{
    static const std::regex block(R"(\buniform\s+(\w+)\s*\{([^}]*)\}\s*;)");
    static const std::regex member(R"(\b(?:(?:lowp|mediump|highp)\s+)?(\w+)\s+(\w+)\s*(?:\[\s*(\d+)\s*\])?\s*;)");
    int binding = 1;
    return ForEachWordMatch(text, "uniform", block, [&](const std::smatch& it) {
        const std::string name = it[1];
        const std::string body = it[2];
        record.AddConstantBuffer(name.c_str(), 0);
        int offset = 0;
        for (std::sregex_iterator m(body.begin(), body.end(), member), end; m != end; ++m)
        {
            const std::string type = (*m)[1];
            const std::string memberName = (*m)[2];
            const int arraySize = (*m)[3].matched ? std::stoi((*m)[3]) : 0;
            const UniformType* found = nullptr;
            for (const UniformType& row : kUniformTypes)
                if (type == row.name && row.kind != 2)
                    found = &row;
            if (found == nullptr)
            {
                error = "member '" + memberName + "' of uniform block '" + name + "' has the type '" + type +
                        "', which the engine does not bind";
                return false;
            }
            const Std140Placement placement = PlaceStd140(*found, arraySize);
            offset = (offset + placement.alignment - 1) / placement.alignment * placement.alignment;
            if (found->kind == 0)
                record.AddVectorParam(memberName.c_str(), offset, arraySize, found->valueType, found->size);
            else
                record.AddMatrixParam(memberName.c_str(), offset, arraySize, found->valueType, found->size);
            offset += placement.size;
        }
        record.m_ConstantBuffers.back().m_Size = (offset + 15) / 16 * 16;
        record.AddConstantBufferBinding(name.c_str(), binding++);
        return true;
    });
}

// Fills the record's parameters (and, for the vertex stage, its channel
// bindings) from the declarations of the stage text; false with a message
// for what the engine cannot bind.
bool Reflect(const std::string& text, bool vertex, SerializedSubProgram& record, std::string& error)
{
    static const std::regex uniform(
        R"(\buniform\s+(?:(?:lowp|mediump|highp)\s+)?(\w+)\s+(\w+)\s*(?:\[\s*(\d+)\s*\])?\s*;)");
    static const std::regex input(R"(\bin\s+(?:(?:lowp|mediump|highp)\s+)?\w+\s+(\w+)\s*;)");
    int valueIndex = 0;
    int textureUnit = 0;
    const bool reflected = ForEachWordMatch(text, "uniform", uniform, [&](const std::smatch& it) {
        const std::string type = it[1];
        const std::string name = it[2];
        const int arraySize = it[3].matched ? std::stoi(it[3]) : 0;
        const UniformType* found = nullptr;
        for (const UniformType& row : kUniformTypes)
            if (type == row.name)
                found = &row;
        if (found == nullptr)
        {
            error = "uniform '" + name + "' has the type '" + type + "', which the engine does not bind";
            return false;
        }
        if (found->kind == 0)
            record.AddVectorParam(name.c_str(), valueIndex++, arraySize, found->valueType, found->size);
        else if (found->kind == 1)
            record.AddMatrixParam(name.c_str(), valueIndex++, arraySize, found->valueType, found->size);
        else
        {
            record.AddTextureParam(name.c_str(), textureUnit, textureUnit, found->size);
            ++textureUnit;
        }
        return true;
    });
    if (!reflected)
        return false;
    // Blocks as the variant compiles them: a block inside a keyword's
    // conditional is a constant buffer only of the variants that have it.
    if (!ReflectUniformBlocks(ActiveText(text), record, error))
        return false;
    if (!vertex)
        return true;
    return ForEachWordMatch(text, "in", input, [&](const std::smatch& it) {
        const std::string name = it[1];
        const VertexInput* found = nullptr;
        for (const VertexInput& row : kVertexInputs)
            if (name == row.name)
                found = &row;
        if (found == nullptr)
        {
            error = "vertex input '" + name +
                    "' is not one of in_POSITION0, in_NORMAL0, in_COLOR0, "
                    "in_TEXCOORD0-3, in_TANGENT0";
            return false;
        }
        core::string invalid;
        if (!record.AddChannelBinding(found->channel, kFirstVertexInputTarget + found->channel, true, &invalid))
        {
            error = invalid.c_str();
            return false;
        }
        return true;
    });
}

// --- validation ----------------------------------------------------------------------------------

// "ERROR: 0:<line>: <message>" lines as "<file>:<line>: <message>".
void AddValidatorErrors(const std::string& fileName, const std::string& output, const char* context,
                        std::vector<std::string>& errors)
{
    static const std::regex located(R"(^ERROR: \d+:(\d+): (.*)$)");
    std::istringstream lines(output);
    std::string line;
    bool any = false;
    while (std::getline(lines, line))
    {
        std::smatch match;
        if (std::regex_match(line, match, located))
        {
            std::string message = match[2].str();
            message.erase(message.find_last_not_of(" \r") + 1);
            errors.push_back(fileName + ":" + match[1].str() + ": " + message + " (" + context + ")");
            any = true;
        }
    }
    if (!any)
        errors.push_back(fileName + ": " + output + " (" + context + ")");
}

// --- the builder ---------------------------------------------------------------------------------

class Compiler
{
public:
    Compiler(const std::string& fileName, const ShaderBuildOptions& options, BuiltShader& built,
             std::vector<std::string>& errors)
        : m_FileName(fileName), m_Options(options), m_Built(built), m_Errors(errors)
    {
    }

    bool Compile(const ShaderSourceDescription& source);

private:
    void Fail(int line, const std::string& message)
    {
        m_Errors.push_back(m_FileName + ":" + std::to_string(line) + ": " + message);
    }
    bool Validate(const ShaderSourcePass& pass, const std::string& defines, const std::string& keywordsText);
    bool CompilePass(const ShaderSourcePass& source, SerializedPass& pass);
    bool AddVariant(const ShaderSourcePass& source, const std::vector<std::string>& keywords, SerializedPass& pass);

    const std::string& m_FileName;
    const ShaderBuildOptions& m_Options;
    BuiltShader& m_Built;
    std::vector<std::string>& m_Errors;
    ProgramBlobBuilder m_Gles;
    ProgramBlobBuilder m_Metal;
    std::int32_t m_NextProgramID = 0;
    bool m_ValidatorMissing = false;
};

bool Compiler::Validate(const ShaderSourcePass& pass, const std::string& defines, const std::string& keywordsText)
{
    bool ok = true;
    for (const GlslStage stage : {GlslStage::Vertex, GlslStage::Fragment})
    {
        if (m_ValidatorMissing)
            return false;
        const bool vertex = stage == GlslStage::Vertex;
        // "#line" makes the validator count the pass's lines as the file does.
        const std::string text = std::string(kVersionLine) + (vertex ? "#define VERTEX 1\n" : "#define FRAGMENT 1\n") +
                                 defines + "#line " + std::to_string(pass.codeFirstLine) + "\n" + pass.code;
        const GlslValidation result = ValidateGlslStage(m_Options.validator, stage, text);
        if (result.ok)
            continue;
        ok = false;
        if (result.validatorMissing)
        {
            m_ValidatorMissing = true;
            m_Errors.push_back(m_FileName + ": " + result.output);
            return false;
        }
        const std::string context = std::string(vertex ? "vertex" : "fragment") + " stage of pass '" +
                                    pass.state.m_Name.c_str() + "'" +
                                    (keywordsText.empty() ? std::string() : ", keywords " + keywordsText);
        AddValidatorErrors(m_FileName, result.output, context.c_str(), m_Errors);
    }
    return ok;
}

bool Compiler::AddVariant(const ShaderSourcePass& source, const std::vector<std::string>& keywords,
                          SerializedPass& pass)
{
    std::string keywordsText;
    ShaderKeywordSet keywordSet;
    for (const std::string& keyword : keywords)
    {
        keywordsText += (keywordsText.empty() ? "" : " ") + keyword;
        keywordSet.Enable(GetOrCreateKeywordIndex(keyword.c_str()));
    }
    const std::string defines = Defines(keywords);
    if (!Validate(source, defines, keywordsText))
        return false;

    const std::string code = std::string(kVersionLine) + defines + source.code;
    const core::string whole(code.c_str());
    core::string withoutVertex;
    core::string rest;
    const core::string vertexBlock = ExtractIfdefBlocks("VERTEX", whole, &withoutVertex);
    const core::string fragmentBlock = ExtractIfdefBlocks("FRAGMENT", withoutVertex, &rest);
    const std::string common(rest.c_str(), rest.size());
    const std::string stageTexts[2] = {common + vertexBlock.c_str(), common + fragmentBlock.c_str()};

    for (int stage = 0; stage < 2; ++stage)
    {
        const bool vertex = stage == 0;
        SerializedSubProgram entry;
        entry.m_KeywordSet = keywordSet;
        std::string error;
        if (!Reflect(stageTexts[stage], vertex, entry, error))
        {
            Fail(source.codeFirstLine, error);
            return false;
        }
        // OpenGL ES: the vertex variant holds the whole text, which the back
        // end splits into its stages; the fragment variant holds none.
        entry.m_GpuProgramType = kGlesProgramType;
        if (vertex)
            entry.m_Code.assign(reinterpret_cast<const std::uint8_t*>(code.data()),
                                reinterpret_cast<const std::uint8_t*>(code.data() + code.size()));
        dynamic_array<std::uint8_t> bytes(kMemTempAlloc);
        WriteBlobEntry(entry, bytes);
        const std::uint32_t index = m_Gles.AddEntry(bytes);

        entry.m_GpuProgramType = vertex ? kMetalVertexProgramType : kMetalFragmentProgramType;
        const std::vector<std::uint8_t> metalCode = MetalStandInCode(vertex);
        entry.m_Code.assign(metalCode.data(), metalCode.data() + metalCode.size());
        MoveValuesIntoMetalGlobals(entry);
        bytes.clear();
        WriteBlobEntry(entry, bytes);
        m_Metal.AddEntry(bytes);

        SerializedSubProgram record;
        record.m_BlobIndex = index;
        record.m_KeywordSet = keywordSet;
        pass.m_Programs[vertex ? kProgramSlotVertex : kProgramSlotFragment].m_SubPrograms.push_back(record);
    }
    return true;
}

bool Compiler::CompilePass(const ShaderSourcePass& source, SerializedPass& pass)
{
    pass.m_Type = source.type;
    if (source.type == kSerializedPassUse)
    {
        pass.m_UseName = source.useName;
        const size_t slash = source.useName.rfind('/');
        if (slash != core::string::npos && slash != 0)
            m_Built.usedShaders.push_back(core::string(source.useName.substr(0, slash)));
        return true;
    }
    if (source.type == kSerializedPassGrab)
    {
        pass.m_TextureName = source.textureName;
        pass.m_Tags = source.state.m_Tags;
        return true;
    }
    pass.m_State = source.state;
    pass.m_State.gpuProgramID = m_NextProgramID++;
    // A pass with an "INSTANCING_ON" variant can be drawn instanced.
    for (const std::vector<std::string>& group : source.keywordGroups)
        if (std::find(group.begin(), group.end(), "INSTANCING_ON") != group.end())
            pass.m_HasInstancingVariant = true;
    pass.m_ProgramMask = (1u << kProgramSlotVertex) | (1u << kProgramSlotFragment);
    bool ok = true;
    for (const std::vector<std::string>& keywords : KeywordVariants(source.keywordGroups))
        ok = AddVariant(source, keywords, pass) && ok;
    return ok;
}

bool Compiler::Compile(const ShaderSourceDescription& source)
{
    SerializedShader& parsed = m_Built.parsedForm;
    parsed = SerializedShader();
    parsed.m_Name = source.name;
    parsed.m_FallbackName = source.fallback;
    parsed.m_PropInfo.m_Props = source.properties;
    if (!source.fallback.empty())
        m_Built.usedShaders.push_back(source.fallback);
    bool ok = true;
    for (const ShaderSourceSubShader& subSource : source.subShaders)
    {
        SerializedSubShader& subShader = parsed.m_SubShaders.emplace_back();
        subShader.m_Tags = subSource.tags;
        subShader.m_LOD = subSource.lod;
        for (const ShaderSourcePass& passSource : subSource.passes)
            ok = CompilePass(passSource, subShader.m_Passes.emplace_back()) && ok;
    }
    if (!ok)
        return false;
    m_Gles.Build(m_Built.glesBlob);
    m_Metal.Build(m_Built.metalBlob);
    std::vector<std::pair<std::uint32_t, dynamic_array<std::uint8_t>>> blobs;
    blobs.emplace_back(kShaderPlatformGLES3x, m_Built.glesBlob);
    blobs.emplace_back(kShaderPlatformMetal, m_Built.metalBlob);
    if (!BuildShaderBlobTable(blobs, m_Built.blobTable))
    {
        m_Errors.push_back(m_FileName + ": the compiled programs are too large to store");
        return false;
    }
    return true;
}
}  // namespace

ShaderBuilderRegistries::ShaderBuilderRegistries()
{
    if ((m_PropertyNames = !AreFastPropertyNamesInitialized()))
        InitializeFastPropertyNames();
    if ((m_Keywords = !IsKeywordRegistryInitialized()))
        InitKeywordRegistry();
    if ((m_Tags = !AreShaderTagsInitialized()))
        InitializeShaderTags();
}

ShaderBuilderRegistries::~ShaderBuilderRegistries()
{
    if (m_Tags)
        CleanupShaderTags();
    if (m_Keywords)
        CleanupKeywordRegistry();
    if (m_PropertyNames)
        CleanupFastPropertyNames();
}

bool CompileShaderSource(const std::string& fileName, const std::string& text, const ShaderBuildOptions& options,
                         BuiltShader& built, std::vector<std::string>& errors)
{
    ShaderSourceDescription description;
    if (!ParseShaderSource(fileName, text, description, errors))
        return false;
    return Compiler(fileName, options, built, errors).Compile(description);
}

bool CompileShaderFile(const std::string& assetsFolder, const std::string& relativePath,
                       const ShaderBuildOptions& options, BuiltShader& built, std::vector<std::string>& errors)
{
    namespace fs = std::filesystem;
    const fs::path relative(relativePath);
    bool escapes = relative.empty() || relative.is_absolute();
    for (const fs::path& part : relative.lexically_normal())
        escapes = escapes || part == "..";
    if (escapes)
    {
        errors.push_back(relativePath + ": a shader path must stay inside the assets folder");
        return false;
    }
    const fs::path path = fs::path(assetsFolder) / relative;
    if (!ResolvesInsideFolder(assetsFolder, path.string()))
    {
        errors.push_back(relativePath +
                         ": a shader path must stay inside the assets folder (it leads out through a link)");
        return false;
    }
    std::string text;
    return ReadShaderSource(path.string(), relativePath, text, errors) &&
           CompileShaderSource(relativePath, text, options, built, errors);
}

bool ReadShaderSource(const std::string& path, const std::string& name, std::string& text,
                      std::vector<std::string>& errors)
{
    std::string reason;
    switch (ReadFileBounded(path, kMaxShaderSourceBytes, text, reason))
    {
    case StoredFileRead::Read: return true;
    case StoredFileRead::Missing: errors.push_back(name + ": cannot be read: there is no such file"); return false;
    case StoredFileRead::TooLarge:
    case StoredFileRead::Failed: errors.push_back(name + ": cannot be read: " + reason); return false;
    }
    return false;
}

void ApplyBuiltShader(BuiltShader& built, Shader& shader)
{
    *shader.GetParsedForm() = built.parsedForm;
    shader.SetName(built.parsedForm.m_Name.c_str());
    shader.SetBlobTableToWrite(&built.blobTable);
}
