// Audio clips made from sound files: the scene's resource file holds one
// container per clip, the clips store what the kit found, bad sounds and
// options are named, and the built clips load on the loading thread and
// play.

#include <cmath>
#include <thread>

#include "Platform/AudioKit/AudioKitTesting.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioOutput.h"
#include "Runtime/CoreServices/Tests/Support/RequiredPrograms.h"
#include "Runtime/FileSystem/Utilities/ApplicationFolders.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Tools/DataBuilder/Tests/DataBuilderTestSupport.h"

namespace audio_content_tests
{
using namespace data_builder_test;

// A 16-bit PCM WAV of a 440 Hz sine.
std::string SineWav(int channels, int rate, int frames)
{
    std::string bytes;
    // Appends the low `size` bytes, lowest first, as RIFF files store numbers: put(258, 2) appends
    // 2 and then 1.
    auto put = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(char(value >> (8 * i)));
    };
    // Two bytes per sample: 11025 stereo frames make 44100 bytes.
    const std::uint32_t data = std::uint32_t(frames * channels * 2);
    bytes += "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the format chunk
    // and 8 for the data chunk's header make 36, plus the samples.
    put(36 + data, 4);
    bytes += "WAVEfmt ";
    // The format chunk: its length of 16, format 1 for PCM, channels, frames per second, bytes per
    // second, bytes per frame and bits per sample. The order and widths are fixed by the format.
    put(16, 4);
    put(1, 2);
    put(std::uint32_t(channels), 2);
    put(std::uint32_t(rate), 4);
    put(std::uint32_t(rate * channels * 2), 4);
    put(std::uint32_t(channels * 2), 2);
    put(16, 2);
    bytes += "data";
    put(data, 4);
    // The same sample goes to each channel, interleaved by frame. A negative one keeps its two's
    // complement bytes through the unsigned conversion: -2 is written as FE FF. The peak of 12000
    // stays well inside 16 bits.
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            put(std::uint32_t(std::int16_t(12000 * std::sin(2 * 3.14159265358979 * 440 * i / rate))), 2);
    return bytes;
}

// The inverse of SineWav's put for four bytes. It starts at the highest byte and shifts the others
// in below; the cast keeps a negative char from spreading its sign bits. A container cut short
// makes `at` throw instead of reading past the end.
std::uint32_t U32At(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | std::uint8_t(bytes.at(at + std::size_t(i)));
    return value;
}

class AudioContentTest : public DataBuilderTest
{
protected:
    // The scene's shared assets hold `clips` (elements of an object array).
    bool BuildClips(const fs::path& assets, const std::string& clips)
    {
        // The object form of a scene entry is what ties the clips to scene 0, so they end up in
        // sharedassets0.assets and their sounds in sharedassets0.resource. The scene itself stays
        // empty.
        WriteFile(assets / "Build.json",
                  R"({"scenes": [{"scene": "Scenes/Main.json", "sharedAssets": "Scenes/Shared.json"}]})");
        WriteFile(assets / "Scenes/Main.json", R"({"objects": []})");
        WriteFile(assets / "Scenes/Shared.json", R"({"objects": [)" + clips + "]}");
        return Build(assets, Out());
    }
};

