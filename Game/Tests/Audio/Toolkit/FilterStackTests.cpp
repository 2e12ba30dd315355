// Filter stacks: slot order, taken slots, bypassed filters, the wrapping of
// per-channel filters into PerChannelBiquad (and what the wrapper does with
// empty blocks and channels), removal, and the registry of filter names.

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Audio/Toolkit/AudioFilter.h"
#include "Game/Audio/Toolkit/EffectFilters.h"
#include "Game/Audio/Toolkit/FilterNames.h"
#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Tests/Audio/Toolkit/ToolkitTestSupport.h"

namespace GameTests::toolkit
{

// Adds its slot number to every sample of a block, so the order of a stack
// shows in the result; answers `produces`.
class SlotMarkFilter : public Game::AudioFilter
{
public:
    // Lets a test set the answer of Process apart from what happens to the data, which is marked
    // either way.
    bool produces = true;
    // The last flag, which tells that the block is empty, is ignored, so the marks appear whatever
    // it says.
    bool Process(Ref<Floats> data, std::int32_t from, std::int32_t length, bool) override
    {
        for (std::int32_t i = from; i < from + length; ++i)
            (*data)[i] = (*data)[i] * 10.0f + float(slot);
        return produces;
    }
    QUARN_CLASS("GameTests", SlotMarkFilter, Game::AudioFilter) {}
};

// A filter with per-channel state: each copy counts its resets and marks
// the samples it is given with its own number.
class ChannelStateFilter final : public Game::AudioFilter
{
public:
    // Shared by all tests in the process and never set back, so the numbers depend on what ran
    // before. Tests read a copy's number instead of expecting a fixed one.
    static inline std::int32_t s_Made = 0;
    std::int32_t copy = s_Made++;
    std::int32_t resets = 0;
    void ProcessStrided(Ref<Floats> data, std::int32_t from, std::int32_t length, std::int32_t stride) override
    {
        // Touches only the samples of one interleaved channel: starting at 1 with a stride of 2 it
        // writes 1, 3, 5 and leaves the other channel alone.
        for (std::int32_t i = from; i < from + length; i += stride)
            (*data)[i] = float(copy);
    }
    void Reset() override { ++resets; }
    // Answering 1 is what makes a wider stack put this filter into a wrapper with a copy for each
    // channel.
    std::int32_t GetSupportedChannels() override { return 1; }
    QUARN_CLASS("GameTests", ChannelStateFilter, Game::AudioFilter) {}
};

namespace
{

using Game::AudioFilter;
using Game::AudioFilterRegistry;
using Game::FilterStack;
using Game::PerChannelBiquad;

// The channel count has to be given before any filter is added, since AddFilter decides by it
// whether to wrap.
Ref<FilterStack> StackOf(std::int32_t channels)
{
    Ref<FilterStack> stack = OmbraEngine::ScriptableObject::CreateInstance<FilterStack>();
    stack->Initialise(channels);
    return stack;
}

std::vector<std::int32_t> Slots(const Ref<FilterStack>& stack)
{
    std::vector<std::int32_t> slots;
    for (Ref<AudioFilter>& filter : *stack->GetElements())
        slots.push_back(filter->get_Slot());
    return slots;
}

TEST(FilterStack, FiltersRunInSlotOrderAndATakenSlotIsRefused)
{
    EngineLifeDouble::Install();
    struct Row
    {
        const char* name;
        std::vector<std::int32_t> added;
        std::vector<std::int32_t> order;
    };
    const std::vector<Row> rows = {
        {"ascending", {1, 2, 3}, {1, 2, 3}},
        {"descending", {3, 2, 1}, {1, 2, 3}},
        {"between", {10, 999, 5, 500}, {5, 10, 500, 999}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Ref<FilterStack> stack = StackOf(1);
        // AddFilter gives back the new filter, or null when the slot is taken, in which case the
        // stack stays as it was.
        for (std::int32_t slot : row.added)
            ASSERT_TRUE(stack->AddFilter<SlotMarkFilter>(slot));
        EXPECT_EQ(Slots(stack), row.order);
        EXPECT_FALSE(stack->AddFilter<SlotMarkFilter>(row.added[0])) << "a taken slot";
        EXPECT_EQ(Slots(stack), row.order);
    }
    // The order shows in the data: ((x * 10 + 1) * 10 + 2).
    Ref<FilterStack> stack = StackOf(1);
    // Added in reverse, so that running in order of adding would give other numbers. The second
    // sample goes 1, 11, 112.
    stack->AddFilter<SlotMarkFilter>(2);
    stack->AddFilter<SlotMarkFilter>(1);
    auto block = FloatsOf({0.0f, 1.0f});
    EXPECT_TRUE(stack->Process(block, 0, 2, false));
    EXPECT_EQ(SamplesOf(block), (std::vector<float>{12.0f, 112.0f}));
}

TEST(FilterStack, BypassedFiltersAreSkippedAndTheResultIsAnyFiltersOutput)
{
    EngineLifeDouble::Install();
    Ref<FilterStack> empty = StackOf(2);
    EXPECT_FALSE(empty->HasFilters());
    // Asking for a slot that holds nothing gives null and does not raise.
    EXPECT_FALSE(empty->GetFilter(0)) << "an empty stack has no filter";

    Ref<FilterStack> stack = StackOf(2);
    Ref<AudioFilter> a = stack->AddFilter<SlotMarkFilter>(1);
    Ref<AudioFilter> b = stack->AddFilter<SlotMarkFilter>(2);
    a->set_Bypass(true);
    b->set_Bypass(true);
    auto block = FloatsOf({0.25f, 0.5f});
    EXPECT_FALSE(stack->Process(block, 0, 2, false));
    EXPECT_EQ(SamplesOf(block), (std::vector<float>{0.25f, 0.5f})) << "all bypassed: the data unchanged";
    b->set_Bypass(false);
    // The filter still runs and changes the data but answers false, so the stack's answer is false
    // as well.
    quarn::Cast<SlotMarkFilter>(b)->produces = false;
    EXPECT_FALSE(stack->Process(block, 0, 2, false));
    a->set_Bypass(false);
    // The first filter answers true and the last one false. The result is true, so the stack
    // combines the answers and does not just pass on the last.
    EXPECT_TRUE(stack->Process(block, 0, 2, false));
    EXPECT_EQ(stack->GetFilter(2), b);
}

TEST(FilterStack, APerChannelFilterIsWrappedOnWiderStacksOnly)
{
    EngineLifeDouble::Install();
    Ref<AudioFilter> mono = StackOf(1)->AddFilter<ChannelStateFilter>(3);
    EXPECT_TRUE(quarn::Is<ChannelStateFilter>(mono)) << "one channel: no wrapper";

    // The stack gives out the wrapper, not the filter type that was asked for. Code that needs the
    // filter itself has to go through GetCopy.
    Ref<FilterStack> stereo = StackOf(2);
    Ref<AudioFilter> wrapped = stereo->AddFilter<ChannelStateFilter>(3);
    ASSERT_TRUE(quarn::Is<PerChannelBiquad>(wrapped));
    EXPECT_EQ(wrapped->get_Slot(), 3);
    EXPECT_EQ(wrapped->GetSupportedChannels(), 999);
    EXPECT_EQ(stereo->GetFilter(3), wrapped);
    Ref<PerChannelBiquad> wrapper = quarn::Cast<PerChannelBiquad>(wrapped);
    EXPECT_EQ(wrapper->get_ChannelCount(), 2);
    EXPECT_TRUE(quarn::Is<ChannelStateFilter>(wrapper->GetCopy(1)));

    // Each copy sees its own channel.
    const float first = float(quarn::Cast<ChannelStateFilter>(wrapper->GetCopy(0))->copy);
    const float second = float(quarn::Cast<ChannelStateFilter>(wrapper->GetCopy(1))->copy);
    // Three frames of two interleaved channels; each copy should mark every second sample.
    auto block = Floats::New(6);
    EXPECT_TRUE(stereo->Process(block, 0, 6, false));
    EXPECT_EQ(SamplesOf(block), (std::vector<float>{first, second, first, second, first, second}));

    // The gain filter and the effect filters run over the whole block.
    EXPECT_TRUE(quarn::Is<Game::GainClipFilter>(stereo->AddFilter<Game::GainClipFilter>(999)));
    EXPECT_TRUE(quarn::Is<Game::WaveFolderFilter>(stereo->AddFilter<Game::WaveFolderFilter>(4)));
}

// The wrapper remembers whether it is silent. A block with sound clears that state, and the next
// empty block resets the copies once and sets it again, so a long silence costs no further resets.
TEST(PerChannelBiquad, ResetsOnceOnTheFirstEmptyBlockAfterSound)
{
    EngineLifeDouble::Install();
    Ref<PerChannelBiquad> wrapper = quarn::Cast<PerChannelBiquad>(StackOf(2)->AddFilter<ChannelStateFilter>(1));
    // Sums both copies, so one reset of the wrapper counts as 2.
    auto resets = [&] {
        return quarn::Cast<ChannelStateFilter>(wrapper->GetCopy(0))->resets +
               quarn::Cast<ChannelStateFilter>(wrapper->GetCopy(1))->resets;
    };
    auto block = Floats::New(4);
    // The last argument marks the block as empty; the wrapper then answers false, as it produces
    // nothing.
    EXPECT_FALSE(wrapper->Process(block, 0, 4, true));
    EXPECT_EQ(resets(), 0) << "silent since construction: no reset";
    EXPECT_TRUE(wrapper->Process(block, 0, 4, false));
    EXPECT_FALSE(wrapper->get_Silent());
    EXPECT_FALSE(wrapper->Process(block, 0, 4, true));
    EXPECT_EQ(resets(), 2) << "every copy once";
    EXPECT_FALSE(wrapper->Process(block, 0, 4, true));
    EXPECT_EQ(resets(), 2) << "a second empty block does nothing";
    // The wrapper splits the channels itself in Process, so a call for a single channel has no
    // meaning on it and is refused.
    EXPECT_TRUE(Raises<Game::ToolkitException>([&] { wrapper->ProcessStrided(block, 0, 4, 2); }));
}

TEST(FilterStack, RemovedFiltersAreDestroyedWithTheirCopies)
{
    EngineLifeDouble::Install();
    Ref<FilterStack> stack = StackOf(2);
    Ref<AudioFilter> wrapped = stack->AddFilter<ChannelStateFilter>(1);
    stack->AddFilter<SlotMarkFilter>(2);
    stack->AddFilter<SlotMarkFilter>(3);
    stack->RemoveFilter(7);
    EXPECT_EQ(Slots(stack), (std::vector<std::int32_t>{1, 2, 3})) << "an empty slot: nothing happens";
    stack->RemoveFilter(1);
    EXPECT_EQ(Slots(stack), (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(EngineLifeDouble::s_Destroyed, 3) << "the wrapper and its two copies, while playing";
    // The reference still points at the wrapper; it is the engine's own test for a live object
    // that turns false once it is destroyed.
    EXPECT_FALSE(OmbraEngine::Object::op_Implicit(wrapped));

    // Chooses the other way of destroying. The two marking filters left in the stack are then
    // counted separately from the three above.
    EngineLifeDouble::s_IsPlaying = false;
    stack->RemoveAll();
    EXPECT_FALSE(stack->HasFilters());
    EXPECT_EQ(EngineLifeDouble::s_DestroyedImmediately, 2) << "not playing: destroyed at once";
    // The flag is static and would otherwise stay off after this test.
    EngineLifeDouble::s_IsPlaying = true;
}

TEST(AudioFilterRegistry, TheEffectFiltersAreThereByNameAndType)
{
    OutputFormat format(2, 1024, 48000);
    EngineLifeDouble::Install();
    struct Row
    {
        const char* name;
        Ref<quarn::SystemType> type;
    };
    // The names come from the same constants that callers use, and each is looked up in both
    // directions, name to type and type to name.
    const Row rows[] = {
        {Game::FilterNames::kDelay, quarn::TypeOf<Game::DelayFilter>()},
        {Game::FilterNames::kWaveFolder, quarn::TypeOf<Game::WaveFolderFilter>()},
        {Game::FilterNames::kGainClip, quarn::TypeOf<Game::GainClipFilter>()},
        {Game::FilterNames::kTremolo, quarn::TypeOf<Game::TremoloFilter>()},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(AudioFilterRegistry::GetTypeByName(quarn::Str(row.name)), row.type) << row.name;
        EXPECT_EQ(Utf8(AudioFilterRegistry::GetNameOfType(row.type)), row.name);
        // A filter made by name from data sits in a stack like any other.
        Ref<FilterStack> stack = StackOf(2);
        Ref<AudioFilter> made = stack->AddFilter(5, AudioFilterRegistry::GetTypeByName(quarn::Str(row.name)));
        ASSERT_TRUE(made) << row.name;
        // The exact type is expected on a stereo stack, so this also shows that none of the four
        // gets wrapped.
        EXPECT_EQ(made->GetType(), row.type);
    }
    EXPECT_FALSE(AudioFilterRegistry::GetTypeByName(quarn::Str("Chorus")));
    EXPECT_FALSE(AudioFilterRegistry::GetNameOfType(quarn::TypeOf<SlotMarkFilter>()));
    // A lower bound, because the registry is shared and the next test adds an entry of its own.
    EXPECT_GE(AudioFilterRegistry::GetNames()->Count(), 4);
}

TEST(AudioFilterRegistry, ANameOrTypeRegisteredTwiceRaises)
{
    const auto name = quarn::Str("Channel state (test)");
    // The registry outlives the test. When the tests are repeated in one process the entry is
    // already there, and registering it again would raise here instead of in the checks below.
    if (!AudioFilterRegistry::GetTypeByName(name))
        AudioFilterRegistry::Register(name, quarn::TypeOf<ChannelStateFilter>());
    EXPECT_TRUE(Raises<quarn::ArgumentException>(
        [&] { AudioFilterRegistry::Register(name, quarn::TypeOf<SlotMarkFilter>()); }));
    // A free name with a type that already has one: the type is checked as well, so each type
    // keeps a single name.
    EXPECT_TRUE(Raises<quarn::ArgumentException>([&] {
        AudioFilterRegistry::Register(quarn::Str("Another name (test)"), quarn::TypeOf<ChannelStateFilter>());
    }));
    // Name and type are both checked before anything is stored. Otherwise a refused call could
    // leave a name that leads to a type but not back.
    EXPECT_FALSE(AudioFilterRegistry::GetTypeByName(quarn::Str("Another name (test)"))) << "nothing half added";
    EXPECT_FALSE(AudioFilterRegistry::GetNameOfType(quarn::TypeOf<SlotMarkFilter>()));
}

}  // namespace
}  // namespace GameTests::toolkit

QUARN_DEFINE_INLINE(GameTests::toolkit::SlotMarkFilter);
QUARN_DEFINE_INLINE(GameTests::toolkit::ChannelStateFilter);
