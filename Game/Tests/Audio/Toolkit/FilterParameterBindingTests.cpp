// Field bindings (by target, by track and slot, by output slot; exact names,
// public instance floats only, the texts of their failures, type checks on
// reading and writing) and the parameter oscillator that writes through one
// before every buffer (its step, its start in the middle of the range, a
// sweep a quarter cycle per buffer, the single wrap, disable and enable, a
// biquad that follows it).

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Game/Audio/Toolkit/BiquadFilters.h"
#include "Game/Audio/Toolkit/FilterParameterBinding.h"
#include "Game/Audio/Toolkit/ParameterLfo.h"
#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "Game/Tests/Audio/Toolkit/VoicePlayerTestSupport.h"

namespace GameTests::toolkit
{

// Fields of every kind a name may find.
class BoundTarget : public quarn::Object
{
public:
    float level = 0.25f;
    std::int32_t count = 7;
    double wide = 1.5;
    // Public in C++ so the class stays simple, but registered as private below. The binding goes
    // by the registered flags, so it must refuse this name.
    float hidden = 0.75f;
    static inline float s_Shared = 2.0f;

    // The binding finds fields through this registration, by name and flags, not through the C++
    // members. A new field has to be listed here before a binding can reach it.
    QUARN_CLASS("GameTests", BoundTarget, quarn::Object)
    {
        QUARN_FIELD(level);
        QUARN_FIELD(count);
        QUARN_FIELD(wide);
        QUARN_FIELD(hidden, quarn::FieldFlags::Private);
        QUARN_STATIC_FIELD(s_Shared);
    }
};

// A class of its own with a field of the same name, for the target check.
class OtherTarget final : public quarn::Object
{
public:
    // Same name and type as BoundTarget's field but declared by an unrelated class, so a check
    // that compared only names would wrongly accept this target.
    float level = 0.5f;
    QUARN_CLASS("GameTests", OtherTarget, quarn::Object) { QUARN_FIELD(level); }
};

// Inherits level without declaring it again, to show that fields of a base class are searched and
// that a binding to one accepts derived targets.
class DerivedTarget final : public BoundTarget
{
public:
    float extra = 0.0f;
    QUARN_CLASS("GameTests", DerivedTarget, BoundTarget) { QUARN_FIELD(extra); }
};

namespace
{

using Game::FilterParameterBinding;
using Game::ParameterLfo;
using Game::ToolkitException;

// The message of the managed exception the action raises, or "" when none.
template <class E, class Action>
std::string RaisedText(Action action)
{
    // Only managed exceptions are caught; anything else leaves the function and fails the test on
    // its own.
    try
    {
        action();
    }
    catch (const quarn::ManagedException& error)
    {
        if (Ref<E> raised = quarn::As<E>(error.GetException()))
            return Utf8(raised->get_Message());
        // A managed exception of the wrong type gets a text of its own, so a failed comparison
        // shows that something was raised, but not what was expected.
        return "another exception";
    }
    return "";
}

TEST(FilterParameterBinding, FindsPublicInstanceFloatsByTheirExactName)
{
    auto target = New<BoundTarget>();
    auto binding = New<FilterParameterBinding>(target, quarn::Str("level"));
    EXPECT_EQ(binding->get_Target(), Ref<quarn::Object>(target));
    EXPECT_FLOAT_EQ(binding->get_Value(), 0.25f);
    // Reads and writes go straight to the target's field in both directions; the binding keeps no
    // copy of the value that could go stale.
    binding->set_Value(0.9f);
    EXPECT_FLOAT_EQ(target->level, 0.9f);
    target->level = 0.1f;
    EXPECT_FLOAT_EQ(binding->get_Value(), 0.1f);
    auto tag = quarn::Str("tag");
    binding->set_Tag(tag);
    EXPECT_EQ(binding->get_Tag(), Ref<quarn::Object>(tag));

    // A field of a base class is found on a derived target.
    auto derived = New<DerivedTarget>();
    EXPECT_FLOAT_EQ(New<FilterParameterBinding>(derived, quarn::Str("level"))->get_Value(), 0.25f);

    // Each name misses for a reason: wrong case, a part of a name, a longer name, a private field,
    // a static one, or no such field. They share one text, so a caller cannot tell from the
    // message which it was.
    const char* refused[] = {"Level", "LEVEL", "lev", "levels", "", "hidden", "s_Shared", "missing"};
    for (const char* name : refused)
        EXPECT_EQ(RaisedText<ToolkitException>([&] { New<FilterParameterBinding>(target, quarn::Str(name)); }),
                  Game::ToolkitTexts::kBindingNoField)
            << "'" << name << "'";
}

TEST(FilterParameterBinding, OnlyFloatsAreReadAndWritten)
{
    auto target = New<BoundTarget>();
    for (const char* name : {"count", "wide"})
    {
        // Construction accepts a public instance field of any type. The type only matters on use,
        // where a read raises a cast error and a write an argument error.
        auto binding = New<FilterParameterBinding>(target, quarn::Str(name));
        EXPECT_TRUE(Raises<quarn::InvalidCastException>([&] { binding->get_Value(); })) << name;
        EXPECT_TRUE(Raises<quarn::ArgumentException>([&] { binding->set_Value(3.0f); })) << name;
    }
    EXPECT_EQ(target->count, 7) << "a refused write leaves the field";
    EXPECT_DOUBLE_EQ(target->wide, 1.5);

    // A new target must carry the bound field.
    auto binding = New<FilterParameterBinding>(target, quarn::Str("level"));
    // The target is checked before it is replaced, so after a refusal the binding still points at
    // the old object.
    EXPECT_TRUE(Raises<quarn::ArgumentException>([&] { binding->set_Target(New<OtherTarget>()); }));
    EXPECT_EQ(binding->get_Target(), Ref<quarn::Object>(target));
    auto derived = New<DerivedTarget>();
    binding->set_Target(derived);
    binding->set_Value(0.6f);
    EXPECT_FLOAT_EQ(derived->level, 0.6f);
    // Null is accepted as a target and raises only when the value is next read.
    binding->set_Target(nullptr);
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { binding->get_Value(); }));
}