// Builds one clip from each of the three formats with differing options, loads the clips back and
// reads the container headers straight from the resource file.
TEST_F(AudioContentTest, SoundsBecomeContainersInTheScenesResourceFile)
{
    // The WAV is generated in code, but the FLAC and Ogg files come from the sox program.
    OMBRA_REQUIRE_PROGRAMS("sox");
    const fs::path assets = FreshFolder("assets");
    WriteFile(assets / "Sounds/Tone.wav", SineWav(2, 22050, 11025));
    fs::create_directories(assets / "Sounds");
    // A quarter of a second of mono sine at 24000 Hz, unlike the WAV's rate and channel count, so
    // that facts mixed up between clips would show.
    for (const char* name : {"Tone.flac", "Tone.ogg"})
        ASSERT_EQ(std::system(("sox -n -r 24000 -c 1 '" + (assets / "Sounds" / name).string() +
                               "' synth 0.25 sine 440 2>/dev/null")
                                  .c_str()),
                  0);
    // The path ids start at 2 because id 1 of a shared assets file belongs to its preload data.
    ASSERT_TRUE(BuildClips(assets, R"({"name": "Wav", "class": "AudioClip", "pathID": 2, "sound": "Sounds/Tone.wav"},
        {"name": "Flac", "class": "AudioClip", "pathID": 3, "sound": "Sounds/Tone.flac",
         "options": {"loadType": 1, "preload": false}},
        {"name": "Ogg", "class": "AudioClip", "pathID": 4, "sound": "Sounds/Tone.ogg",
         "options": {"loadType": 2, "loadInBackground": true}})"));
    const std::string resource = ReadFile(Out() / "sharedassets0.resource");
    ASSERT_FALSE(resource.empty());

    // The ids are in the order of `rows` below, so one index serves both.
    LoadedFile file(Out() / "sharedassets0.assets", {2, 3, 4});
    // `compression` is the number stored in the clip and `codec` the one stored in the container.
    // The two count differently: FLAC is 2 in the clip and 3 in the container.
    struct Row
    {
        const char* name;
        int channels;
        int frequency;
        float length;
        int compression;
        int loadType;
        bool preload;
        bool background;
        std::uint32_t codec;
    };
    // The rows must follow the order of the content, because the expected offset is summed up from
    // row to row. The WAV's length is 11025 / 22050 = 0.5 seconds.
    const Row rows[] = {
        {"Wav", 2, 22050, 0.5f, 0, 0, true, false, 1},
        {"Flac", 1, 24000, 0.25f, 2, 1, false, false, 3},
        {"Ogg", 1, 24000, 0.25f, 1, 2, true, true, 2},
    };
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < std::size(rows); ++i)
    {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        const AudioClip* clip = file.Get<AudioClip>(i);
        ASSERT_NE(clip, nullptr);
        EXPECT_STREQ(clip->GetName(), row.name);
        EXPECT_EQ(clip->m_Channels, row.channels);
        EXPECT_EQ(clip->m_Frequency, row.frequency);
        EXPECT_NEAR(clip->m_Length, row.length, 0.001f);
        EXPECT_EQ(clip->m_CompressionFormat, row.compression);
        EXPECT_EQ(clip->m_LoadType, row.loadType);
        EXPECT_EQ(clip->m_PreloadAudioData, row.preload);
        EXPECT_EQ(clip->m_LoadInBackground, row.background);
        EXPECT_EQ(clip->m_SubsoundIndex, 0);
        EXPECT_STREQ(clip->m_Resource.m_Source.c_str(), "sharedassets0.resource");
        // One after the other, each a container of one part.
        EXPECT_EQ(clip->m_Resource.m_Offset, offset);
        // Positions below are relative to this clip's container: the mark at 0, the count of parts
        // at 4, then four-byte numbers up to the channels at 24. The length at 12 plus 32 has to
        // equal the size the clip stores.
        const std::size_t at = std::size_t(offset);
        EXPECT_EQ(resource.substr(at, 4), "OSC1");
        EXPECT_EQ(U32At(resource, at + 4), 1u);
        EXPECT_EQ(U32At(resource, at + 8), 32u);
        EXPECT_EQ(U32At(resource, at + 12) + 32, clip->m_Resource.m_Size);
        EXPECT_EQ(U32At(resource, at + 16), row.codec);
        EXPECT_EQ(U32At(resource, at + 20), std::uint32_t(row.frequency));
        EXPECT_EQ(U32At(resource, at + 24), std::uint32_t(row.channels));
        offset += clip->m_Resource.m_Size;
    }
    // The last container ends where the file ends, so nothing unaccounted for follows it.
    EXPECT_EQ(offset, resource.size());
}

