// Sample libraries and sound file lists: selecting the list at the output
// rate, loading streaming files by name (mono, stereo by the channel
// pattern), bank files only checked, the nearest note, adding and removing
// down to unloaded, copies, the processing collection's cache; the list's
// names, sizes, paths and refusals.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Game/Audio/Toolkit/SampleLibrary.h"
#include "Game/Audio/Toolkit/SoundFileList.h"
#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "Game/Tests/Audio/Toolkit/AudioFileTestSupport.h"
#include "Game/Tests/Audio/Toolkit/VoicePlayerTestSupport.h"
#include "Platform/Quarn/ScriptingRuntime.h"

namespace GameTests::toolkit
{
namespace
{

using Game::ProcessingSampleCollection;
using Game::SampleBuffer;
using Game::SampleLibrary;
using Game::SoundFileInfo;
using Game::SoundFileList;
using Names = quarn::List<Ref<quarn::String>>;

// The rate is set right after creation, as a list that already has a rate refuses a different one.
Ref<SoundFileList> ListAtRate(std::int32_t rate)
{
    Ref<SoundFileList> list = New<SoundFileList>();
    list->set_SampleRate(rate);
    return list;
}

Ref<Names> NameList(std::vector<std::string> names)
{
    auto list = New<Names>();
    for (const std::string& name : names)
        list->Add(quarn::Str(name));
    return list;
}

// Sorts the names so that tests don't depend on the order in which the library returns them. A
// null array becomes an empty vector, so a test that cares about null has to check get_Names
// itself.
std::vector<std::string> SortedNames(Ref<quarn::Array<Ref<quarn::String>>> names)
{
    std::vector<std::string> out;
    if (names)
        for (const Ref<quarn::String>& name : *names)
            out.push_back(Utf8(name));
    std::sort(out.begin(), out.end());
    return out;
}

Ref<SampleBuffer> LibraryFill(std::int32_t n, float value)
{
    return BufferOf(std::vector<float>(std::size_t(n), value));
}

class SampleLibraryTest : public ::testing::Test
{
protected:
    // The third number is the output rate, and lists made with 48000 are the ones a library here
    // can select. The test framework builds the fixture anew for each test, so neither session nor
    // folder carries over.
    ToolkitSession m_Session{2, 1024, 48000};
    SoundFolder m_Folder;
};

TEST_F(SampleLibraryTest, SelectsTheListAtTheOutputRate)
{
    struct Case
    {
        const char* name;
        std::vector<std::int32_t> rates;  // 0: a null entry
        std::int32_t selectedIndex;       // -1: none
    };
    // Where several lists match, the first wins: with a null entry and two lists at 48000 the
    // selected index is 1.
    const std::vector<Case> cases = {
        {"44100 and 48000", {44100, 48000}, 1},
        {"a null entry is skipped", {0, 48000, 48000}, 1},
        {"no list at the rate", {44100, 24000}, -1},
        {"no candidates", {}, -1},
    };
    for (const Case& row : cases)
    {
        Ref<SampleLibrary> library = New<SampleLibrary>();
        quarn::GcVector<Ref<SoundFileList>> made;
        for (std::int32_t rate : row.rates)
        {
            // The lists are kept in made as well, because the test below compares by identity and
            // two lists at the same rate would otherwise look alike.
            made.push_back(rate ? ListAtRate(rate) : nullptr);
            library->get_Lists()->Add(made.back());
        }
        // The return value is true when no list was found, the reverse of what a caller might
        // expect.
        bool none = library->SelectList();
        EXPECT_EQ(none, row.selectedIndex < 0) << row.name;
        EXPECT_EQ(library->get_SelectedList(), row.selectedIndex < 0 ? nullptr : made[std::size_t(row.selectedIndex)])
            << row.name;
        // Loading must be harmless with no list selected or with an empty one: nothing is added
        // and nothing is raised.
        library->LoadAll();
        EXPECT_EQ(library->get_Count(), 0) << row.name;
    }
}

TEST_F(SampleLibraryTest, LoadsStreamingFilesByNameAndChecksBankFiles)
{
    WriteWav(m_Folder / "Sounds/pluck.wav", 1, 48000, {16383, -16383, 0, 32767});
    // Three frames of two channels, so the left channel is 100, 200, 300 and the right is -100,
    // -200, -300. The opposite signs show at once if the channels are swapped.
    WriteWav(m_Folder / "Sounds/pad.wav", 2, 48000, {100, -100, 200, -200, 300, -300});
    Ref<SoundFileList> list = ListAtRate(48000);
    list->AddFile(quarn::Str("Sounds/pluck.wav"), nullptr, 1, 4, true);
    list->AddFile(quarn::Str("Sounds/pad.wav"), nullptr, 2, 3, true);
    // The false marks a bank file. It is looked up but not added to the library, and since no such
    // slice exists here the lookup has to be reported.
    list->AddFile(quarn::Str("Bank/tick.wav"), nullptr, 2, 10, false);

    Ref<SampleLibrary> library = New<SampleLibrary>();
    library->get_Lists()->Add(list);
    // Has to exist before Awake, which loads the files and logs the missing slice.
    LogCapture log;
    library->Awake();
    ASSERT_TRUE(library->get_IsLoaded());
    // A mono file keeps its plain name, while a stereo file is split into one buffer per channel
    // with _0 and _1 added.
    EXPECT_EQ(SortedNames(library->get_Names()), (std::vector<std::string>{"pad_0", "pad_1", "pluck"}));
    Ref<SampleBuffer> pluck = library->Get(quarn::Str("pluck"));
    EXPECT_EQ(pluck->get_Count(), 4);
    EXPECT_FLOAT_EQ(pluck->get_Item(0), 16383.0f / 32767.0f);
    EXPECT_FLOAT_EQ(pluck->get_Item(3), 1.0f);
    EXPECT_EQ(pluck->get_ReferenceCount(), 1) << "the library holds what it loaded once";
    EXPECT_EQ(Utf8(pluck->get_SampleName()), "pluck");
    Ref<SampleBuffer> right = library->Get(quarn::Str("pad_1"));
    EXPECT_FLOAT_EQ(right->get_Item(2), -300.0f / 32767.0f);
    EXPECT_EQ(log.Texts(),
              (std::vector<std::string>{std::string(Game::ToolkitTexts::kMissingBankSlice) + "tick.wav_0"}))
        << "a missing bank slice is reported once, the file's other channel skipped";
    // Get raises for a name the library doesn't hold; it doesn't return null.
    EXPECT_TRUE(Raises<quarn::KeyNotFoundException>([&] { library->Get(quarn::Str("tick.wav")); }));

    // An Ogg Vorbis file of the list loads the same way, channel by channel.
    std::vector<float> chord;
    for (int f = 0; f < 4800; ++f)
    {
        chord.push_back(0.4f);
        chord.push_back(-0.2f);
    }
    WriteOgg(m_Folder / "Sounds/chord.ogg", 2, 48000, chord);
    Ref<SoundFileList> oggs = ListAtRate(48000);
    oggs->AddFile(quarn::Str("Sounds/chord.ogg"), nullptr, 2, 4800, true);
    Ref<SampleLibrary> decoded = New<SampleLibrary>();
    decoded->get_Lists()->Add(oggs);
    decoded->Awake();
    ASSERT_EQ(SortedNames(decoded->get_Names()), (std::vector<std::string>{"chord_0", "chord_1"}));
    EXPECT_EQ(decoded->Get(quarn::Str("chord_1"))->get_Count(), 4800);
    // Vorbis is lossy, so the level is compared with a tolerance, and at the middle of the 4800
    // frames, away from the edges of the file. The levels 0.4 and -0.2 keep the channels apart.
    EXPECT_NEAR(decoded->Get(quarn::Str("chord_0"))->get_Item(2400), 0.4f, 0.02f);
    EXPECT_NEAR(decoded->Get(quarn::Str("chord_1"))->get_Item(2400), -0.2f, 0.02f);

    Ref<SampleLibrary> named = New<SampleLibrary>();
    named->get_Lists()->Add(list);
    // Must come before Awake, which would otherwise load the whole list.
    named->set_LoadOnAwake(false);
    named->Awake();
    EXPECT_FALSE(named->get_IsLoaded());
    // Names are given as file names without a channel suffix, so "pad" brings in both of its
    // channels. A name that isn't in the list is passed over without an error.
    named->LoadNamed(NameList({"pad", "nothing"}));
    EXPECT_EQ(SortedNames(named->get_Names()), (std::vector<std::string>{"pad_0", "pad_1"}));
}

TEST_F(SampleLibraryTest, NearestByNote)
{
    struct Case
    {
        std::int32_t note;
        const char* expected;
        float semitones;
    };
    // The distance is counted in semitones from the file's note to the one asked for. Note 55 is 7
    // from a, 3 from b and 5 from c, so b is chosen with +3. Notes beyond either end use the
    // outermost file: 40 gives a with -8.
    const std::vector<Case> cases = {
        {55, "b", 3.0f}, {48, "a", 0.0f}, {40, "a", -8.0f}, {57, "c", -3.0f}, {70, "c", 10.0f},
    };
    Ref<SoundFileList> list = ListAtRate(48000);
    const char* names[] = {"a", "b", "c"};
    const std::int32_t notes[] = {48, 52, 60};
    Ref<SampleLibrary> library = New<SampleLibrary>();
    library->get_Lists()->Add(list);
    library->set_LoadOnAwake(false);
    // Runs while the list is still empty and loading is off. The files added to it later don't
    // exist on disk; their samples are put in by hand.
    library->Awake();
    float ratio = 0.0f;
    EXPECT_FALSE(library->NearestByNote(55, ratio)) << "an empty list gives null";
    // Loaded in another order than the list's, and with a stereo file first,
    // so the list's index is no index of the loaded samples.
    library->AddSample(LibraryFill(4, 0.1f), quarn::Str("x_0"));
    // The library now holds x_0, c, b, a while the list will hold a, b, c. Using the list's index
    // on the library would return x_0 for note 48.
    for (int i = 2; i >= 0; --i)
        library->AddSample(LibraryFill(4, float(i)), quarn::Str(names[i]));
    // The list's files in note order.
    for (int i = 0; i < 3; ++i)
    {
        // The file's name without folder and extension has to equal the sample's name, as that is
        // what links a list entry to a loaded sample.
        list->AddFile(quarn::Str(std::string("Sounds/") + names[i] + ".wav"), nullptr, 1, 4, true);
        (*list->get_Files())[i]->set_NoteNumber(notes[i]);
    }
    for (const Case& row : cases)
    {
        Ref<SampleBuffer> found = library->NearestByNote(row.note, ratio);
        ASSERT_TRUE(found) << row.note;
        EXPECT_EQ(Utf8(found->get_SampleName()), row.expected) << row.note;
        // The ratio is the pitch change needed to get from the file's note to the requested one, 2
        // to the power of semitones / 12. For +3 that is about 1.19, for -8 about 0.63.
        EXPECT_FLOAT_EQ(ratio, std::pow(2.0f, row.semitones / 12.0f)) << row.note;
    }
}

TEST_F(SampleLibraryTest, AddingAndRemovingDownToUnloaded)
{
    Ref<SampleLibrary> library = New<SampleLibrary>();
    EXPECT_EQ(library->get_Count(), 0);
    // An unloaded library gives null for its names, not an empty array, so callers have to check
    // before looping.
    EXPECT_FALSE(library->get_Names());
    Ref<SampleBuffer> a = LibraryFill(8, 0.5f);
    Ref<SampleBuffer> b = LibraryFill(8, 0.25f);
    library->AddSample(a, quarn::Str("a"));
    library->AddSample(b, quarn::Str("b"));
    EXPECT_EQ(SortedNames(library->get_Names()), (std::vector<std::string>{"a", "b"}));
    Ref<SampleBuffer> extra = LibraryFill(2, 0.0f);
    EXPECT_TRUE(Raises<quarn::ArgumentException>([&] { library->AddSample(extra, quarn::Str("a")); }));
    EXPECT_EQ(library->get_Count(), 2) << "a duplicate is not added";
    // The refused buffer must not be retained, or its count would never return to 0 because the
    // library has no entry to release it through.
    EXPECT_EQ(extra->get_ReferenceCount(), 0);
    EXPECT_EQ(library->GetAt(1), b);
    // The setter doesn't raise while samples are loaded; the new mode is simply dropped.
    library->set_LoadMode(1);
    EXPECT_EQ(library->get_LoadMode(), 0) << "the load mode holds while loaded";
    EXPECT_TRUE(Raises<quarn::KeyNotFoundException>([&] { library->RemoveSample(quarn::Str("c")); }));

    library->RemoveSample(quarn::Str("a"));
    EXPECT_EQ(a->get_ReferenceCount(), 0);
    EXPECT_EQ(SortedNames(library->get_Names()), (std::vector<std::string>{"b"}));
    // Removing the last sample does more than empty the library: it returns to the unloaded state,
    // its names are null again and the load mode can be changed.
    library->RemoveSample(quarn::Str("b"));
    EXPECT_EQ(library->get_Count(), 0);
    EXPECT_FALSE(library->get_IsLoaded());
    EXPECT_FALSE(library->get_Names());
    library->set_LoadMode(2);
    EXPECT_EQ(library->get_LoadMode(), 2);

    // Folder and extension are stripped from the path. A single buffer takes the bare name, and
    // several get _0, _1 and so on.
    library->AddBuffers(quarn::Array<Ref<SampleBuffer>>::From({a}), quarn::Str("/x/Voices/ah.wav"));
    library->AddBuffers(quarn::Array<Ref<SampleBuffer>>::From({b, extra}), quarn::Str("oh.ogg"));
    EXPECT_EQ(SortedNames(library->get_Names()), (std::vector<std::string>{"ah", "oh_0", "oh_1"}));
    library->UnloadAll();
    EXPECT_FALSE(library->get_IsLoaded());
    EXPECT_EQ(extra->get_ReferenceCount(), 0);
}

TEST_F(SampleLibraryTest, CopiesStopAtTheSourceEnd)
{
    Ref<SampleLibrary> library = New<SampleLibrary>();
    library->AddSample(BufferOf({0, 1, 2, 3, 4, 5, 6, 7}), quarn::Str("ramp"));
    Ref<SampleBuffer> into = LibraryFill(6, 9.0f);
    // The arguments are start and count. From 5 only three of the eight samples are left, so 3 is
    // returned and the rest of the destination keeps its 9s.
    EXPECT_EQ(library->Copy(quarn::Str("ramp"), into, 5, 6), 3);
    EXPECT_EQ(SamplesOf(into->get_Samples()), (std::vector<float>{5, 6, 7, 9, 9, 9}));
    // A start beyond the end copies nothing and returns 0; it doesn't raise.
    EXPECT_EQ(library->CopyAt(0, into, 9, 4), 0);
    // Start 2, six samples wanted, step 2: positions 2, 4 and 6 exist and the rest are past the
    // end. Unlike Copy, the resampled copy writes zeros there, replacing the earlier samples.
    library->CopyResampled(quarn::Str("ramp"), into, 2, 6, 2.0);
    EXPECT_EQ(SamplesOf(into->get_Samples()), (std::vector<float>{2, 4, 6, 0, 0, 0}));
    library->CopyResampledAt(0, into, 0, 4, 0.5);
    EXPECT_EQ(SamplesOf(into->get_Samples()), (std::vector<float>{0, 0.5f, 1, 1.5f, 0, 0}));
}

TEST_F(SampleLibraryTest, TheProcessingCollectionKeepsACacheOfItsSamples)
{
    Ref<ProcessingSampleCollection> collection = New<ProcessingSampleCollection>();
    // The cache appears with the first sample, so code that uses it has to allow for null on an
    // empty collection.
    EXPECT_FALSE(collection->get_Cache());
    Ref<SampleBuffer> a = LibraryFill(200, 0.5f);
    collection->AddSample(a, quarn::Str("a"));
    ASSERT_TRUE(collection->get_Cache());
    Ref<Game::ProcessedSample> entry = collection->GetProcessedSample(quarn::Str("a"), nullptr, 1.0);
    EXPECT_EQ(entry->get_Source(), a);
    // The lookup by index must return the same entry as the one by name; two entries would process
    // the sample twice.
    EXPECT_EQ(collection->GetProcessedSampleAt(0, nullptr, 1.0), entry);
    Ref<SampleLibrary> asLibrary = collection;
    // Called through the base type, the lookup still has to reach the collection's own version. A
    // plain library answers the same call with null.
    EXPECT_EQ(asLibrary->GetProcessedSample(quarn::Str("a"), nullptr, 1.0), entry) << "the library's lookup";
    EXPECT_FALSE(New<SampleLibrary>()->GetProcessedSample(quarn::Str("a"), nullptr, 1.0));
    // The test's own Ref keeps the buffer alive after the cache gives it up, so its count can
    // still be read below.
    Ref<SampleBuffer> processed = entry->Data();
    EXPECT_EQ(processed->get_ReferenceCount(), 1);

    EXPECT_TRUE(Raises<quarn::KeyNotFoundException>([&] { collection->RemoveSample(quarn::Str("b")); }));
    EXPECT_EQ(a->get_ReferenceCount(), 1) << "nothing was released before the refusal";
    EXPECT_TRUE(entry->get_ProcessedBuffer());

    // The entry was requested with null options, and a flush for the default options still reaches
    // it. The flush releases the processed buffer but leaves the entry itself usable by the test.
    collection->FlushEnvelope(Game::SampleProcessingOptions::get_Default());
    EXPECT_FALSE(entry->get_ProcessedBuffer());
    EXPECT_EQ(processed->get_ReferenceCount(), 0);
    Ref<Game::ProcessedSample> again = collection->GetProcessedSample(quarn::Str("a"), nullptr, 1.0);
    // Builds a processed buffer again, so that the removal below has something to release.
    again->Data();
    collection->RemoveSample(quarn::Str("a"));
    EXPECT_FALSE(again->get_ProcessedBuffer());
    EXPECT_FALSE(collection->get_Cache()->HasSource(a));
    collection->ReleaseCache();
    EXPECT_FALSE(collection->get_Cache());
}

TEST(SoundFileList, NamesSizesAndPaths)
{
    // This path is static and shared by the tests in the process, which is why it is cleared again
    // at the end.
    EngineDouble::s_StreamingAssetsPath = "/data/Streaming";
    Ref<SoundFileList> list = New<SoundFileList>();
    // The largest 32-bit integer is the starting value for a minimum, so the first file added
    // replaces it whatever its length.
    EXPECT_EQ(list->get_SmallestFrameCount(), 2147483647);
    EXPECT_EQ(list->get_LargestFrameCount(), 0);
    // Sizes count four bytes per sample: 1000 frames of 2 channels make 8000. The mono bank file
    // adds 500 * 4 = 2000, which gives the total of 10000.
    EXPECT_EQ(list->AddFile(quarn::Str("Sounds/Piano/c4.wav"), nullptr, 2, 1000, true), 8000);
    list->AddFile(quarn::Str("Bank/kick.wav"), nullptr, 1, 500, false);
    EXPECT_EQ(list->get_TotalSize(), 10000);
    EXPECT_EQ(list->get_SmallestFrameCount(), 500);
    EXPECT_EQ(list->get_LargestFrameCount(), 1000);
    Ref<SoundFileInfo> streaming = list->Find(quarn::Str("c4"));
    ASSERT_TRUE(streaming) << "a streaming file is named without its extension";
    EXPECT_EQ(Utf8(streaming->get_FullPath()), "/data/Streaming/Sounds/Piano/c4.wav");
    Ref<SoundFileInfo> bank = list->Find(quarn::Str("kick.wav"));
    ASSERT_TRUE(bank) << "a bank file keeps its extension";
    EXPECT_FALSE(bank->get_FullPath());
    EXPECT_FALSE(list->Contains(quarn::Str("kick")));
    // 10000 / 1024 is 9.766, shown with two decimals. It is read before the removal on purpose, so
    // a text that was kept and not renewed would be caught afterwards.
    EXPECT_EQ(Utf8(list->get_SizeText()), "9.77 KB");
    list->RemoveFile(bank);
    EXPECT_EQ(list->get_TotalSize(), 8000);
    EXPECT_EQ(Utf8(list->get_SizeText()), "7.81 KB") << "the size text follows the contents";
    auto paths = list->StreamingPaths(NameList({"c4", "kick.wav"}));
    // Only c4 yields a path; the bank file has none and is left out of the result rather than
    // added as null.
    ASSERT_EQ(paths->Length(), 1);

    list->set_SampleRate(44100);
    // Once a rate is set, a different one is refused and the first stays in force.
    EXPECT_TRUE(Raises<Game::ToolkitException>([&] { list->set_SampleRate(48000); }));
    EXPECT_EQ(list->get_SampleRate(), 44100);

    for (const char* unsafe : {"../outside.wav", "/etc/passwd.wav", "Sounds/../../x.wav"})
    {
        // Making the entry succeeds even with such a path. The refusal comes when the full path is
        // asked for, whether the path climbs out at once, is absolute, or enters a folder and then
        // climbs two levels.
        Ref<SoundFileInfo> info = New<SoundFileInfo>(quarn::Str(unsafe), nullptr, 1, 10, true);
        EXPECT_TRUE(Raises<Game::ToolkitException>([&] { info->get_FullPath(); })) << unsafe;
    }
    EngineDouble::s_StreamingAssetsPath.clear();
}

// A stored list's files are made by the runtime, empty, before their stored
// fields are read into them.
TEST(SoundFileList, AStoredListsFilesAreMadeEmpty)
{
    // Created through the runtime without constructor arguments, so the name must be null and the
    // numbers zero until the stored fields arrive.
    auto* made = static_cast<SoundFileInfo*>(quarn::ScriptingObjectNew(quarn::ClassOf<SoundFileInfo>()));
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->get_Name());
    EXPECT_EQ(made->get_Channels(), 0);
    EXPECT_FALSE(made->get_Streaming());
}

TEST(SoundFileList, SizeFigures)
{
    struct Case
    {
        std::int32_t bytes;
        float figure;
        const char* text;
    };
    // The unit follows the byte count and is chosen before rounding, so 1048575 stays in kilobytes
    // and its 1023.999 is printed as 1024.00 KB. For megabytes only whole kilobytes count: 5 *
    // 1048576 + 1023 bytes are 5120 KB with 1023 bytes dropped, which gives exactly 5.
    const std::vector<Case> cases = {
        {1048576, 1.0f, "1.00 MB"}, {1048575, 1048575.0f / 1024.0f, "1024.00 KB"},
        {1024, 1.0f, "1.00 KB"},    {1023, 1023.0f, "1023 bytes"},
        {0, 0.0f, "0 bytes"},       {5 * 1048576 + 1023, 5.0f, "5.00 MB"},
    };
    for (const Case& row : cases)
    {
        EXPECT_FLOAT_EQ(SoundFileList::SizeFigure(row.bytes), row.figure) << row.bytes;
        EXPECT_EQ(Utf8(SoundFileList::SizeText(row.bytes)), row.text) << row.bytes;
    }
    // Pins the figure just under 1024, showing that the rounding to 1024.00 happens only in the
    // text.
    EXPECT_NEAR(SoundFileList::SizeFigure(1048575), 1023.999f, 0.001f);
}

}  // namespace
}  // namespace GameTests::toolkit