TEST(FilterParameterBinding, BindsTheFilterAtASlotOfATrackOrOfTheOutput)
{
    ToolkitSession session;
    Ref<Game::VoicePlayer> player = MakePlayer();
    // Takes track number 0, so the track added next is number 1, the one the bindings below name.
    player->AddTrack();
    Ref<Game::MixTrack> second = player->AddTrack();
    Ref<Game::AudioFilter> lowPass = second->get_FilterStack()->AddFilter<Game::LowPassFilter>(2);

    // The arguments are track, slot, field name and player. Leaving out the track, as further
    // down, selects the slots of the player's output instead.
    auto onTrack = New<FilterParameterBinding>(1, 2, quarn::Str("frequency"), player);
    EXPECT_EQ(onTrack->get_Target(), Ref<quarn::Object>(lowPass));
    onTrack->set_Value(900.0f);
    EXPECT_FLOAT_EQ(quarn::Cast<Game::BiquadFilter>(lowPass)->frequency, 900.0f);

    auto onOutput = New<FilterParameterBinding>(Game::VoicePlayer::kMasterSlot, quarn::Str("gain"), player);
    EXPECT_EQ(onOutput->get_Target(), Ref<quarn::Object>(player->get_MasterFilter()));

    // A null player is the toolkit's default player.
    Game::AudioToolkitManager::set_DefaultPlayer(player);
    EXPECT_EQ(New<FilterParameterBinding>(1, 2, quarn::Str("mix"), nullptr)->get_Target(), Ref<quarn::Object>(lowPass));

    using Player = Ref<Game::VoicePlayer>;
    struct Row
    {
        const char* name;
        // Takes the player as a parameter because a function pointer cannot carry a captured one.
        void (*bind)(const Player&);
        std::string text;
    };
    // Each row fails at a different stage of the lookup: the track, the slot, then the field. The
    // last row names a track and slot that do hold a filter, so only the spelling of the field can
    // be refused.
    const std::vector<Row> rows = {
        {"no filter at slot 3 of track 1",
         [](const Player& p) { New<FilterParameterBinding>(1, 3, quarn::Str("gain"), p); },
         "FilterParameterBinding: there is no filter at slot 3 of track 1"},
        {"no track 5", [](const Player& p) { New<FilterParameterBinding>(5, 2, quarn::Str("gain"), p); },
         "FilterParameterBinding: the voice player has no track 5."},
        {"no track -1", [](const Player& p) { New<FilterParameterBinding>(-1, 2, quarn::Str("gain"), p); },
         "FilterParameterBinding: the voice player has no track -1."},
        {"no output filter at slot 4", [](const Player& p) { New<FilterParameterBinding>(4, quarn::Str("gain"), p); },
         "FilterParameterBinding: there is no filter at slot 4 of the voice player's output."},
        {"the name in another case",
         [](const Player& p) { New<FilterParameterBinding>(1, 2, quarn::Str("Frequency"), p); },
         Game::ToolkitTexts::kBindingNoField},
    };
    for (const Row& row : rows)
        EXPECT_EQ(RaisedText<ToolkitException>([&] { row.bind(player); }), row.text) << row.name;
    // The constructor succeeds here, as the field exists; it is get_Value that raises.
    EXPECT_TRUE(Raises<quarn::InvalidCastException>([&] {
        New<FilterParameterBinding>(1, 2, quarn::Str("q"), player)->get_Value();
    })) << "Q is a double";
}

