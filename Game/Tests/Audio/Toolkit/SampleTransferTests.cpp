// Transfers into sample buffers (block, interleaved, channel and mixing
// copies) with their index errors after the part that fits; clips imported
// as one buffer or one per channel in the three allocation modes; pinned
// sample memory and its one component.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Game/Audio/Toolkit/ClipSampleImporter.h"
#include "Game/Audio/Toolkit/PinnedSampleMemory.h"
#include "Game/Audio/Toolkit/SampleAllocator.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "Game/Tests/Audio/Toolkit/VoicePlayerTestSupport.h"

namespace GameTests::toolkit
{
namespace
{

using Game::SampleBuffer;

// The clips' data and names the AudioClip stand-ins answer, by clip.
struct ClipDouble
{
    std::int32_t channels = 1;
    std::vector<float> interleaved;
    std::string name;
};
std::map<const void*, ClipDouble> s_Clips;

std::int32_t ClipSamples(quarn::Object* clip)
{
    const ClipDouble& c = s_Clips.at(clip);
    // The length is counted per channel, so 6 interleaved values on 2 channels are 3. Zero
    // channels answer 0 instead of dividing by zero.
    return c.channels > 0 ? std::int32_t(c.interleaved.size()) / c.channels : 0;
}
std::int32_t ClipChannels(quarn::Object* clip)
{
    return s_Clips.at(clip).channels;
}
// The offset indexes the interleaved values directly. Copying stops at the shorter of the two
// sides, and slots beyond the clip's data keep what they held.
ScriptingBool ClipGetData(quarn::Object* clip, quarn::ArrayBase* data, std::int32_t offset)
{
    auto* floats = static_cast<quarn::Array<float>*>(data);
    const ClipDouble& c = s_Clips.at(clip);
    for (std::int32_t i = 0; i < floats->Length() && offset + i < std::int32_t(c.interleaved.size()); ++i)
        floats->Data()[i] = c.interleaved[std::size_t(offset + i)];
    return 1;
}
quarn::String* ObjectName(quarn::Object* object)
{
    // Uses find and not at(), so an object without an entry gets a null name and no exception.
    auto found = s_Clips.find(object);
    return found == s_Clips.end() ? nullptr : quarn::Str(found->second.name).Get();
}

const bool kClipDoublesInstalled = [] {
    quarn::ScriptingAddInternalCall("OmbraEngine.AudioClip::get_samples", &ClipSamples);
    quarn::ScriptingAddInternalCall("OmbraEngine.AudioClip::get_channels", &ClipChannels);
    quarn::ScriptingAddInternalCall("OmbraEngine.AudioClip::GetData", &ClipGetData);
    quarn::ScriptingAddInternalCall("OmbraEngine.Object::get_name", &ObjectName);
    return true;
}();

Ref<OmbraEngine::AudioClip> MakeClip(std::int32_t channels, std::vector<float> interleaved, std::string name)
{
    (void)kClipDoublesInstalled;
    Ref<OmbraEngine::AudioClip> clip = New<OmbraEngine::AudioClip>();
    s_Clips[clip.Get()] = ClipDouble{channels, std::move(interleaved), std::move(name)};
    return clip;
}

// A window of 6 samples at offset 2 of an array of 8 samples of -1.
Ref<SampleBuffer> Window(std::int32_t length = 8)
{
    // Filling with -1 makes untouched slots visible, and the offset of 2 puts window index i at
    // array index i + 2. With a length of 16 the window has 14 slots.
    auto array = Floats::New(length);
    for (float& v : *array)
        v = -1.0f;
    auto whole = New<SampleBuffer>(array);
    whole->offset = 2;
    return whole;
}

// An untouched slot in the expected arrays. Mixing adds to it, so a source value of 3 mixed into a
// slot gives 2, where a copy would give 3.
constexpr float F = -1.0f;

TEST(SampleTransfer, CopiesAndMixesWithTheirIndexErrors)
{
    struct Case
    {
        const char* name;
        // CopyFrom and MixFrom take the destination index, the source index and the count. The
        // channel forms take the source start, the count, the destination index, the channel and
        // the channel count: from 4, channel 1 of 2 reads source 5, 7 and 9. The interleaved form
        // begins at the source's first frame and takes the count, the destination index, the
        // channel and the channel count.
        void (*transfer)(SampleBuffer&, Ref<Floats>);
        std::vector<float> expected;  // the whole backing array of 8
        bool raises;
    };
    using B = SampleBuffer&;
    // Source values are their own index: 0, 1, 2, ... 15.
    const std::vector<Case> cases = {
        {"block copy", [](B b, Ref<Floats> s) { b.CopyFrom(s, 1, 3, 3); }, {F, F, F, 3, 4, 5, F, F}, false},
        {"count 0", [](B b, Ref<Floats> s) { b.CopyFrom(s, 1, 3, 0); }, {F, F, F, F, F, F, F, F}, false},
        {"negative count", [](B b, Ref<Floats> s) { b.MixFrom(s, 1, 3, -2); }, {F, F, F, F, F, F, F, F}, false},
        {"block copy past the array",
         [](B b, Ref<Floats> s) { b.CopyFrom(s, 4, 0, 5); },
         {F, F, F, F, F, F, 0, 1},
         true},
        {"block copy past the source",
         [](B b, Ref<Floats> s) { b.CopyFrom(s, 0, 14, 4); },
         {F, F, 14, 15, F, F, F, F},
         true},
        {"interleaved at a position",
         [](B b, Ref<Floats> s) { b.CopyFromInterleavedAt(s, 3, 2, 1, 4); },
         {F, F, F, F, 1, 5, 9, F},
         false},
        {"channel 1 of 2 from 4",
         [](B b, Ref<Floats> s) { b.CopyChannelFrom(s, 4, 3, 2, 1, 2); },
         {F, F, F, F, 5, 7, 9, F},
         false},
        {"channel copy past the source",
         [](B b, Ref<Floats> s) { b.CopyChannelFrom(s, 10, 4, 0, 1, 2); },
         {F, F, 11, 13, 15, F, F, F},
         true},
        {"channel mix",
         [](B b, Ref<Floats> s) { b.MixChannelFrom(s, 0, 2, 0, 0, 3); },
         {F, F, -1, 2, F, F, F, F},
         false},
        {"block mix", [](B b, Ref<Floats> s) { b.MixFrom(s, 4, 1, 2); }, {F, F, F, F, F, F, 0, 1}, false},
        {"block mix past the array", [](B b, Ref<Floats> s) { b.MixFrom(s, 5, 1, 2); }, {F, F, F, F, F, F, F, 0}, true},
        {"negative destination", [](B b, Ref<Floats> s) { b.CopyFrom(s, -3, 0, 1); }, {F, F, F, F, F, F, F, F}, true},
    };
    auto source = Floats::New(16);
    for (std::int32_t i = 0; i < 16; ++i)
        (*source)[i] = float(i);
    for (const Case& row : cases)
    {
        // A new window for each row, because a failed transfer leaves the part that fitted behind.
        Ref<SampleBuffer> window = Window();
        bool raised = Raises<quarn::IndexOutOfRangeException>([&] { row.transfer(*window, source); });
        EXPECT_EQ(raised, row.raises) << row.name;
        // Checked after an exception too: a copy of 5 samples to window index 4 writes 0 and 1 at
        // array indices 6 and 7 before it raises. Destination -3 is array index -1, so nothing is
        // written.
        EXPECT_EQ(SamplesOf(window->get_Samples()), row.expected) << row.name;
    }
    // Source 5, 7 and 9 land at the window's 10 to 12.
    Ref<SampleBuffer> wide = Window(16);
    wide->CopyChannelFrom(source, 4, 3, 10, 1, 2);
    // The offset of 2 puts window indices 10 to 12 at array indices 12 to 14.
    EXPECT_EQ(SamplesOf(wide->get_Samples()), (std::vector<float>{F, F, F, F, F, F, F, F, F, F, F, F, 5, 7, 9, F}));

    // The transfers run once per buffer on the audio thread: they allocate
    // nothing.
    Ref<SampleBuffer> scratch = Window(16);
    // Counted after the window exists, and the calls that follow stay within both arrays, so
    // neither set-up nor an exception can add to the count.
    const auto allocations = quarn::ManagedAllocationCount();
    scratch->CopyChannelFrom(source, 0, 6, 0, 1, 2);
    scratch->MixChannelFrom(source, 0, 6, 0, 0, 2);
    scratch->CopyFromInterleavedAt(source, 4, 6, 0, 3);
    scratch->MixFrom(source, 0, 0, 10);
    scratch->CopyFrom(source, 2, 5, 8);
    EXPECT_EQ(quarn::ManagedAllocationCount(), allocations);
}

TEST(ClipSampleImporter, ImportsOneBufferOrOnePerChannel)
{
    ToolkitSession session;
    Ref<OmbraEngine::AudioClip> stereo = MakeClip(2, {0.1f, -0.1f, 0.2f, -0.2f, 0.3f, -0.3f}, "Pad");
    // The buffer is as long as one channel, 3 samples, and takes the first 3 of the 6 interleaved
    // values: two from the left and one from the right.
    Ref<SampleBuffer> first = Game::ClipSampleImporter::ImportClip(stereo, 0);
    EXPECT_EQ(SamplesOf(first->get_Samples()), (std::vector<float>{0.1f, -0.1f, 0.2f}))
        << "the first interleaved values, not a mix";
    // Mode 0 gives plain buffers, 1 pooled ones and 2 pooled ones with a name; the unknown mode 7
    // acts like 0.
    for (std::int32_t mode : {0, 1, 2, 7})
    {
        Ref<quarn::Array<Ref<SampleBuffer>>> channels = Game::ClipSampleImporter::ImportClipChannels(stereo, mode);
        ASSERT_EQ(channels->Length(), 2) << mode;
        for (std::int32_t c = 0; c < 2; ++c)
        {
            Ref<SampleBuffer> data = (*channels)[c];
            ASSERT_EQ(data->get_Count(), 3) << mode;
            // The right channel is the left one negated, so swapped or mixed channels would show
            // at once.
            float sign = c == 0 ? 1.0f : -1.0f;
            for (std::int32_t k = 0; k < 3; ++k)
                EXPECT_FLOAT_EQ(data->get_Item(k), sign * 0.1f * float(k + 1)) << mode << " channel " << c;
        }
        // Mode 2 passes this check although its buffers are cast to FixedSampleBuffer below: that
        // type is a PooledSampleBuffer as well.
        EXPECT_EQ(quarn::Is<Game::PooledSampleBuffer>(Ref<SampleBuffer>((*channels)[0])), mode == 1 || mode == 2)
            << mode;
        if (mode == 2)
        {
            auto fixed = quarn::Cast<Game::FixedSampleBuffer>(Ref<SampleBuffer>((*channels)[1]));
            EXPECT_EQ(Utf8(fixed->get_Name()), std::string("Pad") + Game::ToolkitTexts::kImportedChannelInfix + "1");
        }
    }
    Ref<SampleBuffer> pooled = Game::ClipSampleImporter::ImportClip(stereo, 1);
    EXPECT_TRUE(quarn::Is<Game::PooledSampleBuffer>(pooled));
    EXPECT_FLOAT_EQ(pooled->get_Item(2), 0.2f);
    auto named = quarn::Cast<Game::FixedSampleBuffer>(Game::ClipSampleImporter::ImportClip(stereo, 2));
    // A whole clip puts its prefix before the clip name, whereas a channel import appends an infix
    // and the channel index to it.
    EXPECT_EQ(Utf8(named->get_Name()), std::string(Game::ToolkitTexts::kImportedClipPrefix) + "Pad");

    Ref<OmbraEngine::AudioClip> silent = MakeClip(1, {}, "none");
    s_Clips[silent.Get()].channels = 0;
    s_Clips[silent.Get()].interleaved = {};
    EXPECT_EQ(ClipChannels(silent.Get()), 0);
    // A clip without channels gives an empty array, not null and not an exception.
    EXPECT_EQ(Game::ClipSampleImporter::ImportClipChannels(silent, 0)->Length(), 0);
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { Game::ClipSampleImporter::ImportClip(nullptr, 0); }));
    // The map outlives the test and is keyed by address, so an entry left behind could answer for
    // a later object at the same address.
    s_Clips.clear();
}