// Runs one failing build per row. Where `expected` is null, only the failure and the empty output
// folder are checked, not the wording.
TEST_F(AudioContentTest, BadSoundsAndOptionsAreNamed)
{
    struct Row
    {
        const char* name;
        const char* clip;
        const char* expected;
    };
    const Row rows[] = {
        {"not a sound", R"({"name": "Noise", "class": "AudioClip", "sound": "Sounds/Noise.wav"})",
         "Scenes/Shared.json: Noise.sound: \"Sounds/Noise.wav\" is no sound the audio kit opens: Unsupported file or "
         "audio format."},
        {"missing file", R"({"name": "Gone", "class": "AudioClip", "sound": "Sounds/Gone.wav"})", nullptr},
        {"outside the content", R"({"name": "Out", "class": "AudioClip", "sound": "../Out.wav"})",
         "Scenes/Shared.json: Out.sound: only an AudioClip is made from a sound file, which must be inside the "
         "content folder, and the object has no \"fields\""},
        {"not a clip", R"({"name": "Text", "class": "TextAsset", "sound": "Sounds/Tone.wav"})",
         "Scenes/Shared.json: Text.sound: only an AudioClip is made from a sound file, which must be inside the "
         "content folder, and the object has no \"fields\""},
        {"load type out of range",
         R"({"name": "Bad", "class": "AudioClip", "sound": "Sounds/Tone.wav", "options": {"loadType": 3}})",
         "Scenes/Shared.json: Bad.options.loadType: expected 0 (decompress on load), 1 (keep compressed) or 2 "
         "(stream from disk)"},
        {"unknown option",
         R"({"name": "Odd", "class": "AudioClip", "sound": "Sounds/Tone.wav", "options": {"volume": 1}})",
         "Scenes/Shared.json: Odd.options: unknown option \"volume\""},
    };
    for (const Row& row : rows)
    {
        // Folders are emptied for each row, so nothing an earlier row wrote can influence the
        // next. Both sound files are written even if the row names neither.
        const fs::path assets = FreshFolder("assets");
        WriteFile(assets / "Sounds/Tone.wav", SineWav(1, 8000, 800));
        WriteFile(assets / "Sounds/Noise.wav", "RIFF but nothing of a sound");
        WriteFile(assets / "Build.json",
                  R"({"scenes": [{"scene": "Scenes/Main.json", "sharedAssets": "Scenes/Shared.json"}]})");
        WriteFile(assets / "Scenes/Main.json", R"({"objects": []})");
        WriteFile(assets / "Scenes/Shared.json", std::string(R"({"objects": [)") + row.clip + "]}");
        ExpectBuildFailure(row.name, assets, FreshFolder("out"), row.expected);
    }
    // Clips of other data files have no scene to store their sound beside.
    const fs::path assets = FreshFolder("assets");
    WriteFile(assets / "Sounds/Tone.wav", SineWav(1, 8000, 800));
    // This clip is valid in itself; what makes the build fail is its place in resources.assets,
    // which belongs to no scene.
    WriteContentBuild(assets, "resources.assets", "Resources.json",
                      R"({"name": "Loose", "class": "AudioClip", "sound": "Sounds/Tone.wav"})");
    ExpectBuildFailure("outside a scene", assets, FreshFolder("out"),
                       "Resources.json: Loose.sound: a sound is stored beside a scene: only the clips of a scene or "
                       "of its shared assets are made from sound files");
}

