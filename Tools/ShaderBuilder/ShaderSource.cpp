// Index: tokens and numbers; value tables of the render state; the pragma
// lines (shader, properties, structure, tags, state, keywords); the line
// loop that cuts the code of each pass.

#include "Tools/ShaderBuilder/ShaderSource.h"

#include <charconv>
#include <cstring>
#include <initializer_list>
#include <span>
#include <sstream>

#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"

namespace
{
// --- tokens and numbers -----------------------------------------------------------------------

// Whitespace-separated tokens; double quotes group spaces into a token and
// are dropped.
std::vector<std::string> Tokenize(const std::string& text)
{
    // The two flags differ on purpose: quoted says whether spaces are literal, while inToken says
    // whether a token exists even if its text is empty. So `property _A "" x` keeps the empty
    // third token instead of losing it and shifting the rest.
    std::vector<std::string> tokens;
    std::string current;
    bool inToken = false;
    bool quoted = false;
    for (char c : text)
    {
        if (c == '"')
        {
            // A quote toggles the mode without ending the token, so `a"b c"d` is the single token
            // `ab cd`. A quote left open makes the rest of the line one token.
            quoted = !quoted;
            inToken = true;
            continue;
        }
        if (!quoted && (c == ' ' || c == '\t' || c == '\r'))
        {
            if (inToken)
                tokens.push_back(current);
            current.clear();
            inToken = false;
            continue;
        }
        current += c;
        inToken = true;
    }
    if (inToken)
        tokens.push_back(current);
    return tokens;
}

bool ParseFloat(const std::string& text, float& value)
{
    // from_chars ignores the locale and accepts neither leading spaces nor a plus sign. Comparing
    // end with last refuses trailing text: "1.5" passes, but "1.5x" stops at the x and fails, as
    // does an empty string.
    const char* first = text.c_str();
    const char* last = first + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last;
}

// --- value tables -------------------------------------------------------------------------------

struct NamedValue
{
    // Names are compared exactly, including case, and the value is stored as a float because
    // render-state values are floats.
    const char* name;
    int value;
};

constexpr NamedValue kCompareFunctions[] = {{"Never", 1},  {"Less", 2},    {"Equal", 3},
                                            {"LEqual", 4}, {"Greater", 5}, {"NotEqual", 6},
                                            {"GEqual", 7}, {"Always", 8},  {"Disabled", 0}};
constexpr NamedValue kCullModes[] = {{"Off", 0}, {"Front", 1}, {"Back", 2}};
constexpr NamedValue kOnOff[] = {{"Off", 0}, {"On", 1}};
constexpr NamedValue kBlendFactors[] = {{"Zero", 0},
                                        {"One", 1},
                                        {"DstColor", 2},
                                        {"SrcColor", 3},
                                        {"OneMinusDstColor", 4},
                                        {"SrcAlpha", 5},
                                        {"OneMinusSrcColor", 6},
                                        {"DstAlpha", 7},
                                        {"OneMinusDstAlpha", 8},
                                        {"SrcAlphaSaturate", 9},
                                        {"OneMinusSrcAlpha", 10}};
constexpr NamedValue kBlendOps[] = {{"Add", 0}, {"Sub", 1}, {"RevSub", 2}, {"Min", 3}, {"Max", 4}};
constexpr NamedValue kStencilOps[] = {{"Keep", 0},    {"Zero", 1},   {"Replace", 2},  {"IncrSat", 3},
                                      {"DecrSat", 4}, {"Invert", 5}, {"IncrWrap", 6}, {"DecrWrap", 7}};

// Holds the state of one walk through a source text. Parse feeds it line by line, HandlePragma
// passes each directive to a handler, and the handlers write straight into the description at the
// current subshader or pass. An instance serves one text, because the line count and failure flag
// are never reset.
class SourceParser
{
public:
    SourceParser(const std::string& fileName, ShaderSourceDescription& description, std::vector<std::string>& errors)
        : m_FileName(fileName), m_Description(description), m_Errors(errors)
    {
    }

    bool Parse(const std::string& text);

private:
    void Fail(const std::string& message)
    {
        // Records the error and lets parsing go on, so one run can report several. It returns
        // void, which lets the handlers write `return Fail(...)` to report and leave in one
        // statement.
        m_Errors.push_back(m_FileName + ":" + std::to_string(m_Line) + ": " + message);
        m_Failed = true;
    }
    void HandlePragma(const std::vector<std::string>& tokens);
    void HandleProperty(const std::vector<std::string>& tokens);
    void HandleTags(const std::vector<std::string>& tokens);
    void HandleState(const std::vector<std::string>& tokens);
    void HandleStencil(const std::vector<std::string>& tokens);
    ShaderSourcePass* NewPass(std::int32_t type);
    void EndPassCode();