TEST(PinnedSampleMemory, PinsOneArrayAndKeepsOneComponent)
{
    EngineLifeDouble::Install();
    // The pinned array is static state, so anything left from another test is dropped before the
    // first Pin.
    Game::PinnedSampleMemory::Unpin();
    ASSERT_TRUE(Game::PinnedSampleMemory::CanCreate());
    auto first = Floats::New(16);
    auto second = Floats::New(16);
    Game::PinnedSampleMemory::Pin(first);
    void* address = Game::PinnedSampleMemory::GetAddress();
    EXPECT_EQ(address, static_cast<void*>(first->Data()));
    // Pin does not replace: a new array is accepted only after Unpin, as the last Pin in this test
    // shows.
    Game::PinnedSampleMemory::Pin(second);
    EXPECT_EQ(Game::PinnedSampleMemory::GetAddress(), address) << "pinning twice keeps the first";
    EXPECT_EQ(Game::PinnedSampleMemory::GetPinnedData()->get_Samples(), first);

    LogCapture log;
    Ref<Game::PinnedSampleMemory> one = New<Game::PinnedSampleMemory>();
    Ref<Game::PinnedSampleMemory> two = New<Game::PinnedSampleMemory>();
    one->Awake();
    EXPECT_FALSE(Game::PinnedSampleMemory::CanCreate());
    // The first component to wake keeps the place; the second logs the message and destroys
    // itself.
    two->Awake();
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{Game::ToolkitTexts::kSecondPinnedMemory}));
    EXPECT_EQ(EngineLifeDouble::s_Destroyed, 1) << "the second one goes";
    one->Start();
    EXPECT_EQ(EngineLifeDouble::s_Destroyed, 2) << "the first leaves while an array is pinned";
    // The component has gone, but the pinned array alone still blocks creation until Unpin.
    EXPECT_FALSE(Game::PinnedSampleMemory::CanCreate());

    Game::PinnedSampleMemory::Unpin();
    EXPECT_EQ(Game::PinnedSampleMemory::GetAddress(), nullptr);
    EXPECT_FALSE(Game::PinnedSampleMemory::GetPinnedData());
    EXPECT_TRUE(Game::PinnedSampleMemory::CanCreate());
    Game::PinnedSampleMemory::Unpin();
    EXPECT_TRUE(Game::PinnedSampleMemory::CanCreate()) << "unpinning twice is harmless";
    Game::PinnedSampleMemory::Pin(second);
    EXPECT_EQ(Game::PinnedSampleMemory::GetAddress(), static_cast<void*>(second->Data()));
    // Leaves no array pinned for the tests that follow.
    Game::PinnedSampleMemory::Unpin();
}

}  // namespace
}  // namespace GameTests::toolkit
