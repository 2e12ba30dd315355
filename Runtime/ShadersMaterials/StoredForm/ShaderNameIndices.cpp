// The pass's name table: parameter and keyword names travel as indices into
// the pass's m_NameIndices and are restored after every read.
//
// Data from a file is checked here before anything trusts it: a table entry
// whose index lies outside 0-65535 is refused, and a variant whose
// parameters use such an index, or that declares a constant buffer outside
// 0-65536 bytes, is reported and dropped from its stage, so the shader
// builds from its other variants.

#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/StoredForm/SerializedShader.h"

namespace
{
constexpr std::int32_t kMaxNameIndex = 65535;

// Calls visit(parameter) for every named parameter of a variant, in the
// order the name table numbers them.
template <class SubProgram, class Visit>
void ForEachParameter(SubProgram& program, Visit&& visit)
{
    for (auto& parameter : program.m_VectorParams)
        visit(parameter);
    for (auto& parameter : program.m_MatrixParams)
        visit(parameter);
    for (auto& parameter : program.m_TextureParams)
        visit(parameter);
    for (auto& parameter : program.m_ConstantBufferBindings)
        visit(parameter);
    for (auto& buffer : program.m_ConstantBuffers)
    {
        visit(buffer);
        for (auto& parameter : buffer.m_VectorParams)
            visit(parameter);
        for (auto& parameter : buffer.m_MatrixParams)
            visit(parameter);
    }
    for (auto& parameter : program.m_BufferParams)
        visit(parameter);
    for (auto& parameter : program.m_UAVParams)
        visit(parameter);
}

// The name table inverted: the name of each index (null where the table
// has none). Indices are at most 65535, so the table stays bounded.
class NameLookup
{
public:
    explicit NameLookup(const SerializedPass& pass)
    {
        std::int32_t largest = -1;
        for (const auto& [name, index] : pass.m_NameIndices)
        {
            if (index < 0 || index > kMaxNameIndex)
                ErrorStringFormat("Shader pass '%s': the name '%s' has the index %d, outside 0-%d; it is ignored.",
                                  pass.m_State.m_Name.c_str(), name.c_str(), index, kMaxNameIndex);
            else if (index > largest)
                largest = index;
        }
        m_Names.assign(size_t(largest + 1), Entry());
        for (const auto& [name, index] : pass.m_NameIndices)
            if (index >= 0 && index <= largest && m_Names[size_t(index)].name == nullptr)
                m_Names[size_t(index)].name = &name;
    }

    const core::string* Find(std::int32_t index) const
    {
        return index >= 0 && size_t(index) < m_Names.size() ? m_Names[size_t(index)].name : nullptr;
    }

    // The global keyword index of the name of an index, -1 when there is no
    // name; looked up once per pass, however many variants use it.
    int KeywordIndex(std::int32_t index)
    {
        if (index < 0 || size_t(index) >= m_Names.size() || m_Names[size_t(index)].name == nullptr)
            return -1;
        Entry& entry = m_Names[size_t(index)];
        if (entry.keyword == kNotLookedUp)
            entry.keyword = GetOrCreateKeywordIndex(entry.name->c_str());
        return entry.keyword;
    }

private:
    static constexpr int kNotLookedUp = -2;
    struct Entry
    {
        const core::string* name = nullptr;
        int keyword = kNotLookedUp;
    };
    std::vector<Entry> m_Names;
};

// Gives every parameter its name and the variant its keyword set; false,
// reported, when a parameter's name index cannot come from a table (the
// variant is then dropped, whatever was restored of it).
bool RestoreVariant(const SerializedPass& pass, NameLookup& names, SerializedSubProgram& program)
{
    std::int32_t badIndex = -1;
    ForEachParameter(program, [&](auto& parameter) {
        const std::int32_t index = parameter.m_NameIndex;
        if (index < -1 || index > kMaxNameIndex)
            badIndex = index;
        else if (const core::string* name = names.Find(index))
            parameter.m_Name = *name;
    });
    if (badIndex != -1)
    {
        ErrorStringFormat("Shader pass '%s': a variant uses the name index %d, outside 0-%d; the variant is skipped.",
                          pass.m_State.m_Name.c_str(), badIndex, kMaxNameIndex);
        return false;
    }
    program.m_KeywordSet.Reset();
    for (std::uint16_t index : program.m_KeywordIndices)
        if (const int keyword = names.KeywordIndex(index); keyword >= 0)
            program.m_KeywordSet.Enable(keyword);
    return true;
}

bool HasUsableConstantBuffers(const SerializedPass& pass, const SerializedSubProgram& program)
{
    for (const ConstantBuffer& buffer : program.m_ConstantBuffers)
    {
        if (buffer.m_Size < 0 || buffer.m_Size > kMaxConstantBufferSize)
        {
            ErrorStringFormat("Shader pass '%s': the constant buffer '%s' declares %d bytes, outside 0-%d; the "
                              "variant is skipped.",
                              pass.m_State.m_Name.c_str(), buffer.m_Name.c_str(), buffer.m_Size,
                              kMaxConstantBufferSize);
            return false;
        }
    }
    return true;
}

}  // namespace

void RestoreNamesFromIndices(SerializedPass& pass)
{
    NameLookup names(pass);
    for (int slot = kProgramSlotVertex; slot < kProgramSlotCount; ++slot)
    {
        if (!pass.HasProgram(slot))
            continue;
        std::vector<SerializedSubProgram>& variants = pass.m_Programs[slot].m_SubPrograms;
        for (size_t i = 0; i < variants.size();)
        {
            SerializedSubProgram& program = variants[i];
            if (RestoreVariant(pass, names, program) && HasUsableConstantBuffers(pass, program))
                ++i;
            else
                variants.erase(variants.begin() + std::ptrdiff_t(i));
        }
    }
}

void BuildNameIndices(SerializedPass& pass)
{
    pass.m_NameIndices.clear();
    auto indexOf = [&pass](const core::string& name) {
        const std::int32_t next = std::int32_t(pass.m_NameIndices.size());
        return pass.m_NameIndices.emplace(name, next).first->second;
    };
    for (int slot = kProgramSlotVertex; slot < kProgramSlotCount; ++slot)
    {
        if (!pass.HasProgram(slot))
            continue;
        for (SerializedSubProgram& program : pass.m_Programs[slot].m_SubPrograms)
        {
            ForEachParameter(program, [&](auto& parameter) { parameter.m_NameIndex = indexOf(parameter.m_Name); });
            program.m_KeywordIndices.clear();
            for (int keyword = 0; keyword < kShaderKeywordCount; ++keyword)
            {
                if (!program.m_KeywordSet.IsEnabled(keyword))
                    continue;
                const std::int32_t index = indexOf(core::string(GetKeywordName(keyword)));
                AssertMsg(index <= kMaxNameIndex, "A pass's name table holds more than 65536 names");
                program.m_KeywordIndices.push_back(std::uint16_t(index));
            }
        }
    }
}
