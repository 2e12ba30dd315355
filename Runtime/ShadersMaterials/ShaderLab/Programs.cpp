/*
 * Holds the variants of a shader program and answers which one serves a requested keyword set.
 * Program::GetSubProgram asks the variant cache, then scores the variants, has the best one create
 * its GPU program on first use and remembers the answer, unless that GPU program proves unusable.
 * Threads may race to create the same GPU program: one publishes it through m_GpuProgram, and the
 * others wait for m_Ready, which is set last. The cache and the failed-variant list have a lock
 * each; the variant arrays are changed without one, so adding or removing variants must not
 * overlap with lookups.
 */
#include "Runtime/ShadersMaterials/ShaderLab/Programs.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>
#include <xxhash.h>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"

namespace ShaderLab
{
namespace
{
// Has to be a power of two, because the cache turns a hash into an index with size - 1 as a mask;
// Grow keeps this by doubling.
constexpr std::size_t kInitialCacheSlots = 32;
// A variant's score: one point per requested keyword it has, minus this much
// per keyword it has that was not requested.
constexpr int kExtraKeywordPenalty = 16;

ShaderKeywordSet AllKeywords()
{
    ShaderKeywordSet all;
    for (int word = 0; word < kShaderKeywordWordCount; ++word)
        all.SetWord(word, ~std::uint64_t(0));
    return all;
}
const ShaderKeywordSet kEmptySlotMarker = AllKeywords();

bool AcceptsEveryProgram()
{
    const GfxDevice* device = GetUncheckedGfxDevice();
    return device != nullptr && device->GetRenderer() == kGfxRendererNull;
}

int Score(const ShaderKeywordSet& variant, const ShaderKeywordSet& request)
{
    int shared = 0;
    int extra = 0;
    for (int word = 0; word < kShaderKeywordWordCount; ++word)
    {
        shared += std::popcount(variant.GetWord(word) & request.GetWord(word));
        extra += std::popcount(variant.GetWord(word) & ~request.GetWord(word));
    }
    // For a request of A, B, C, a variant with A, B scores 2, one with no keywords 0, and one with
    // A, B, C, D gets 3 - 16 = -13. A variant with one unrequested keyword needs 16 requested ones
    // to draw level with the empty variant.
    return shared - kExtraKeywordPenalty * extra;
}

bool ContainsKeywordSet(const dynamic_array<ShaderKeywordSet>& sets, const ShaderKeywordSet& keywords)
{
    return std::find(sets.begin(), sets.end(), keywords) != sets.end();
}
}  // namespace

std::uint32_t HashKeywordSet(const ShaderKeywordSet& keywords)
{
    return XXH32(&keywords, sizeof(keywords), kShaderLabHashSeed);
}

bool IsShadowVariant(const ShaderKeywordSet& keywords)
{
    return keywords.IsEnabled(kKeywordShadowsDepth) || keywords.IsEnabled(kKeywordShadowsScreen) ||
           keywords.IsEnabled(kKeywordShadowsCube);
}

// --- sub-programs ------------------------------------------------------------------------

SubProgram::SubProgram(int gpuProgramType, const ShaderKeywordSet& keywords, const std::uint8_t* code,
                       std::size_t codeSize, const char* shaderName, Pass* pass)
    : m_Keywords(keywords), m_GpuProgramType(gpuProgramType), m_ShaderName(shaderName != nullptr ? shaderName : ""),
      m_Pass(pass)
{
    std::memset(m_ChannelBindings, 255, sizeof(m_ChannelBindings));
    if (code != nullptr && codeSize != 0)
        m_Code.assign(code, code + codeSize);
}

const GpuProgramParameters& SubProgram::GetParameters() const
{
    return IsReady() && m_CompletedParameters != nullptr ? *m_CompletedParameters : m_Parameters;
}

void SubProgram::WaitUntilReady() const
{
    while (!IsReady())
        std::this_thread::yield();
}

void SubProgram::EnsureGpuProgram()
{
    // A published program is not yet a finished one: the winner publishes first and completes
    // parameters and channel mask afterwards, hence the wait.
    if (m_GpuProgram.load(std::memory_order_acquire) != nullptr)
        return WaitUntilReady();

    GfxDevice* devicePointer = GetUncheckedGfxDevice();
    if (devicePointer == nullptr)
        return;
    GfxDevice& device = *devicePointer;
    GpuProgramCreateInfo info;
    std::vector<std::int32_t> usedIds;
    info.usedIds = &usedIds;
    static_assert(sizeof(info.inputSlotsA) + sizeof(info.inputSlotsB) == sizeof(m_ChannelBindings));
    std::copy(m_ChannelBindings, m_ChannelBindings + 4, info.inputSlotsA);
    std::copy(m_ChannelBindings + 4, m_ChannelBindings + 8, info.inputSlotsB);
    GpuProgram* program = nullptr;
    bool published = false;
    {
        // The code and the name stay while any creator reads them: the
        // winner frees them only under the write side, after publishing.
        ReadWriteSpinLock::AutoReadLock lock(m_CodeLock);
        // Checked again under the lock, since a winner may have published and freed the code
        // between the first test and here. Read locks do not exclude each other, so two threads
        // can still both create.
        published = m_GpuProgram.load(std::memory_order_acquire) != nullptr;
        if (!published)
        {
            info.parameters = m_Parameters;
            info.shaderName = m_ShaderName.c_str();
            program = device.CreateGpuProgram(m_GpuProgramType, m_Code.data(), m_Code.size(), info);
            if (program != nullptr && program->IsSupported())
                device.SetGpuProgramName(program, m_ShaderName.c_str());
        }
    }
    if (published)
        return WaitUntilReady();
    // Nothing was published, so the sub-program stays unready and the next call tries again. An
    // unsupported program that is not null does get published below.
    if (program == nullptr)
        return;
    std::copy(m_ChannelBindings, m_ChannelBindings + 4, program->m_InputSlotsA);
    std::copy(m_ChannelBindings + 4, m_ChannelBindings + 8, program->m_InputSlotsB);

    GpuProgram* expected = nullptr;
    // A single thread can replace the null. A loser destroys its own program and waits for the
    // winner's parameters, so the steps after this run once per sub-program.
    if (!m_GpuProgram.compare_exchange_strong(expected, program, std::memory_order_acq_rel))
    {
        device.DestroyGpuProgram(program);
        return WaitUntilReady();
    }
    if (m_Pass != nullptr && !usedIds.empty())
        m_Pass->AddUsedProperties(usedIds.data(), usedIds.size());
    if (info.createdParameters != nullptr)
    {
        m_CompletedParameters = info.createdParameters;
        info.createdParameters = nullptr;
        m_CompletedParameters->MakeReady();
    }
    if (info.result != -1)
        m_ChannelMask = info.result;
    {
        // Creators read the parameters under the read side too.
        ReadWriteSpinLock::AutoWriteLock lock(m_CodeLock);
        if (m_CompletedParameters == nullptr)
            m_Parameters.MakeReady();
        m_Code.clear_dealloc();
        m_ShaderName = core::string();
    }
    // Comes last with release order: a thread that sees the flag must also see the parameters and
    // the channel mask written above.
    m_Ready.store(true, std::memory_order_release);
}

void SubProgram::DestroyOnDevice(GfxDevice& device)
{
    if (GpuProgram* program = m_GpuProgram.load(std::memory_order_acquire))
        device.DestroyGpuProgram(program);
    delete this;
}

void SubProgram::Release(SubProgram* subProgram)
{
    if (subProgram == nullptr)
        return;
    if (GfxDevice* device = GetUncheckedGfxDevice())
        return device->DestroySubProgram(static_cast<GfxSubProgram*>(subProgram));
    // Without a device nothing can be in flight: the GPU program goes now.
    delete subProgram->m_GpuProgram.load(std::memory_order_acquire);
    delete subProgram;
}

SubProgram::~SubProgram()
{
    // The GPU program is not deleted here; DestroyOnDevice and Release deal with it before they
    // delete the object.
    delete m_CompletedParameters;
}

// --- the variant cache -------------------------------------------------------------------

VariantCache::VariantCache()
{
    Reset(kInitialCacheSlots);
}

void VariantCache::Reset(std::size_t slotCount)
{
    m_Slots.clear_dealloc();
    Slot empty;
    empty.keywords = kEmptySlotMarker;
    m_Slots.resize_initialized(slotCount, empty, true);
    m_Count = 0;
}

bool VariantCache::Find(const ShaderKeywordSet& keywords, std::uint32_t hash, SubProgram*& answer) const
{
    const std::size_t mask = m_Slots.size() - 1;
    std::size_t index = hash & mask;
    // The step grows by one each time, which in a power-of-two table reaches all slots: in 32
    // slots, index 30 goes on to 31, 1, 4. At least half the slots are empty, so the loop ends.
    for (std::size_t step = 1;; ++step)
    {
        const Slot& slot = m_Slots[index];
        if (slot.keywords == kEmptySlotMarker)
            return false;
        if (slot.hash == hash && slot.keywords == keywords)
        {
            answer = slot.answer;
            return true;
        }
        index = (index + step) & mask;
    }
}

void VariantCache::Insert(const ShaderKeywordSet& keywords, std::uint32_t hash, SubProgram* answer)
{
    // The marker itself (every keyword enabled) is never remembered.
    if (keywords == kEmptySlotMarker)
        return;
    // Keeps the table at most half full: with 32 slots the 16th answer still fits, and the 17th
    // grows it to 64.
    if ((m_Count + 1) * 2 > m_Slots.size())
        Grow();
    const std::size_t mask = m_Slots.size() - 1;
    std::size_t index = hash & mask;
    for (std::size_t step = 1;; ++step)
    {
        Slot& slot = m_Slots[index];
        if (slot.keywords == kEmptySlotMarker)
        {
            slot = Slot{keywords, hash, answer};
            ++m_Count;
            return;
        }
        if (slot.hash == hash && slot.keywords == keywords)
        {
            slot.answer = answer;
            return;
        }
        index = (index + step) & mask;
    }
}

void VariantCache::Grow()
{
    // The old slots are moved out before Reset empties the member. Reinserting them cannot call
    // Grow again, as they fill at most a quarter of the doubled table.
    dynamic_array<Slot> old(std::move(m_Slots));
    Reset(old.size() * 2);
    for (const Slot& slot : old)
        if (!(slot.keywords == kEmptySlotMarker))
            Insert(slot.keywords, slot.hash, slot.answer);
}

void VariantCache::Clear()
{
    Reset(kInitialCacheSlots);
}

// --- programs ----------------------------------------------------------------------------

Program::Program(int expectedVariantCount, int slot) : m_Slot(slot)
{
    if (expectedVariantCount > 0)
    {
        m_SubPrograms.reserve(static_cast<std::size_t>(expectedVariantCount));
        m_VariantKeywords.reserve(static_cast<std::size_t>(expectedVariantCount));
    }
}

Program::~Program()
{
    for (SubProgram* subProgram : m_SubPrograms)
        SubProgram::Release(subProgram);
}

void Program::AddSubProgram(SubProgram* subProgram)
{
    if (subProgram == nullptr)
        return;
    m_AnyVariantOffered = true;
    const GpuProgram* program = subProgram->GetGpuProgram();
    // A null GPU program here means none has been created yet; such a variant is kept and judged
    // when GetSubProgram first picks it. A rejected one is released below, so ownership passes to
    // this call either way.
    if (program == nullptr || program->IsSupported() || AcceptsEveryProgram())
    {
        m_SubPrograms.push_back(subProgram);
        m_VariantKeywords.push_back(subProgram->m_Keywords);
        if (m_SubPrograms.size() == 1)
            subProgram->EnsureGpuProgram();
        return;
    }
    {
        ReadWriteSpinLock::AutoWriteLock lock(m_FailedVariantsLock);
        m_FailedVariants.push_back(subProgram->m_Keywords);
    }
    SubProgram::Release(subProgram);
}

int Program::FindBestVariant(const ShaderKeywordSet& keywords) const
{
    ReadWriteSpinLock::AutoReadLock lock(m_FailedVariantsLock);
    int best = -1;
    int bestScore = std::numeric_limits<int>::min();
    for (std::size_t i = 0; i < m_VariantKeywords.size(); ++i)
    {
        const int score = Score(m_VariantKeywords[i], keywords);
        // Ties go to the earlier variant because of the strict comparison. The result stays -1
        // when there are no variants or all have failed.
        if (score > bestScore && !ContainsKeywordSet(m_FailedVariants, m_VariantKeywords[i]))
        {
            bestScore = score;
            best = static_cast<int>(i);
        }
    }
    return best;
}

SubProgram* Program::GetSubProgram(const ShaderKeywordSet& keywords, ShaderKeywordSet* auxiliary, int& status)
{
    status = kSubProgramOK;
    if (m_SubPrograms.empty() && m_GpuProgramID == -1)
        return nullptr;
    const std::uint32_t hash = HashKeywordSet(keywords);
    {
        ReadWriteSpinLock::AutoReadLock lock(m_VariantCacheLock);
        SubProgram* cached = nullptr;
        if (m_VariantCache.Find(keywords, hash, cached))
            return cached;
    }
    const int index = FindBestVariant(keywords);
    SubProgram* chosen = index >= 0 ? m_SubPrograms[static_cast<std::size_t>(index)] : nullptr;
    if (chosen != nullptr)
    {
        chosen->EnsureGpuProgram();
        const GpuProgram* program = chosen->GetGpuProgram();
        if ((program == nullptr || !program->IsSupported()) && !AcceptsEveryProgram())
        {
            // This answer is returned but not cached. FindBestVariant skips variants by their own
            // keyword set, so the chosen one is passed over next time if that set is recorded too,
            // or equals the request.
            AddFailedVariant(keywords);
            if (auxiliary != nullptr)
            {
                AddFailedVariant(chosen->m_Keywords);
                *auxiliary = chosen->m_Keywords;
            }
            status = kSubProgramUnsupported;
            return chosen;
        }
    }
    ReadWriteSpinLock::AutoWriteLock lock(m_VariantCacheLock);
    // A null answer is remembered as well, so a request no variant can serve is not scored again.
    // Another thread may have stored the same request since the lookup; Insert then overwrites the
    // answer.
    m_VariantCache.Insert(keywords, hash, chosen);
    return chosen;
}

void Program::AddFailedVariant(const ShaderKeywordSet& keywords)
{
    ReadWriteSpinLock::AutoWriteLock lock(m_FailedVariantsLock);
    if (!ContainsKeywordSet(m_FailedVariants, keywords))
        m_FailedVariants.push_back(keywords);
}

void Program::RemoveVariants(const dynamic_array<ShaderKeywordSet>& keywordSets)
{
    {
        ReadWriteSpinLock::AutoWriteLock lock(m_VariantCacheLock);
        // Goes first because cached answers point at sub-programs that are released below.
        m_VariantCache.Clear();
    }
    for (const ShaderKeywordSet& removed : keywordSets)
        for (std::size_t k = 0; k < m_SubPrograms.size();)
        {
            if (!(m_VariantKeywords[k] == removed))
            {
                ++k;
                continue;
            }
            SubProgram::Release(m_SubPrograms[k]);
            // The last variant fills the gap and k stays put, so the moved one is tested too:
            // removing A from A, B, C leaves C, B with C examined next. Both arrays change
            // together, as an index must name the same variant in each.
            m_SubPrograms[k] = m_SubPrograms.back();
            m_VariantKeywords[k] = m_VariantKeywords.back();
            m_SubPrograms.pop_back();
            m_VariantKeywords.pop_back();
        }
}

bool Program::HasVariantIn(const dynamic_array<ShaderKeywordSet>& keywordSets) const
{
    for (const ShaderKeywordSet& keywords : m_VariantKeywords)
        if (ContainsKeywordSet(keywordSets, keywords))
            return true;
    return false;
}

dynamic_array<ShaderKeywordSet> Program::GetFailedVariants() const
{
    ReadWriteSpinLock::AutoReadLock lock(m_FailedVariantsLock);
    return m_FailedVariants;
}

std::size_t Program::GetCachedAnswerCount() const
{
    ReadWriteSpinLock::AutoReadLock lock(m_VariantCacheLock);
    // Includes remembered null answers, so the count can exceed the number of requests that found
    // a variant.
    return m_VariantCache.GetCount();
}
}  // namespace ShaderLab