// An oscillator on the low-pass at slot 2 of track 0.
Ref<ParameterLfo> MakeLfo(const Ref<Game::VoicePlayer>& player, float low, float high, float hertz)
{
    // Fills the oscillator in but does not enable it. The binding is made in OnEnable from these
    // fields, so a test may still change them before that call. The track and slot must match
    // where the tests add their low-pass.
    auto lfo = New<ParameterLfo>();
    lfo->player = player;
    lfo->trackNumber = 0;
    lfo->filterSlot = 2;
    lfo->parameterName = quarn::Str("frequency");
    lfo->low = low;
    lfo->high = high;
    lfo->set_Frequency(hertz);
    return lfo;
}

TEST(ParameterLfo, StepsOncePerBufferFromTheMiddleOfTheRange)
{
    ToolkitSession session(2, 1024, 48000);
    Ref<Game::VoicePlayer> player = MakePlayer();
    Ref<Game::MixTrack> track = player->AddTrack();
    auto filter = quarn::Cast<Game::BiquadFilter>(track->get_FilterStack()->AddFilter<Game::LowPassFilter>(2));

    auto slow = New<ParameterLfo>();
    EXPECT_TRUE(slow->isTrackFilter);
    EXPECT_FLOAT_EQ(slow->get_Frequency(), 1.0f);
    slow->set_Frequency(1.0f);
    // The phase step is per sample: 2π × 1 Hz / 48000 = 0.0001309. One update advances the phase
    // by a whole buffer of these, here 1024.
    EXPECT_NEAR(slow->get_PhaseStep(), 0.0001309, 1e-7);
    EXPECT_NEAR(Game::AudioOutputInfo::get_DspBufferDuration() * 1000.0, 21.3, 0.05) << "a value every 21.3 ms";

    // One buffer is a quarter cycle: 48000 / (4 × 1024) Hz.
    Ref<ParameterLfo> lfo = MakeLfo(player, 200.0f, 2000.0f, 48000.0f / 4096.0f);
    lfo->OnEnable();
    BufferClock clock(player);
    // The value is low + (high - low) × (1 + sin(phase)) / 2, with the phase at 0, π/2, π and
    // 3π/2. At phase 0 that is (200 + 2000) / 2 = 1100, so the first buffer gets the value before
    // the first advance.
    const float expected[] = {1100, 2000, 1100, 200, 1100, 2000, 1100, 200};
    for (float value : expected)
    {
        clock.Next();
        EXPECT_NEAR(filter->frequency, value, 0.05f);
    }
    // Two full cycles have passed; without the wrap the phase would be near 4π.
    EXPECT_LT(lfo->get_Phase(), ParameterLfo::kTwoPi);

    // Disabled, the value holds; enabled again, the phase goes on.
    lfo->OnDisable();
    clock.Next();
    clock.Next();
    // An oscillator that still ran would have reached 2000 after these two buffers.
    EXPECT_NEAR(filter->frequency, 200.0f, 0.05f);
    lfo->OnEnable();
    clock.Next();
    EXPECT_NEAR(filter->frequency, 1100.0f, 0.05f);
    lfo->OnDisable();
}

