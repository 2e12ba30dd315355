/*
 * Cuts named #ifdef blocks out of shader text and lays uniform values out in a flat float cache.
 * Extraction moves front to back: it finds an opening line, lets the nesting scan locate the
 * closing #endif, then copies the body to the result and the text before the block to the
 * remainder. The cache offsets follow the order the values have at the time of the call, so
 * sorting them afterwards, as MakeReady does, would leave the offsets mismatched.
 */
#include "Runtime/GfxDevice/Programs/GlslHelpers.h"

#include <cstring>

#include "Runtime/GfxDevice/Programs/GpuProgram.h"

namespace
{
constexpr std::size_t kNoPosition = core::string::npos;
constexpr char kEndIf[] = "#endif";
constexpr std::size_t kEndIfSkip = 7;  // "#endif" and the character after it

bool IsWhitespace(char c)
{
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

// The position of the #endif that closes a block whose body starts at `from`,
// or npos when the block is not closed.
std::size_t FindMatchingEndIf(const core::string& source, std::size_t from)
{
    // Starts at 1 because the caller's #ifdef is already open. For "a #if b #endif c #endif" the
    // depth runs 1, 2, 1, 0 and the second #endif is the answer.
    int depth = 1;
    std::size_t position = from;
    for (;;)
    {
        const std::size_t endIf = source.find(kEndIf, position);
        if (endIf == kNoPosition)
            return kNoPosition;
        // Also hits #ifdef and #ifndef, which open a level too, but not "#endif".
        const std::size_t nestedIf = source.find("#if", position);
        if (nestedIf != kNoPosition && nestedIf < endIf)
        {
            ++depth;
            position = nestedIf + 3;
            continue;
        }
        if (--depth == 0)
            return endIf;
        position = endIf + std::strlen(kEndIf);
    }
}

void AppendRange(core::string& out, const core::string& source, std::size_t begin, std::size_t end)
{
    // The sizes are unsigned, so a begin past the end would wrap to a huge length. That happens
    // when a block directly follows the previous #endif, as the skipped character is then its '#'.
    if (end > begin)
        out.append(source.c_str() + begin, end - begin);
}
}  // namespace

core::string ExtractIfdefBlocks(const char* name, const core::string& source, core::string* remainder)
{
    core::string pattern = core::string("#ifdef ") + name;
    core::string result(source.get_memory_label());
    if (remainder != nullptr)
        *remainder = core::string(source.get_memory_label());
    std::size_t searchFrom = 0;
    std::size_t remainderFrom = 0;
    std::size_t lastEndIf = kNoPosition;
    for (;;)
    {
        const std::size_t match = source.find(pattern.c_str(), searchFrom);
        if (match == kNoPosition)
            break;
        const std::size_t bodyStart = match + pattern.size();
        // Rejects longer names: a search for FOO must not take "#ifdef FOOBAR".
        if (bodyStart >= source.size() || !IsWhitespace(source[bodyStart]))
        {
            searchFrom = match + 1;
            continue;
        }
        const std::size_t endIf = FindMatchingEndIf(source, bodyStart);
        if (endIf == kNoPosition)
            break;
        AppendRange(result, source, bodyStart, endIf);
        if (remainder != nullptr)
            AppendRange(*remainder, source, remainderFrom, match);
        remainderFrom = endIf + kEndIfSkip;
        lastEndIf = endIf;
        searchFrom = endIf + std::strlen(kEndIf);
    }
    if (remainder != nullptr)
    {
        // An extracted body holds at least the whitespace after the name, so an empty result means
        // no block was taken.
        if (result.empty())
            *remainder = source;
        else if (lastEndIf != kNoPosition && source.size() > lastEndIf + kEndIfSkip)
            AppendRange(*remainder, source, lastEndIf + kEndIfSkip, source.size());
    }
    return result;
}

bool IsUniformArrayName(const char* name, int length, int arraySize, bool* endsWithZeroIndex)
{
    // "a[0]" passes, while a bare "[0]" has no name before the index and fails.
    const bool zeroIndex = length >= 4 && std::strncmp(name + length - 3, "[0]", 3) == 0;
    if (endsWithZeroIndex != nullptr)
        *endsWithZeroIndex = zeroIndex;
    return zeroIndex || arraySize > 1;
}

void LayoutUniformCache(dynamic_array<std::int32_t>& offsets, dynamic_array<float>& cache,
                        const GpuProgramParameters& parameters)
{
    std::size_t total = parameters.m_Values.size();
    for (const GpuProgramParameters::ConstantBufferParameter& buffer : parameters.m_ConstantBuffers)
        total += buffer.m_Values.size();
    offsets.resize_uninitialized(total);
    std::int32_t slot = 0;
    std::size_t index = 0;
    auto place = [&](const GpuProgramParameters::ValueParameter& value) {
        offsets[index++] = slot;
        // A single 4x4 matrix moves the next slot by 16, and a three-column, one-row array of 2 by
        // 6.
        slot += value.m_ColCount * value.m_RowCount * std::max(value.m_ArraySize, 1);
    };
    for (const GpuProgramParameters::ValueParameter& value : parameters.m_Values)
        place(value);
    for (const GpuProgramParameters::ConstantBufferParameter& buffer : parameters.m_ConstantBuffers)
        for (const GpuProgramParameters::ValueParameter& value : buffer.m_Values)
            place(value);
    const std::uint32_t quietNaN = 0x7FC00000u;
    float nan;
    // Copying the bytes gives the exact bit pattern without a numeric conversion.
    std::memcpy(&nan, &quietNaN, sizeof(nan));
    const std::size_t oldSize = cache.size();
    cache.resize_uninitialized(static_cast<std::size_t>(slot));
    for (std::size_t i = oldSize; i < cache.size(); ++i)
        cache[i] = nan;
}