// The player's way: the shared assets read on a loading thread, the clips
// awoken on the main thread, their sounds played through the kit.
TEST_F(AudioContentTest, BuiltClipsLoadOnTheLoadingThreadAndPlay)
{
    const fs::path assets = FreshFolder("assets");
    // Half a second at the rate the manager is set to below. Its 24000 frames outlast the 4096
    // that are mixed at the end.
    WriteFile(assets / "Sounds/Tone.wav", SineWav(1, 48000, 24000));
    ASSERT_TRUE(BuildClips(assets, R"({"name": "Preloaded", "class": "AudioClip", "pathID": 2,
                                        "sound": "Sounds/Tone.wav"},
        {"name": "Background", "class": "AudioClip", "pathID": 3, "sound": "Sounds/Tone.wav",
         "options": {"loadInBackground": true}})"));

    // The clips name their resource file without a folder, so the data folder is pointed at the
    // build's output. The setting is global and is put back at the end.
    const core::string savedData = GetApplicationDataPath();
    SetApplicationDataFolder(core::string(Out().string().c_str()));
    // With manual output the test pulls the sound itself through MixBlocks, so it needs no device
    // and no waiting.
    AudioOutputChoice manual;
    manual.type = AudioKit::OUTPUTTYPE_MANUAL;
    SetAudioOutputOverride(&manual);
    auto* audio = static_cast<AudioManager*>(
        Object::Produce(TypeOf<AudioManager>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    audio->Reset();
    // Rate and buffer size are set after Reset, which could overwrite them, and before the awake,
    // after which the sound manager is expected to exist.
    audio->m_SampleRate = 48000;
    audio->m_DSPBufferSize = 1024;
    SetGameManager(ManagerIndex::AudioManager, audio);
    audio->AwakeFromLoad(kAwakeFromStoredFile);
    ASSERT_NE(audio->GetSoundManager(), nullptr);

    const core::string path((Out() / "sharedassets0.assets").string().c_str());
    // The instance ids are asked for before the load, so the objects can be looked up by them
    // afterwards.
    const std::int32_t preloadedID = GetPersistentManager()->GetInstanceIDFromPathAndFileID(path, 2);
    const std::int32_t backgroundID = GetPersistentManager()->GetInstanceIDFromPathAndFileID(path, 3);
    InitPersistentObjectLoader();
    {
        // The thread is joined before IntegrateAllPending, so reading the file is over when the
        // main thread awakes the objects.
        std::thread loading([&] {
            LoadProgress progress;
            EXPECT_TRUE(GetPersistentObjectLoader()->LoadWholeFile(path, nullptr, -1, nullptr, false, progress));
        });
        loading.join();
        GetPersistentObjectLoader()->IntegrateAllPending();
        auto* preloaded = dynamic_cast<AudioClip*>(InstanceIDToObject(preloadedID));
        auto* background = dynamic_cast<AudioClip*>(InstanceIDToObject(backgroundID));
        ASSERT_NE(preloaded, nullptr);
        ASSERT_NE(background, nullptr);
        // Made on the loading thread, joined in the awake: the blocking open
        // is done, the other one still opens.
        EXPECT_EQ(preloaded->GetLoadState(), SoundHandle::Loaded);
        EXPECT_EQ(preloaded->GetSound().GetInstance()->m_Container != nullptr, true);
        // Nothing has called Update since the load, which is why this sound is still expected to
        // be opening.
        EXPECT_EQ(background->GetLoadState(), SoundHandle::Opening);
        // A channel can be asked for while the sound still opens. Its kit channel is checked after
        // the loop, once the sound is loaded.
        SoundChannel early = background->CreateChannel(false);
        EXPECT_TRUE(early.IsValid());
        // Bounded to four rounds, so a sound that does not open fails the check below instead of
        // hanging the test.
        for (int frame = 0; frame < 4 && background->GetLoadState() != SoundHandle::Loaded; ++frame)
        {
            audio->Update();
            audio->GetSoundManager()->Update();
        }
        EXPECT_EQ(background->GetLoadState(), SoundHandle::Loaded);
        ASSERT_NE(early->m_KitChannel, nullptr);
        // Stopped so that the mix below is not fed by this channel as well.
        early->Stop();

        SoundChannel channel = preloaded->CreateChannel(false);
        ASSERT_TRUE(channel.IsValid());
        // Four blocks of 1024 frames with two values a frame: 8192 floats.
        std::vector<float> out(2 * 1024 * 4);
        ASSERT_EQ(AudioKitTesting::MixBlocks(audio->GetAudioKitSystem(), 4, out.data()), AudioKit::OK);
        // The mean square tells sound from silence, which would give 0. A sine peaking at 12000 of
        // 32768 has about 0.067 at full volume, far above the limit of 0.001.
        double energy = 0.0;
        for (float sample : out)
            energy += double(sample) * sample;
        EXPECT_GT(energy / double(out.size()), 0.001);
    }
    // The sound channels went out of scope with the block above, before their manager is
    // destroyed. The output override points at the local `manual`, so it must be cleared before
    // this function returns.
    DestroySingleObject(audio);
    CleanupPersistentObjectLoader();
    SetAudioOutputOverride(nullptr);
    SetApplicationDataFolder(savedData);
}
}  // namespace audio_content_tests