TEST(ParameterLfo, APhaseAdvanceBeyondTwoPiIsWrappedOnce)
{
    ToolkitSession session(2, 1024, 48000);
    Ref<Game::VoicePlayer> player = MakePlayer();
    player->AddTrack()->get_FilterStack()->AddFilter<Game::LowPassFilter>(2);
    // 2.5 cycles per buffer: 5π per update, 3π after the one subtraction.
    Ref<ParameterLfo> lfo = MakeLfo(player, 0.0f, 1.0f, 2.5f * 48000.0f / 1024.0f);
    lfo->OnEnable();
    // Called directly, without the buffer clock, so exactly one advance is measured.
    lfo->UpdateBuffer();
    // The phase is below 2π after an update only while a buffer advances it by no more than a
    // cycle or so. Code that reads it must not take that range for granted at high frequencies.
    EXPECT_GT(lfo->get_Phase(), ParameterLfo::kTwoPi);
    EXPECT_NEAR(lfo->get_Phase(), 3.0f * float(M_PI), 1e-4f);
    lfo->OnDisable();
}

TEST(ParameterLfo, BindsAtEnableOnTheDefaultPlayerOrTheOutputAndRefusesWhatIsMissing)
{
    ToolkitSession session(2, 1024, 48000);
    Ref<Game::VoicePlayer> player = MakePlayer();
    player->AddTrack();
    Game::AudioToolkitManager::set_DefaultPlayer(player);

    // On the output: the master filter's gain, swept from the middle.
    auto output = New<ParameterLfo>();
    // Selects the binding by output slot instead of the one by track and slot.
    output->isTrackFilter = false;
    output->filterSlot = Game::VoicePlayer::kMasterSlot;
    output->parameterName = quarn::Str("gain");
    output->low = 0.5f;
    output->high = 1.0f;
    output->OnEnable();
    EXPECT_EQ(output->player, player) << "a null player became the default player";
    BufferClock clock(player);
    clock.Next();
    // The middle of the range: (0.5 + 1.0) / 2.
    EXPECT_NEAR(player->get_MasterFilter()->get_Gain(), 0.75f, 1e-6f);
    output->OnDisable();

    auto missing = MakeLfo(player, 0.0f, 1.0f, 1.0f);
    missing->filterSlot = 9;
    // Kept to compare with afterwards. OnEnable must make its binding before it subscribes; the
    // other way round, a failed enable would leave a handler on the player with nothing to write
    // through.
    const Ref<Game::PlayerHook> subscribed = player->beforeMix;
    EXPECT_TRUE(Raises<ToolkitException>([&] { missing->OnEnable(); }));
    EXPECT_EQ(player->beforeMix, subscribed) << "a refused enable subscribes nothing";
}

TEST(ParameterLfo, TheSweptBiquadFiltersWithTheValueOfEachBuffer)
{
    ToolkitSession session(2, 1024, 48000);
    Ref<Game::VoicePlayer> player = MakePlayer();
    Ref<Game::MixTrack> track = player->AddTrack();
    auto filter = quarn::Cast<Game::BiquadFilter>(track->get_FilterStack()->AddFilter<Game::LowPassFilter>(2));
    player->PlayDataOnTrack(BufferOf(std::vector<float>(16 * 1024, 0.25f)), 0, nullptr, 1.0f);
    // An eighth of a cycle per buffer, so neighbouring buffers get different values, such as 1650
    // and then about 2605. Coefficients left over from the buffer before would show.
    Ref<ParameterLfo> lfo = MakeLfo(player, 300.0f, 3000.0f, 48000.0f / 8192.0f);
    lfo->OnEnable();
    BufferClock clock(player);
    for (int b = 0; b < 8; ++b)
    {
        clock.Next();
        // The coefficients were made from this buffer's value.
        EXPECT_NEAR(filter->k, std::tan(M_PI * filter->frequency / 48000.0), 1e-6) << b;
        EXPECT_FLOAT_EQ(filter->madeFrequency, filter->frequency) << b;
    }
    lfo->OnDisable();
}

}  // namespace
}  // namespace GameTests::toolkit

QUARN_DEFINE_INLINE(GameTests::toolkit::BoundTarget);
QUARN_DEFINE_INLINE(GameTests::toolkit::OtherTarget);
QUARN_DEFINE_INLINE(GameTests::toolkit::DerivedTarget);
