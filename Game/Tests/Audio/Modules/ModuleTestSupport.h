/*
 * Lets a test read back what a module asked for by replacing the voice layer with one that logs.
 * ModuleTest installs a RecordingVoices, whose plays end in Record; stops, fades and owner changes
 * then write onto the same TestVoice objects that the play returned. TestContext supplies the
 * world, kinds and names a module looks up. The director and the installed voices are shared
 * between tests, so SetUp and TearDown work as a pair, and a derived fixture that overrides one
 * has to call the base version.
 */
#pragma once
// What the sound modules' tests share: voices that record every play and
// every fade instead of sounding, a music context with its sample-name
// tables, and a fixture that installs both, empties the director's recent
// events, fakes the audio clock and puts the director's speed back.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Audio/Modules/MusicContext.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Foundation/RandomSource.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Tests/Audio/Toolkit/PulseTestSupport.h"

namespace GameTests::modules
{

using namespace GameTests::toolkit;

// One recorded voice: what it was started with and what was done to it.
class TestVoice final : public quarn::Object
{
public:
    quarn::Ref<quarn::String> name;
    float pan = 0.0f;
    double start = 0.0;
    float level = 0.0f;
    float pitch = 0.0f;
    // Not passed by the caller as such: each play method derives it, from its loop length or from
    // being the looped play.
    bool looped = false;
    double fadeIn = 0.0;
    // A note's volume and extra value (PlayNote).
    float volume = 0.0f;
    double extra = 0.0;
    // FadeOut's length, -1 until faded; ScheduleFadeOut's time and length.
    double fadeOut = -1.0;
    double fadeTime = -1.0;
    double fadeDuration = -1.0;
    quarn::Ref<quarn::Object> owner;
    // The loop length a play asked for, the output it played through, and
    // whether it was stopped at once; `finished` is what IsFinished answers.
    double loopLength = 0.0;
    // Null for the plays that take no output.
    quarn::Ref<quarn::Object> output;
    bool stopped = false;
    bool finished = false;

    // A null name reads as an empty string, so lists of names can be compared without a null
    // check.
    std::string Name() const { return name ? name->ToUtf8() : std::string(); }

    // Lists the three reference fields; numbers and flags are left out. A new reference field
    // needs its own entry in the same way.
    QUARN_CLASS("GameTests", TestVoice, quarn::Object)
    {
        QUARN_FIELD(name);
        QUARN_FIELD(owner);
        QUARN_FIELD(output);
    }
};

class RecordingVoices final : public Game::ModuleVoices
{
public:
    // Holds the voices in the order they were played. A play refused through `missing` leaves no
    // entry, so indices count successful plays.
    quarn::Ref<quarn::List<quarn::Ref<TestVoice>>> played = quarn::New<quarn::List<quarn::Ref<TestVoice>>>();
    // Names the bank has no sample for: their plays give null.
    std::vector<std::string> missing;

