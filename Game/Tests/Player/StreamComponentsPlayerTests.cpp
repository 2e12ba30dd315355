// The stream components in the running player: a source capture beside the
// default voice player's audio source hands the player's mixed output to
// the toolkit as a stream, silencing the source unless it passes the sound
// through; a cache component records the stream into buffers and a
// recording component writes it to a WAV file, read back byte by byte. The
// sound is mixed block by block on the audio kit's manual output.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "Game/Audio/Toolkit/AudioFilePaths.h"
#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/PanGains.h"
#include "Game/Audio/Toolkit/StreamComponents.h"
#include "Game/Audio/Toolkit/StreamFileRecorder.h"
#include "Game/Audio/Toolkit/VoicePlayer.h"
#include "Game/Tests/Support/AudioToolkitPlayer.h"
#include "Platform/System/PlatformSystem.h"

namespace stream_components_player_tests
{
using GameTests::AudioToolkitInPlayer;
using quarn::Ref;
namespace OE = OmbraEngine;

// The application's folders under a temporary folder of the test's own, so
// that the recording never lands in the real home; restored afterwards.
class TemporaryFolders
{
public:
    TemporaryFolders()
        : m_Previous(GetApplicationFoldersRoot()),
          m_Root((std::filesystem::temp_directory_path() / ("ombra-streamcomponents-" + std::to_string(::getpid())))
                     .string())
    {
        std::filesystem::remove_all(m_Root);
        SetApplicationFoldersRoot(m_Root);
    }
    ~TemporaryFolders()
    {
        SetApplicationFoldersRoot(m_Previous);
        std::filesystem::remove_all(m_Root);
    }
    const std::string& Root() const { return m_Root; }

private:
    std::string m_Previous;
    std::string m_Root;
};

class StreamComponentsInPlayer : public AudioToolkitInPlayer
{
protected:
    TemporaryFolders m_Folders;
};

// A component of type T on an inactive game object of its own, taking the
// capture as its source; active once `prepare` has set it up.
template <class T, class Prepare>
Ref<T> MakeStreamComponent(const Ref<Game::SourceCapture>& capture, Prepare prepare)
{
    auto holder = quarn::New<OE::GameObject>(quarn::Str("Stream component"));
    holder->SetActive(false);
    Ref<T> component = holder->template AddComponent<T>();
    component->source = capture;
    prepare(component);
    holder->SetActive(true);
    return component;
}

TEST_F(StreamComponentsInPlayer, ASourceCaptureHandsThePlayersOutputToTheToolkit)
{
    ASSERT_TRUE(MakeManager("Audio"));
    RunFrames(1);
    Ref<Game::VoicePlayer> player = Game::AudioToolkitManager::get_DefaultPlayer();
    const std::int32_t block = Game::AudioOutputInfo::get_DspBufferSize();
    const std::int32_t rate = Game::AudioOutputInfo::get_OutputSampleRate();
    ASSERT_GT(block, 0);
    MixChannel0(2);
    auto pan = quarn::New<Game::FixedPanGains>(quarn::Array<float>::From({1.0f, 0.0f}));
    auto PlayClickLeft = [&] { player->PlayData(ClickBuffer(), pan, nullptr, 1.0f); };

    Ref<Game::SourceCapture> capture = player->get_gameObject()->AddComponent<Game::SourceCapture>();
    ASSERT_TRUE(capture->get_Stream()) << "made at Awake";
    EXPECT_EQ(capture->get_Stream()->NumChannels(), Game::AudioOutputInfo::get_ChannelCount());
    Ref<Game::StreamCacheComponent> cache = MakeStreamComponent<Game::StreamCacheComponent>(capture, [&](auto& c) {
        c->allocateAtStart = true;
        c->useAllocator = false;
        c->duration = 4.0 * block / rate;
    });
    Ref<Game::StreamFileRecorder> file = MakeStreamComponent<Game::StreamFileRecorder>(capture, [](auto& c) {
        c->fileName = quarn::Str("Recordings/capture.wav");
        c->folderKind = 1;
    });
    RunFrames(1);
    ASSERT_TRUE(cache->get_Buffers()) << "allocated at start";
    ASSERT_TRUE(file->get_FullPath());

    // Captured only: the output is silent, the cache and the file hear the
    // click at the first frame of the buffer after the start.
    cache->StartCaching(0.0);
    file->StartRecording(0, 0.0);
    PlayClickLeft();
    EXPECT_TRUE(ClickFrames(MixChannel0(2)).empty()) << "the source is heard only through the toolkit";
    EXPECT_TRUE(cache->get_IsRecording());
    const Ref<Game::SampleBuffer> left = (*cache->get_Buffers())[0];
    EXPECT_FLOAT_EQ(left->get_Item(0), 0.8f);
    EXPECT_EQ(left->get_Item(1), 0.0f);
    EXPECT_EQ((*cache->get_Buffers())[1]->get_Item(0), 0.0f) << "nothing on the right";
    file->StopRecording();
    const std::string path = file->get_FullPath()->ToUtf8();
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    EXPECT_EQ(path.rfind(m_Folders.Root(), 0), 0u) << path;
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::int32_t channels = Game::AudioOutputInfo::get_ChannelCount();
    ASSERT_EQ(bytes.size(), std::size_t(44 + 2 * block * channels * 2)) << "the two buffers after the start";
    auto u32 = [&](std::size_t at) {
        return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 |
               std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 | std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
    };
    EXPECT_EQ(u32(24), std::uint32_t(rate)) << "the output's rate";
    EXPECT_EQ(u32(40), std::uint32_t(2 * block * channels * 2)) << "the data length";
    const auto first = std::int16_t(std::uint8_t(bytes[44]) | std::uint8_t(bytes[45]) << 8);
    EXPECT_EQ(first, std::int16_t(0.8f * 32767.0f)) << "the click is the file's first sample";

    // Passed through: the output hears the click as well.
    capture->passThrough = true;
    PlayClickLeft();
    EXPECT_EQ(ClickFrames(MixChannel0(2)), (std::vector<std::int64_t>{0}));
    cache->StopCaching();
}

}  // namespace stream_components_player_tests