    // A render-state value: a name of the table, a number, or "[_Property]".
    bool Value(const std::string& token, std::span<const NamedValue> table, SerializedShaderFloatValue& value);

    // The three references are borrowed, so the file name, description and error list must outlive
    // the parser.
    const std::string& m_FileName;
    ShaderSourceDescription& m_Description;
    std::vector<std::string>& m_Errors;
    int m_Line = 0;
    bool m_Failed = false;
    bool m_HasName = false;
    // Points at the last element of the description's subshaders. It is replaced whenever one is
    // added, since growing the vector may move the elements.
    ShaderSourceSubShader* m_SubShader = nullptr;
    ShaderSourcePass* m_Pass = nullptr;  // the pass whose code the lines are
    std::vector<std::string> m_Lines;
};

// Tries a property reference first, then the table, then a plain number, so for ZTest both
// "LEqual" and "4" give 4. With an empty table only references and numbers are accepted. A failure
// is already reported here and leaves the value as it was, which is why most callers ignore the
// result.
bool SourceParser::Value(const std::string& token, std::span<const NamedValue> table, SerializedShaderFloatValue& value)
{
    // The size test keeps "[]" from becoming a reference with an empty name. For "[_Cull]" the
    // substring below drops both brackets and gives "_Cull".
    if (token.size() > 2 && token.front() == '[' && token.back() == ']')
    {
        value.val = 0.0f;
        value.name.Init(core::string(token.substr(1, token.size() - 2)).c_str());
        return true;
    }
    for (const NamedValue& row : table)
    {
        if (token == row.name)
        {
            value = SerializedShaderFloatValue(float(row.value));
            return true;
        }
    }
    float number = 0.0f;
    if (ParseFloat(token, number))
    {
        value = SerializedShaderFloatValue(number);
        return true;
    }
    Fail("unknown render-state value '" + token + "'");
    return false;
}

// --- the pragma lines ---------------------------------------------------------------------------

void SourceParser::HandleProperty(const std::vector<std::string>& tokens)
{
    // property <name> <type> <description> <default...>
    if (tokens.size() < 4)
        return Fail("a property needs a name, a type, a description and a default");
    SerializedProperty property;
    property.m_Name = tokens[1].c_str();
    property.m_Description = tokens[3].c_str();
    const std::string& type = tokens[2];
    std::vector<float> numbers;
    // Defaults start at token 4. They are parsed before the type is recognised, except for texture
    // types, whose default is a texture name and not a number.
    for (size_t i = 4; i < tokens.size(); ++i)
    {
        float number = 0.0f;
        if (type != "2D" && type != "3D" && type != "Cube")
        {
            if (!ParseFloat(tokens[i], number))
                return Fail("'" + tokens[i] + "' is not a number");
            numbers.push_back(number);
        }
    }
    // Reports a wrong number of defaults and returns false, so the caller can leave before it
    // reads entries that numbers does not have.
    auto need = [&](size_t count) {
        if (numbers.size() != count)
            Fail("a " + type + " property takes " + std::to_string(count) + " default value(s)");
        return numbers.size() == count;
    };
    if (type == "Color" || type == "Vector")
    {
        property.m_Type = type == "Color" ? kSerializedPropertyColor : kSerializedPropertyVector;
        if (!need(4))
            return;
        // The count check above must come first, because the copy reads the full size of
        // m_DefValue from numbers.
        std::memcpy(property.m_DefValue, numbers.data(), sizeof(property.m_DefValue));
    }
    else if (type == "Float")
    {
        property.m_Type = kSerializedPropertyFloat;
        if (!need(1))
            return;
        property.m_DefValue[0] = numbers[0];
    }
    else if (type.rfind("Range(", 0) == 0 && type.back() == ')')
    {
        property.m_Type = kSerializedPropertyRange;
        // "Range(" is 6 characters and the closing bracket 1, hence size minus 7: "Range(0,1)" has
        // 10 characters and leaves the 3 of "0,1". A space after the comma would split the token
        // unless the type is quoted.
        const std::string bounds = type.substr(6, type.size() - 7);
        const size_t comma = bounds.find(',');
        float low = 0.0f, high = 0.0f;
        if (comma == std::string::npos || !ParseFloat(bounds.substr(0, comma), low) ||
            !ParseFloat(bounds.substr(comma + 1), high))
            return Fail("a range is written Range(<min>,<max>)");
        if (!need(1))
            return;
        // A range keeps its default first and its bounds after it: Range(0,1) with default 0.5 is
        // stored as 0.5, 0, 1.
        property.m_DefValue[0] = numbers[0];
        property.m_DefValue[1] = low;
        property.m_DefValue[2] = high;
    }
    else if (type == "2D" || type == "3D" || type == "Cube")
    {
        property.m_Type = kSerializedPropertyTexture;
        if (tokens.size() != 5)
            return Fail("a texture property takes the name of its default texture");
        property.m_DefTexture.m_DefaultName = tokens[4].c_str();
        property.m_DefTexture.m_TexDim = type == "2D" ? 2 : type == "3D" ? 3 : 4;
    }
    else
        return Fail("unknown property type '" + type + "'");
    // Reached only when every check has passed, so a rejected property is not added half filled.
    m_Description.properties.push_back(property);
}

void SourceParser::HandleTags(const std::vector<std::string>& tokens)
{
    // The innermost open owner wins: an open pass, grab passes included, and otherwise the
    // subshader.
    SerializedTagMap* tags = m_Pass != nullptr        ? &m_Pass->state.m_Tags
                             : m_SubShader != nullptr ? &m_SubShader->tags
                                                      : nullptr;
    if (tags == nullptr)
        return Fail("tags belong to a subshader or a pass");
    for (size_t i = 1; i < tokens.size(); ++i)
    {
        // Splits at the first equals sign, so "A=b=c" is the tag A with the value "b=c". An empty
        // name is refused, an empty value is not. Tags set before a malformed one stay set.
        const size_t equals = tokens[i].find('=');
        if (equals == std::string::npos || equals == 0)
            return Fail("a tag is written <name>=<value>");
        tags->tags.Set(ShaderTag::GetID(tokens[i].substr(0, equals).c_str()),
                       ShaderTag::GetID(tokens[i].substr(equals + 1).c_str()));
    }
}

void SourceParser::HandleStencil(const std::vector<std::string>& tokens)
{
    // HandleState is the only caller and has already checked that a normal pass is open, so m_Pass
    // is not null here.
    SerializedShaderState& state = m_Pass->state;
    // Walks key and value pairs after "state Stencil". The condition amounts to i < tokens.size(),
    // so a last key without a value still enters the loop and is reported: in `state Stencil Ref 1
    // Comp` the second round has i = 4 of 5 tokens.
    for (size_t i = 2; i + 1 < tokens.size() + 1; i += 2)
    {
        if (i + 1 >= tokens.size())
            return Fail("a stencil setting needs a value");
        const std::string& key = tokens[i];
        const std::string& value = tokens[i + 1];
        if (key == "Ref")
            Value(value, {}, state.stencilRef);
        else if (key == "ReadMask")
            Value(value, {}, state.stencilReadMask);
        else if (key == "WriteMask")
            Value(value, {}, state.stencilWriteMask);
        else if (key == "Comp")
            Value(value, kCompareFunctions, state.stencilOp.comp);
        else if (key == "Pass")
            Value(value, kStencilOps, state.stencilOp.pass);
        else if (key == "Fail")
            Value(value, kStencilOps, state.stencilOp.fail);
        else if (key == "ZFail")
            Value(value, kStencilOps, state.stencilOp.zFail);
        else
            return Fail("unknown stencil setting '" + key + "'");
    }
    // Both faces get the same operations. The settings build up in stencilOp, so a second Stencil
    // line in the pass keeps what the first one set.
    state.stencilOpFront = state.stencilOp;
    state.stencilOpBack = state.stencilOp;
}

void SourceParser::HandleState(const std::vector<std::string>& tokens)
{
    if (m_Pass == nullptr || m_Pass->type != kSerializedPassNormal)
        return Fail("render state belongs to a pass");
    if (tokens.size() < 3)
        return Fail("a render state needs a name and a value");
    SerializedShaderState& state = m_Pass->state;
    const std::string& what = tokens[1];
    // Counts only what follows the state's name. The branches below test it, so a Blend with three
    // values matches none of them and ends in the final error.
    const size_t values = tokens.size() - 2;
    if (what == "Cull")
        Value(tokens[2], kCullModes, state.culling);
    else if (what == "ZWrite")
        Value(tokens[2], kOnOff, state.zWrite);
    else if (what == "ZTest")
        Value(tokens[2], kCompareFunctions, state.zTest);
    else if (what == "AlphaToMask")
        Value(tokens[2], kOnOff, state.alphaToMask);
    else if (what == "Lighting")
    {
        SerializedShaderFloatValue lighting;
        if (Value(tokens[2], kOnOff, lighting))
            state.lighting = lighting.val != 0.0f;
    }
    else if (what == "Offset" && values == 2)
    {
        Value(tokens[2], {}, state.offsetFactor);
        Value(tokens[3], {}, state.offsetUnits);
    }
    else if (what == "Blend" && values == 1 && tokens[2] == "Off")
    {
        // Off is stored as the factors One and Zero: the source colour replaces the target's.
        state.rtBlend[0].srcBlend = state.rtBlend[0].srcBlendAlpha = SerializedShaderFloatValue(1.0f);
        state.rtBlend[0].destBlend = state.rtBlend[0].destBlendAlpha = SerializedShaderFloatValue(0.0f);
    }
    else if (what == "Blend" && (values == 2 || values == 4))
    {
        SerializedShaderRTBlendState& blend = state.rtBlend[0];
        Value(tokens[2], kBlendFactors, blend.srcBlend);
        Value(tokens[3], kBlendFactors, blend.destBlend);
        // Two factors serve colour and alpha alike; the copy is made after both are parsed and is
        // overwritten only when four are given. `Blend SrcAlpha OneMinusSrcAlpha` stores 5 and 10
        // for both.
        blend.srcBlendAlpha = blend.srcBlend;
        blend.destBlendAlpha = blend.destBlend;
        if (values == 4)
        {
            Value(tokens[4], kBlendFactors, blend.srcBlendAlpha);
            Value(tokens[5], kBlendFactors, blend.destBlendAlpha);
        }
    }
    else if (what == "BlendOp" && (values == 1 || values == 2))
    {
        Value(tokens[2], kBlendOps, state.rtBlend[0].blendOp);
        state.rtBlend[0].blendOpAlpha = state.rtBlend[0].blendOp;
        if (values == 2)
            Value(tokens[3], kBlendOps, state.rtBlend[0].blendOpAlpha);
    }
    else if (what == "ColorMask" && values == 1)
    {
        const std::string& mask = tokens[2];
        int bits = 0;
        bool letters = mask != "0";
        for (char c : mask)
        {
            // The position in "ABGR" is the bit number: A is 1, B 2, G 4 and R 8, so "RGB" gives
            // 14, in whatever order the letters stand. strchr also finds the terminating zero,
            // hence the extra test for a null character.
            const char* at = std::strchr("ABGR", c);
            if (at == nullptr || c == '\0')
                letters = false;
            else
                bits |= 1 << (at - "ABGR");
        }
        // Anything that is not purely channel letters goes to Value, so "15" or "[_ColorMask]"
        // works too, while a mix such as "RG1" is reported there.
        if (letters || mask == "0")
            state.rtBlend[0].colMask = SerializedShaderFloatValue(float(bits));
        else
            Value(mask, {}, state.rtBlend[0].colMask);
    }
    else if (what == "Stencil")
        HandleStencil(tokens);
    else
        Fail("unknown render state '" + what + "' or wrong number of values");
}

ShaderSourcePass* SourceParser::NewPass(std::int32_t type)
{
    // Must run before the new pass is added: it stores the previous pass's code through m_Pass,
    // and growing the vector could leave that pointer dangling. For the same reason the returned
    // pointer holds only until the next pass is added.
    EndPassCode();
    if (m_SubShader == nullptr)
    {
        Fail("a pass belongs to a subshader");
        return nullptr;
    }
    ShaderSourcePass& pass = m_SubShader->passes.emplace_back();
    pass.type = type;
    pass.line = m_Line;
    // The stored form's usual state: depth tested less-or-equal and written,
    // back faces culled, stencil tests passing, every channel written.
    pass.state.zTest = SerializedShaderFloatValue(4.0f);
    pass.state.zWrite = SerializedShaderFloatValue(1.0f);
    pass.state.culling = SerializedShaderFloatValue(2.0f);
    pass.state.stencilReadMask = SerializedShaderFloatValue(255.0f);
    pass.state.stencilWriteMask = SerializedShaderFloatValue(255.0f);
    for (SerializedStencilOp* op : {&pass.state.stencilOp, &pass.state.stencilOpFront, &pass.state.stencilOpBack})
        op->comp = SerializedShaderFloatValue(8.0f);
    return &pass;
}

void SourceParser::EndPassCode()
{
    if (m_Pass != nullptr && m_Pass->type == kSerializedPassNormal)
    {
        std::string code;
        for (const std::string& line : m_Lines)
            code += line + "\n";
        m_Pass->code = code;
    }
    m_Lines.clear();
    m_Pass = nullptr;
}

void SourceParser::HandlePragma(const std::vector<std::string>& tokens)
{
    // Parse has already refused an empty token list, so the first token exists. A known word with
    // the wrong number of arguments, or in the wrong place, falls through to the last branch.
    const std::string& what = tokens[0];
    const size_t arguments = tokens.size() - 1;
    if (what == "shader" && arguments == 1)
    {
        m_Description.name = tokens[1].c_str();
        m_HasName = true;
    }
    else if (what == "property")
        HandleProperty(tokens);
    else if (what == "fallback" && arguments == 1)
        m_Description.fallback = tokens[1] == "Off" ? "" : tokens[1].c_str();
    else if (what == "subshader" && arguments == 0)
    {
        // Closes the pass before the subshader is added, while m_Pass is still valid. If it stayed
        // set, HandleTags would give the new subshader's tags to the old pass.
        EndPassCode();
        m_SubShader = &m_Description.subShaders.emplace_back();
    }
    else if (what == "lod" && arguments == 1 && m_SubShader != nullptr && m_Pass == nullptr)
    {
        float lod = 0.0f;
        if (!ParseFloat(tokens[1], lod))
            return Fail("a level of detail is a number");
        // The fraction is cut off, so 200.7 becomes 200.
        m_SubShader->lod = std::int32_t(lod);
    }
    else if (what == "tags")
        HandleTags(tokens);
    else if (what == "pass" && arguments <= 1)
    {
        if (ShaderSourcePass* pass = NewPass(kSerializedPassNormal))
        {
            pass->state.m_Name = arguments == 1 ? tokens[1].c_str() : "";
            pass->codeFirstLine = m_Line;
            m_Pass = pass;
        }
    }
    else if (what == "usepass" && arguments == 1)
    {
        // m_Pass stays null here, so code lines that follow are reported as outside a pass.
        if (ShaderSourcePass* pass = NewPass(kSerializedPassUse))
            pass->useName = tokens[1].c_str();
    }
    else if (what == "grabpass" && arguments <= 1)
    {
        if (ShaderSourcePass* pass = NewPass(kSerializedPassGrab))
        {
            pass->textureName = arguments == 1 ? tokens[1].c_str() : "";
            // The grab pass becomes current so that tags reach it; the type checks elsewhere keep
            // state, keywords and code away from it.
            m_Pass = pass;
        }
    }
    else if (what == "state")
        HandleState(tokens);
    else if (what == "multi_compile" && arguments >= 1)
    {
        if (m_Pass == nullptr || m_Pass->type != kSerializedPassNormal)
            return Fail("keyword variants belong to a pass");
        // Each line adds its own group, so lines with 2 and 3 keywords describe 6 variants.
        m_Pass->keywordGroups.emplace_back(tokens.begin() + 1, tokens.end());
    }
    else
        Fail("unknown or malformed #pragma '" + what + "'");
}

bool SourceParser::Parse(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        // Counted before anything can fail, so messages carry the line being read, starting from
        // 1.
        ++m_Line;
        const size_t first = line.find_first_not_of(" \t");
        // The npos test comes first because compare throws when its start lies past the end, as it
        // would for a blank line.
        const bool pragma = first != std::string::npos && line.compare(first, 7, "#pragma") == 0;
        if (pragma)
        {
            const std::vector<std::string> tokens = Tokenize(line.substr(first + 7));
            if (tokens.empty())
                Fail("an empty #pragma");
            else
                HandlePragma(tokens);
        }
        if (m_Pass != nullptr && m_Pass->type == kSerializedPassNormal)
            m_Lines.push_back(pragma ? std::string() : line);
        else if (!pragma && first != std::string::npos && line.compare(first, 2, "//") != 0)
            Fail("code outside a pass");
    }
    // The last pass has no structural line after it, so its code is stored here.
    EndPassCode();
    if (!m_HasName)
    {
        // A missing name belongs to no particular line and is reported on the first.
        m_Line = 1;
        Fail("the shader has no '#pragma shader \"<name>\"' line");
    }
    return !m_Failed;
}
}  // namespace

bool ParseShaderSource(const std::string& fileName, const std::string& text, ShaderSourceDescription& description,
                       std::vector<std::string>& errors)
{
    // The description starts afresh, but errors is only appended to, so a caller can collect
    // several files in one list. The result reflects this file alone.
    description = ShaderSourceDescription();
    return SourceParser(fileName, description, errors).Parse(text);
}