    quarn::Ref<quarn::Object> PlayNamed(quarn::Ref<quarn::String> name, float pan, double start, float level,
                                        float pitch) override
    {
        return Record(name, pan, start, level, pitch, false, 0.0);
    }
    // There is no pitch argument, so 1.0 is recorded. Volume and extra are written after Record
    // returns, and the test on the cast skips that when a missing name gave null.
    quarn::Ref<quarn::Object> PlayNote(quarn::Ref<quarn::String> name, float pan, double start, float volume,
                                       float level, double extra) override
    {
        quarn::Ref<quarn::Object> voice = Record(name, pan, start, level, 1.0f, false, 0.0);
        if (auto note = quarn::As<TestVoice>(voice))
        {
            note->volume = volume;
            note->extra = extra;
        }
        return voice;
    }
    // Looped means a loop length above zero here, so -1 records an unlooped voice. PlayOnOutput
    // tests for not equal to zero, and the same -1 counts as looped there.
    quarn::Ref<quarn::Object> PlayNamed(quarn::Ref<quarn::Object> output, quarn::Ref<quarn::String> name, float pan,
                                        double start, float level, float pitch, double loopLength) override
    {
        return Record(name, pan, start, level, pitch, loopLength > 0.0, 0.0, loopLength, output);
    }
    // The call carries no pan, so -1.0 is recorded in its place, a value distinct from the 0.0 of
    // a fresh voice.
    quarn::Ref<quarn::Object> PlayOnOutput(quarn::Ref<quarn::String> name, quarn::Ref<quarn::Object> output,
                                           double start, float level, float pitch, double loopLength) override
    {
        return Record(name, -1.0f, start, level, pitch, loopLength != 0.0, 0.0, loopLength, output);
    }
    quarn::Ref<quarn::Object> PlayLooped(quarn::Ref<quarn::String> name, float pan, double start, double fadeIn,
                                         float level, float pitch) override
    {
        return Record(name, pan, start, level, pitch, true, fadeIn);
    }
    // Like the methods below, expects a voice that this class returned. Stopping does not mark the
    // voice finished.
    void Stop(quarn::Ref<quarn::Object> voice) override { quarn::Cast<TestVoice>(voice)->stopped = true; }
    // Nothing in this class sets the flag; a test sets it on the voice to make the module see the
    // sound as ended.
    bool IsFinished(quarn::Ref<quarn::Object> voice) override { return quarn::Cast<TestVoice>(voice)->finished; }
    void FadeOut(quarn::Ref<quarn::Object> voice, double seconds) override
    {
        quarn::Cast<TestVoice>(voice)->fadeOut = seconds;
    }
    // Kept apart from fadeOut, so a test can tell a fade that starts at once from one scheduled
    // for a later time.
    void ScheduleFadeOut(quarn::Ref<quarn::Object> voice, double time, double duration) override
    {
        auto test = quarn::Cast<TestVoice>(voice);
        test->fadeTime = time;
        test->fadeDuration = duration;
    }
    void SetOwner(quarn::Ref<quarn::Object> voice, quarn::Ref<quarn::Object> owner) override
    {
        quarn::Cast<TestVoice>(voice)->owner = owner;
    }
    quarn::Ref<quarn::String> GetName(quarn::Ref<quarn::Object> voice) override
    {
        return quarn::Cast<TestVoice>(voice)->name;
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const quarn::Ref<TestVoice>& voice : *played)
            names.push_back(voice->Name());
        return names;
    }
    quarn::Ref<TestVoice> At(std::int32_t i) const { return (*played)[i]; }
    std::int32_t Count() const { return played->Count(); }

    QUARN_CLASS("GameTests", RecordingVoices, Game::ModuleVoices) { QUARN_FIELD(played); }

private:
    // The common end of every play method. The check for missing names comes first, so a refused
    // play returns null and changes neither Count nor Names.
    quarn::Ref<quarn::Object> Record(quarn::Ref<quarn::String> name, float pan, double start, float level, float pitch,
                                     bool looped, double fadeIn, double loopLength = 0.0,
                                     quarn::Ref<quarn::Object> output = nullptr)
    {
        // A null name matches no entry, not even an empty one, so such a play is still recorded.
        for (const std::string& gone : missing)
            if (name && name->ToUtf8() == gone)
                return nullptr;
        auto voice = quarn::New<TestVoice>();
        voice->name = name;
        voice->pan = pan;
        voice->start = start;
        voice->level = level;
        voice->pitch = pitch;
        voice->looped = looped;
        voice->fadeIn = fadeIn;
        voice->loopLength = loopLength;
        voice->output = output;
        // The list and the caller share one object, so a later Stop or FadeOut through the
        // returned reference is visible through At.
        played->Add(voice);
        return voice;
    }
};

// A context with two name tables and a kind per sample index.
class TestContext final : public quarn::Object, public Game::MusicContext
{
public:
    // This table and the name tables start empty, not null, so a test fills in just those it
    // needs.
    quarn::Ref<quarn::Array<std::int32_t>> kinds = quarn::Array<std::int32_t>::New(0);
    quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>> first = quarn::Array<quarn::Ref<quarn::String>>::New(0);
    quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>> second = quarn::Array<quarn::Ref<quarn::String>>::New(0);
    quarn::Ref<quarn::String> mapId = quarn::Str("plain");
    std::int32_t lineColours = 7;
    // Stays -1 until SetVariant is called, which lets a test see whether the module set anything.
    std::int32_t variant = -1;
    quarn::Ref<Game::WorldController> world;
    quarn::Ref<quarn::Object> owner;

    quarn::Ref<Game::WorldController> GetWorld() override { return world; }
    quarn::Ref<quarn::Array<std::int32_t>> GetSampleKinds() override { return kinds; }
    // Table 1 is the second one; every other number falls back to the first.
    quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>> GetSampleNames(std::int32_t table) override
    {
        return table == 1 ? second : first;
    }
    quarn::Ref<quarn::String> GetMapId() override { return mapId; }
    std::int32_t GetLineColourCount() override { return lineColours; }
    void SetVariant(std::int32_t value) override { variant = value; }
    quarn::Ref<quarn::Object> GetOwner() override { return owner; }

