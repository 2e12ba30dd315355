// The managed audio classes' own logic: the engine-raised callbacks of
// AudioClip and AudioSettings (nothing without a handler), the names the
// engine finds them by, and the defaults of AudioSource's short forms, over
// stand-ins of the engine's audio calls.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Audio/AudioClip.h"
#include "ScriptingApi/Audio/AudioSettings.h"
#include "ScriptingApi/Audio/AudioSource.h"
#include "ScriptingApi/Core/InternalCallFrame.h"

using namespace OmbraEngine;

namespace audio_api_tests
{
// Filled by the two recorders below, which are plain functions and so need a place outside the
// test to write to.
std::vector<std::string> g_Calls;

// Takes the place of the engine's Play. The source object is ignored; only the delay is of
// interest.
void RecordPlay(quarn::Object*, std::uint64_t delay)
{
    g_Calls.push_back("Play " + std::to_string(delay));
}

void RecordOneShot(quarn::Object*, quarn::Object* clip, float volumeScale)
{
    // std::to_string writes six decimals, so 0.5 becomes "0.500000" and its first three characters
    // "0.5". This works for scales with one digit before the point and one decimal.
    g_Calls.push_back(std::string("PlayOneShot ") + (clip != nullptr ? "clip " : "null ") +
                      std::to_string(volumeScale).substr(0, 3));
}

// Calls both raisers without handlers and then with them, using the same arguments, so that only
// the handlers make the difference.
TEST(ManagedAudioClip, TheSampleCallbacksAreCalledOnlyWhenSet)
{
    quarn::Ref<AudioClip> clip = quarn::New<AudioClip>();
    quarn::Ref<quarn::Array<float>> data = quarn::Array<float>::New(4);
    // Nothing set: nothing happens, nothing is raised.
    clip->InvokePCMReaderCallback_Internal(data);
    clip->InvokePCMSetPositionCallback_Internal(12);

    // A managed list, so the handler's captured copy of the reference and the test's own one see
    // the same entries.
    auto positions = quarn::New<quarn::List<std::int32_t>>();
    // Writes through the array it is given, so the samples must show up in `data` if the raiser
    // hands over that very array.
    clip->m_PCMReaderCallback = AudioClip::PCMReaderCallback::FromCallable([](quarn::Ref<quarn::Array<float>> out) {
        for (float& sample : *out)
            sample = 0.25f;
    });
    clip->m_PCMSetPositionCallback = AudioClip::PCMSetPositionCallback::FromCallable(
        [positions](std::int32_t position) { positions->Add(position); });
    clip->InvokePCMReaderCallback_Internal(data);
    clip->InvokePCMSetPositionCallback_Internal(12);
    // The last of the four samples, which is reached only if the handler saw the full length.
    EXPECT_EQ((*data)[3], 0.25f);
    // One entry, not two: the call with 12 made before the handler was set left no trace.
    ASSERT_EQ(positions->get_Count(), 1);
    EXPECT_EQ((*positions)[0], 12);
}

TEST(ManagedAudioSettings, TheConfigurationCallbackIsCalledOnlyWhenSet)
{
    // The field is static and could hold a handler from elsewhere, so the empty case is set up
    // explicitly.
    AudioSettings::OnAudioConfigurationChanged = nullptr;
    AudioSettings::InvokeOnAudioConfigurationChanged(true);  // nothing set: nothing happens
    auto heard = quarn::New<quarn::List<bool>>();
    AudioSettings::OnAudioConfigurationChanged =
        AudioSettings::AudioConfigurationChangedCallback::FromCallable([heard](bool changed) { heard->Add(changed); });
    AudioSettings::InvokeOnAudioConfigurationChanged(true);
    AudioSettings::InvokeOnAudioConfigurationChanged(false);
    // Cleared again so that the static field does not keep this test's handler, and with it the
    // list, for later tests.
    AudioSettings::OnAudioConfigurationChanged = nullptr;
    // Three calls were made but two were heard, since the first came before the handler was set.
    ASSERT_EQ(heard->get_Count(), 2);
    EXPECT_TRUE((*heard)[0]);
    EXPECT_FALSE((*heard)[1]);
}

TEST(ManagedAudio, TheEngineFindsTheCallbackRaisersByNameAndTheDelegatesAreNested)
{
    // The name is a string, so renaming the method would still compile and only fail here. The 1
    // matches the single argument that each of these raisers takes.
    EXPECT_NE(
        quarn::ScriptingClassGetMethodFromName(quarn::ClassOf<AudioClip>(), "InvokePCMReaderCallback_Internal", 1),
        nullptr);
    EXPECT_NE(
        quarn::ScriptingClassGetMethodFromName(quarn::ClassOf<AudioClip>(), "InvokePCMSetPositionCallback_Internal", 1),
        nullptr);
    EXPECT_NE(
        quarn::ScriptingClassGetMethodFromName(quarn::ClassOf<AudioSettings>(), "InvokeOnAudioConfigurationChanged", 1),
        nullptr);
    // The declaring class is compared too, because a delegate type registered outside AudioClip
    // would be a different managed type.
    EXPECT_EQ(quarn::ScriptingClassGetDeclaringType(quarn::ClassOf<AudioClip::PCMReaderCallback>()),
              quarn::ClassOf<AudioClip>());
    EXPECT_EQ(quarn::ScriptingClassGetDeclaringType(quarn::ClassOf<AudioSettings::AudioConfigurationChangedCallback>()),
              quarn::ClassOf<AudioSettings>());
}

TEST(ManagedAudioSource, TheShortFormsPassTheirDefaults)
{
    // Registered before the source is played, so that the calls below land in the recorders.
    quarn::ScriptingAddInternalCall("OmbraEngine.AudioSource::Play", &RecordPlay);
    quarn::ScriptingAddInternalCall("OmbraEngine.AudioSource::PlayOneShot", &RecordOneShot);
    g_Calls.clear();
    quarn::Ref<AudioSource> source = quarn::New<AudioSource>();
    // Without an argument the delay has to arrive as 0; the next call shows that a given delay is
    // passed unchanged.
    source->Play();
    source->Play(44100);
    // Covers two things at once: a null clip is passed through to the engine, and the missing
    // volume scale becomes 1.
    source->PlayOneShot(nullptr);
    source->PlayOneShot(quarn::New<AudioClip>(), 0.5f);
    EXPECT_EQ(g_Calls,
              (std::vector<std::string>{"Play 0", "Play 44100", "PlayOneShot null 1.0", "PlayOneShot clip 0.5"}));
}

}  // namespace audio_api_tests