    // Builds a managed array in the order of the literals, sized to the list, for assigning to
    // `first` or `second`.
    static quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>> Names(std::initializer_list<const char*> names)
    {
        auto array = quarn::Array<quarn::Ref<quarn::String>>::New(std::int32_t(names.size()));
        std::int32_t i = 0;
        for (const char* name : names)
            (*array)[i++] = quarn::Str(name);
        return array;
    }

    QUARN_CLASS("GameTests", TestContext, quarn::Object)
    {
        QUARN_IMPLEMENTS(Game::MusicContext);
        QUARN_FIELD(kinds);
        QUARN_FIELD(first);
        QUARN_FIELD(second);
        QUARN_FIELD(mapId);
        QUARN_FIELD(world);
        QUARN_FIELD(owner);
    }
};

// Sets just the kinds; a caller can change other fields, such as uiValue, on the returned pattern
// before handing it to a module.
inline Game::EventPattern PatternOf(std::uint64_t kinds)
{
    Game::EventPattern pattern;
    pattern.Init(kinds);
    return pattern;
}

// A null entry becomes an empty string instead of being dropped, so positions still match the
// array. The array itself must not be null.
inline std::vector<std::string> StringsOf(const Ref<quarn::Array<Ref<quarn::String>>>& names)
{
    std::vector<std::string> out;
    for (const Ref<quarn::String>& name : *names)
        out.push_back(name ? name->ToUtf8() : std::string());
    return out;
}

class ModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Director = Game::SoundDirector::GetInstance();
        // Events left by an earlier test would otherwise be collected by this test's modules.
        m_Director->recentEvents->Clear();
        m_SavedScale = m_Director->GetTimeScale();
        // TearDown compares against this count, so a test has to detach whatever registered a
        // listener before it ends.
        m_SavedListeners = m_Director->listeners->Count();
        m_Voices = quarn::New<RecordingVoices>();
        Game::ModuleVoices::Install(m_Voices);
        // Both random sources start from fixed seeds, so the draws of a test do not depend on
        // which tests ran before it.
        SeededRandomDouble::Install(7);
        Game::RandomSource::Reseed(11);
        AudioSettingsDouble::s_DspTime = 0.0;
    }
    void TearDown() override
    {
        // Uninstalled first, so the recording voices do not stay in place for tests that use
        // another fixture.
        Game::ModuleVoices::Install(nullptr);
        m_Director->timeScale = m_SavedScale;
        m_Director->recentEvents->Clear();
        EXPECT_EQ(m_Director->listeners->Count(), m_SavedListeners) << "every listener a module added went again";
    }

    // An event of the kind at the audio time, posted to the director.
    Ref<Game::GameEvent> Post(std::uint64_t kind, double time = 0.0, float pan = 0.5f)
    {
        auto event = quarn::New<Game::GameEvent>(kind, time);
        // Set before posting, so anything that reacts to PostEvent already sees the pan.
        event->pan = pan;
        m_Director->PostEvent(event);
        return event;
    }

    // The step info of a sub-pulse of `count` steps at `position`, under a
    // parent at `parentStep`.
    static Ref<Game::PulseInfo> Node(std::int32_t position, std::int32_t count, double time,
                                     std::int32_t parentStep = 0)
    {
        // Neither pulse is started; the step fields are written by hand to describe one moment.
        // Node(1, 2, 1.5, 4) stands for the second of two sub-steps within parent step 4, due at
        // 1.5 s.
        auto parent = MakeMaster(0.8333333333333334, AllOn(12));
        parent->info->step = parentStep;
        auto sub = MakeSub(parent, Game::SubPulse::kDivideBySteps, AllOn(count));
        auto info = sub->info;
        info->step = position;
        info->stepCount = count;
        info->time = time;
        return info;
    }

    OutputFormat m_Format;
    quarn::Handle<Game::SoundDirector> m_Director;
    quarn::Handle<Game::TimeScale> m_SavedScale;
    std::int32_t m_SavedListeners = 0;
    quarn::Handle<RecordingVoices> m_Voices;
};

}  // namespace GameTests::modules

// The inline form is used because this header can be included by several test sources.
QUARN_DEFINE_INLINE(GameTests::modules::TestVoice);
QUARN_DEFINE_INLINE(GameTests::modules::RecordingVoices);
QUARN_DEFINE_INLINE(GameTests::modules::TestContext);
