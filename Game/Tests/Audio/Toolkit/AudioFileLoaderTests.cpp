// The background file loader: refused paths, force mono, operations queued
// behind one another, cancelling, folders, path kinds, the three errors and
// the refusals that keep a bad file from reading for ever or sizing memory
// by a lying header, progress reports, pooled storage allocated on the main
// thread for the worker, and the synchronous LoadReader.

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "Game/Audio/Toolkit/AudioFileLoader.h"
#include "Game/Audio/Toolkit/AudioFilePaths.h"
#include "Game/Audio/Toolkit/SampleAllocator.h"
#include "Game/Audio/Toolkit/SampleLibrary.h"
#include "Game/Audio/Toolkit/SoundFileList.h"
#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Tests/Audio/Toolkit/AudioFileTestSupport.h"
#include "Game/Tests/Audio/Toolkit/VoicePlayerTestSupport.h"

namespace GameTests::toolkit
{

using LoadedBuffers = quarn::Array<Ref<Game::SampleBuffer>>;

// What the callbacks of one test saw, in order.
class LoadJournal final : public quarn::Object
{
public:
    quarn::Ref<quarn::List<Ref<quarn::String>>> events = New<quarn::List<Ref<quarn::String>>>();
    quarn::Ref<quarn::List<Ref<LoadedBuffers>>> files = New<quarn::List<Ref<LoadedBuffers>>>();
    quarn::Ref<quarn::List<Ref<Game::LoadOperation>>> completed = New<quarn::List<Ref<Game::LoadOperation>>>();
    std::vector<float> progress;

    void Note(const std::string& text) { events->Add(quarn::Str(text)); }
    std::vector<std::string> Events()
    {
        std::vector<std::string> out;
        for (Ref<quarn::String>& e : *events)
            out.push_back(Utf8(e));
        return out;
    }

    Ref<Game::FileLoadedCallback> OnFile(const std::string& tag)
    {
        Ref<LoadJournal> self = this;
        Ref<quarn::String> label = quarn::Str(tag);
        return Game::FileLoadedCallback::FromCallable([self, label](Ref<LoadedBuffers> data, Ref<quarn::String> name) {
            self->files->Add(data);
            self->Note(Utf8(label) + " file " + Utf8(name));
        });
    }
    Ref<Game::LoadCompletedCallback> OnDone(const std::string& tag)
    {
        Ref<LoadJournal> self = this;
        Ref<quarn::String> label = quarn::Str(tag);
        return Game::LoadCompletedCallback::FromCallable([self, label](Ref<Game::LoadOperation> operation) {
            self->completed->Add(operation);
            // Status and error are written as numbers: the tests expect 5/0 from an operation that
            // ran to its end, and 4 with an error number from one that failed.
            self->Note(Utf8(label) + " done " + std::to_string(operation->get_Status()) + "/" +
                       std::to_string(operation->get_Error()));
        });
    }
    Ref<Game::LoadProgressCallback> OnProgress()
    {
        Ref<LoadJournal> self = this;
        return Game::LoadProgressCallback::FromCallable(
            [self](Ref<quarn::String>, float fraction) { self->progress.push_back(fraction); });
    }

    QUARN_CLASS("GameTests", LoadJournal, quarn::Object)
    {
        QUARN_FIELD(events);
        QUARN_FIELD(files);
        QUARN_FIELD(completed);
    }
};

namespace
{

using Game::AudioFileLoader;
using Game::AudioLoadOperation;
using Buffers = LoadedBuffers;

// The loader reads on a worker, but its results arrive when DispatchReports is called, so the
// callbacks run on the test's own thread and the journal needs no lock. A test starts its
// operations, drains, and then reads the journal.
class AudioFileLoaderTest : public ::testing::Test
{
protected:
    AudioFileLoaderTest()
    {
        // Has to come before the test's loader is made. Dropping the old instance then makes
        // GetInstance build one with this setting.
        UseLargeChunks();
        // A loader of this test's read buffer size.
        AudioFileLoader::s_Instance = nullptr;
    }
    ~AudioFileLoaderTest() override
    {
        // The worker must be idle before the members go: the journal, the folder with its files
        // and the session are destroyed after this body has run.
        Drain();
        AudioFileLoader::s_Instance = nullptr;
    }

    // Delivers the worker's reports until the loader is idle.
    static void Drain()
    {
        // Reads the field instead of calling GetInstance, so draining does not make a loader for a
        // test that has none.
        Ref<AudioFileLoader> loader = AudioFileLoader::s_Instance;
        if (!loader)
            return;
        // With this limit a loader that hangs fails the test instead of blocking the run.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (loader->get_IsBusy() && std::chrono::steady_clock::now() < until)
        {
            if (!loader->DispatchReports())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(loader->get_IsBusy()) << "the loader did not finish";
    }

    Ref<AudioLoadOperation> Operation(const std::string& tag, std::int32_t mode = 0, bool mono = false)
    {
        // mode picks the storage of the samples: in the tests below 1 is pooled memory and 2 is
        // fixed memory.
        Ref<AudioLoadOperation> operation = AudioFileLoader::NewOperation(4, mode, Journal()->OnFile(tag), mono);
        operation->set_CompletionCallback(Journal()->OnDone(tag));
        return operation;
    }
    Ref<LoadJournal> Journal() { return m_Journal.Get(); }

    ToolkitSession m_Session{2, 1024, 48000};
    SoundFolder m_Folder;
    quarn::Handle<LoadJournal> m_Journal{New<LoadJournal>()};
};

TEST_F(AudioFileLoaderTest, AddFileRefusesPathsItCannotLoad)
{
    WriteWav(m_Folder / "a.wav", 1, 48000, {1, 2});
    WriteBytes(m_Folder / "b.mp3", {1});
    Ref<AudioLoadOperation> operation = Operation("op");
    // Path kind 3 is used as it stands, and kind 2 lies below the streaming assets, which is the
    // test folder here. A refused path returns false, raises nothing and does not count as
    // pending, so 2 remain of the six.
    EXPECT_FALSE(operation->AddFile(quarn::Str(m_Folder / "b.mp3"), 3)) << "another extension";
    EXPECT_FALSE(operation->AddFile(quarn::Str(m_Folder / "c.wav"), 3)) << "no such file";
    EXPECT_FALSE(operation->AddFile(quarn::Str("../a.wav"), 2)) << "a list's path leaving its folder";
    EXPECT_FALSE(operation->AddFile(quarn::Str("noextension"), 3));
    EXPECT_TRUE(operation->AddFile(quarn::Str("a.wav"), 2)) << "relative to the streaming assets";
    EXPECT_TRUE(operation->AddFile(quarn::Str(m_Folder / "a.wav"), 3));
    EXPECT_EQ(operation->get_PendingCount(), 2);

    // Every path refused: done at once, no file call.
    Ref<AudioLoadOperation> empty = Operation("empty");
    // The refusal leaves the operation empty, yet starting it still reports completion with 5/0,
    // so a caller waiting for the callback gets it. The first operation is not started and adds no
    // event.
    empty->AddFile(quarn::Str(m_Folder / "b.mp3"), 3);
    AudioFileLoader::GetInstance()->StartOperation(empty);
    EXPECT_FALSE(empty->AddFile(quarn::Str(m_Folder / "a.wav"), 3)) << "nothing is added once it started";
    Drain();
    EXPECT_EQ(Journal()->Events(), (std::vector<std::string>{"empty done 5/0"}));
}

TEST_F(AudioFileLoaderTest, ForceMonoSumsTheFirstTwoChannels)
{
    // Values chosen so that the float sums are exact: 0.5 + 0.25 and 0 + -0.5.
    auto q = [](float v) { return static_cast<std::int16_t>(v * 32767.0f); };
    // The cast cuts 16383.5 to 16383 and 8191.75 to 8191, so the first sum is 24574 / 32767, about
    // 0.74996; hence the tolerance of 1e-4 below.
    WriteWav(m_Folder / "stereo.wav", 2, 48000, {q(0.5f), q(0.25f), 0, q(-0.5f)});
    std::vector<std::int16_t> six;
    // Each value tells its channel and frame: frame 2 of the second channel is 2002. Any of the
    // other four channels would show if it were mixed in.
    for (std::int32_t f = 0; f < 3; ++f)
        for (std::int32_t c = 0; c < 6; ++c)
            six.push_back(static_cast<std::int16_t>(1000 * (c + 1) + f));
    WriteWav(m_Folder / "six.wav", 6, 48000, six);
    Ref<AudioLoadOperation> operation = Operation("mono", 0, true);
    ASSERT_TRUE(operation->AddFile(quarn::Str(m_Folder / "stereo.wav"), 3));
    ASSERT_TRUE(operation->AddFile(quarn::Str(m_Folder / "six.wav"), 3));
    AudioFileLoader::GetInstance()->StartOperation(operation);
    Drain();
    ASSERT_EQ(Journal()->files->Count(), 2);
    Ref<Buffers> stereo = (*Journal()->files)[0];
    ASSERT_EQ(stereo->Length(), 1);
    EXPECT_NEAR((*stereo)[0]->get_Item(0), 0.75f, 1e-4f);
    EXPECT_NEAR((*stereo)[0]->get_Item(1), -0.5f, 1e-4f);
    Ref<Buffers> summed = (*Journal()->files)[1];
    ASSERT_EQ(summed->Length(), 1);
    for (std::int32_t f = 0; f < 3; ++f)
        EXPECT_FLOAT_EQ((*summed)[0]->get_Item(f), float(1000 + f) / 32767.0f + float(2000 + f) / 32767.0f) << f;
    EXPECT_EQ(Journal()->Events().back(), "mono done 5/0");
}

TEST_F(AudioFileLoaderTest, ASecondOperationWaitsForTheFirst)
{
    WriteWav(m_Folder / "one.wav", 2, 48000, Counting(2 * 40000));
    WriteWav(m_Folder / "two.wav", 1, 48000, Counting(100));
    Ref<AudioFileLoader> loader = AudioFileLoader::GetInstance();
    Ref<AudioLoadOperation> first = Operation("first");
    first->AddFile(quarn::Str(m_Folder / "one.wav"), 3);
    Ref<AudioLoadOperation> second = Operation("second");
    second->AddFile(quarn::Str(m_Folder / "two.wav"), 3);
    // No callback can run before Drain, as reports are delivered on this thread. The second
    // operation therefore stays New however fast the worker is.
    loader->StartOperation(first);
    loader->StartOperation(second);
    // The worker may already have read the first file (its status Done) on a
    // busy machine; the second waits either way until the first's completion
    // has been delivered on this thread.
    const std::int32_t firstStatus = first->get_Status();
    EXPECT_TRUE(firstStatus == Game::AudioLoadStatus::Loading || firstStatus == Game::AudioLoadStatus::Done)
        << firstStatus;
    EXPECT_EQ(second->get_Status(), Game::AudioLoadStatus::New) << "queued";
    EXPECT_EQ(loader->get_WaitingCount(), 1);
    Drain();
    EXPECT_EQ(Journal()->Events(), (std::vector<std::string>{"first file one.wav", "first done 5/0",
                                                             "second file two.wav", "second done 5/0"}));
    Ref<Buffers> one = (*Journal()->files)[0];
    ASSERT_EQ(one->Length(), 2);
    EXPECT_EQ((*one)[0]->get_Count(), 40000);
    // Counting stores the index of each sample, so the second channel of frame 39999 is sample
    // 79999, which wraps to 14463 in 16 bits.
    EXPECT_FLOAT_EQ((*one)[1]->get_Item(39999), float(static_cast<std::int16_t>(79999)) / 32767.0f);
}

TEST_F(AudioFileLoaderTest, CancelAllEmptiesTheQueueAndTheCurrentOneStillCompletes)
{
    WriteWav(m_Folder / "long.wav", 2, 48000, Counting(2 * 60000));
    WriteWav(m_Folder / "short.wav", 1, 48000, Counting(10));
    Ref<AudioFileLoader> loader = AudioFileLoader::GetInstance();
    loader->CancelAll();
    EXPECT_FALSE(loader->get_IsBusy()) << "without a worker nothing happens";
    Ref<AudioLoadOperation> current = Operation("current");
    // Four long files leave work ahead when the cancel comes; fewer than four are delivered in the
    // end.
    for (int i = 0; i < 4; ++i)
        current->AddFile(quarn::Str(m_Folder / "long.wav"), 3);
    Ref<AudioLoadOperation> waiting = Operation("waiting");
    waiting->AddFile(quarn::Str(m_Folder / "short.wav"), 3);
    loader->StartOperation(current);
    loader->StartOperation(waiting);
    // The two operations fare differently: the waiting one vanishes without a callback, while the
    // current one still reports its completion. Code that waits for the callback of a queued
    // operation would not get it after this call.
    loader->CancelAll();
    EXPECT_EQ(loader->get_WaitingCount(), 0);
    Drain();
    std::vector<std::string> events = Journal()->Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().rfind("current done", 0), 0u) << "the current operation completes";
    for (const std::string& e : events)
        EXPECT_EQ(e.find("waiting"), std::string::npos) << e;
    EXPECT_LT(Journal()->files->Count(), 4);
}

TEST_F(AudioFileLoaderTest, FoldersAndPathKinds)
{
    Ref<AudioFileLoader> loader = AudioFileLoader::GetInstance();
    std::filesystem::create_directories(m_Folder / "Empty");
    // No operation is started for an empty folder and its completion callback stays silent, so the
    // events checked below hold no entry for it.
    loader->LoadFolder(quarn::Str(m_Folder / "Empty"), 3, nullptr, 0, Journal()->OnDone("empty"), false);
    EXPECT_FALSE(loader->get_IsBusy()) << "an empty folder starts nothing";
    // A folder that is missing or leaves its root raises in the call itself and not through an
    // operation's error.
    EXPECT_TRUE(Raises<Game::ToolkitException>(
        [&] { loader->LoadFolder(quarn::Str(m_Folder / "Missing"), 3, nullptr, 0, nullptr, false); }));
    EXPECT_TRUE(Raises<Game::ToolkitException>(
        [&] { loader->LoadFolder(quarn::Str("../Outside"), 1, nullptr, 0, nullptr, false); }));

    // The three entries expected below are b, which is mono and keeps its plain name, and one for
    // each channel of a, with a_1 for the second. The text file is passed over.
    WriteWav(m_Folder / "Kit/b.wav", 1, 48000, Counting(5));
    WriteWav(m_Folder / "Kit/a.wav", 2, 48000, Counting(10));
    WriteBytes(m_Folder / "Kit/notes.txt", {1, 2});
    Ref<Game::ProcessingSampleCollection> library = New<Game::ProcessingSampleCollection>();
    // With a collection to fill, the samples end up there and the journal sees the completion
    // alone.
    loader->LoadFolder(quarn::Str("Kit"), 1, library, 0, Journal()->OnDone("kit"), false);
    Drain();
    EXPECT_EQ(Journal()->Events(), (std::vector<std::string>{"kit done 5/0"}));
    EXPECT_EQ(library->get_Count(), 3);
    EXPECT_TRUE(library->Contains(quarn::Str("a_1")));
    EXPECT_TRUE(library->Contains(quarn::Str("b")));
    EXPECT_TRUE(library->get_Cache()->HasSource(library->Get(quarn::Str("b"))));

    EXPECT_EQ(Utf8(Game::AudioToolkitUtils::ResolvePath(quarn::Str("x/y.wav"), 3, false)), "x/y.wav");
    EXPECT_EQ(Utf8(Game::AudioToolkitUtils::ResolvePath(quarn::Str("x/y.wav"), 1, false)), m_Folder / "x/y.wav");
}

TEST_F(AudioFileLoaderTest, FailuresEndTheOperationWithTheirError)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> file;
        std::int32_t mode;
        std::int32_t streamBlocks;
        std::int32_t error;
    };
    WavLayout lying;
    // Claims a gigabyte where 10 samples, or 20 bytes, follow. Memory sized by this field would be
    // far too large, so the loader has to go by what the file holds.
    lying.dataSizeField = 1 << 30;
    WavLayout nine;
    nine.channelField = 9;
    // Error 1 stands for a file that cannot be read, 2 for the pool and 3 for fixed memory. The
    // pool refuses 70000 frames, while 40000 fit in the progress test. With no cache blocks the
    // stereo file fails and the mono one loads, as it needs no buffer to separate channels.
    const std::vector<Case> cases = {
        {"a file that does not open", {'R', 'I', 'F', 'F', 0, 0}, 0, 2, 1},
        // Cut inside its data: the frames that are there load (with a warning).
        {"a header claiming more data than the file holds", WavBytes(1, 48000, Counting(10), lying), 0, 2, 0},
        {"nine channels", WavBytes(9, 48000, Counting(18), nine), 0, 2, 1},
        {"no room for one frame in the read buffer", WavBytes(2, 48000, Counting(20)), 0, 0, 1},
        {"pooled memory exhausted", WavBytes(1, 48000, Counting(70000)), 1, 2, 2},
        {"fixed memory exhausted", WavBytes(1, 48000, Counting(200000)), 2, 2, 3},
        {"a mono file needs no read buffer", WavBytes(1, 48000, Counting(20)), 1, 0, 0},
    };
    for (const Case& row : cases)
    {
        // The block count has to be set before GetInstance makes the row's loader. A kept instance
        // would still have the buffer of the row before, which is why it is dropped next.
        Game::AudioOutputInfo::set_StreamCacheBlocks(row.streamBlocks);
        AudioFileLoader::s_Instance = nullptr;
        Journal()->events->Clear();
        WriteBytes(m_Folder / "bad.wav", row.file);
        // A good file behind the bad one: it arrives in the rows with error 0 and must not turn up
        // in the others.
        WriteWav(m_Folder / "after.wav", 1, 48000, Counting(4));
        Ref<AudioLoadOperation> operation = Operation("op", row.mode);
        ASSERT_TRUE(operation->AddFile(quarn::Str(m_Folder / "bad.wav"), 3)) << row.name;
        ASSERT_TRUE(operation->AddFile(quarn::Str(m_Folder / "after.wav"), 3)) << row.name;
        AudioFileLoader::GetInstance()->StartOperation(operation);
        Drain();
        std::vector<std::string> expected;
        if (row.error == 0)
            expected = {"op file bad.wav", "op file after.wav", "op done 5/0"};
        else
            expected = {"op done 4/" + std::to_string(row.error)};
        EXPECT_EQ(Journal()->Events(), expected) << row.name << ": the files after a failed one are not loaded";
    }
}

TEST_F(AudioFileLoaderTest, ProgressAndPooledStorage)
{
    WriteWav(m_Folder / "mono.wav", 1, 48000, Counting(40000));
    Ref<AudioLoadOperation> operation = Operation("op", 1);
    operation->set_ProgressCallback(Journal()->OnProgress());
    operation->AddFile(quarn::Str(m_Folder / "mono.wav"), 3);
    AudioFileLoader::GetInstance()->StartOperation(operation);
    EXPECT_TRUE(operation->get_ReportProgress());
    Drain();
    ASSERT_EQ(Journal()->files->Count(), 1);
    Ref<Game::SampleBuffer> loaded = (*(*Journal()->files)[0])[0];
    EXPECT_TRUE(quarn::Is<Game::PooledSampleBuffer>(loaded)) << "pooled storage, allocated on the main thread";
    EXPECT_EQ(loaded->get_Count(), 40000);
    EXPECT_FLOAT_EQ(loaded->get_Item(39999), float(static_cast<std::int16_t>(39999)) / 32767.0f);
    // Chunks of 16384 frames: three reports, the last at 1.
    ASSERT_EQ(Journal()->progress.size(), 3u);
    // 40000 frames are read as 16384, 16384 and 7232, which gives 0.4096, 0.8192 and 1.
    EXPECT_FLOAT_EQ(Journal()->progress[0], 16384.0f / 40000.0f);
    EXPECT_FLOAT_EQ(Journal()->progress[2], 1.0f);
}

TEST_F(AudioFileLoaderTest, LoadReaderDeinterleavesOnTheCallingThread)
{
    std::vector<std::int16_t> stereo;
    // Left counts up and right counts down, so swapped channels would show. 50000 frames take more
    // than three chunks of 16384, which covers the seams between chunks as well.
    for (std::int32_t f = 0; f < 50000; ++f)
    {
        stereo.push_back(static_cast<std::int16_t>(f));
        stereo.push_back(static_cast<std::int16_t>(-f));
    }
    WriteWav(m_Folder / "stereo.wav", 2, 48000, stereo);
    WriteWav(m_Folder / "mono.wav", 1, 48000, Counting(7, 3));
    Ref<AudioFileLoader> loader = AudioFileLoader::GetInstance();
    Ref<Game::AudioFileReader> reader = Game::AudioFileReader::Open(quarn::Str(m_Folder / "stereo.wav"));
    // Returns the finished buffers, so there are no reports to drain and no callback to wait for.
    Ref<Buffers> both = loader->LoadReader(reader, 0);
    EXPECT_FALSE(reader->get_IsDisposed()) << "the caller owns the reader";
    reader->Dispose();
    ASSERT_EQ(both->Length(), 2);
    EXPECT_EQ((*both)[0]->get_Count(), 50000);
    // In 16 bits 49999 wraps to -15537 and -40000 to 25536, so the expected values repeat the
    // cast.
    EXPECT_FLOAT_EQ((*both)[0]->get_Item(49999), float(static_cast<std::int16_t>(49999)) / 32767.0f);
    EXPECT_FLOAT_EQ((*both)[1]->get_Item(40000), float(static_cast<std::int16_t>(-40000)) / 32767.0f);
    reader = Game::AudioFileReader::Open(quarn::Str(m_Folder / "mono.wav"));
    Ref<Buffers> mono = loader->LoadReader(reader, 1);
    reader->Dispose();
    ASSERT_EQ(mono->Length(), 1);
    EXPECT_FLOAT_EQ((*mono)[0]->get_Item(6), 9.0f / 32767.0f);
    WriteWav(m_Folder / "big.wav", 2, 48000, Counting(2 * 70000));
    reader = Game::AudioFileReader::Open(quarn::Str(m_Folder / "big.wav"));
    // Running out of the pool gives null here, where a queued operation reports error 2.
    EXPECT_FALSE(loader->LoadReader(reader, 1)) << "pooled memory exhausted";
    reader->Dispose();
}

TEST_F(AudioFileLoaderTest, ALibraryLoadsNamedFilesInTheBackground)
{
    WriteWav(m_Folder / "Sounds/hit.wav", 1, 48000, Counting(6, 10));
    WriteWav(m_Folder / "Sounds/pad.wav", 2, 48000, Counting(8));
    Ref<Game::SoundFileList> list = New<Game::SoundFileList>();
    list->set_SampleRate(48000);
    // The two numbers are the file's channels and frames: pad.wav holds 8 samples, which makes 2
    // channels of 4.
    list->AddFile(quarn::Str("Sounds/hit.wav"), nullptr, 1, 6, true);
    list->AddFile(quarn::Str("Sounds/pad.wav"), nullptr, 2, 4, true);
    // Listed and asked for, but no such file is written in this test. The load still ends with
    // 5/0, and the library holds three samples: hit and the two channels of pad.
    list->AddFile(quarn::Str("Bank/tick.wav"), nullptr, 1, 4, false);
    Ref<Game::SampleLibrary> library = New<Game::SampleLibrary>();
    library->get_Lists()->Add(list);
    // Set before Awake, so the samples counted below come from LoadNamedAsync and not from a load
    // at wake-up.
    library->set_LoadOnAwake(false);
    library->Awake();
    auto names = New<quarn::List<Ref<quarn::String>>>();
    for (const char* name : {"hit", "pad", "tick.wav"})
        names->Add(quarn::Str(name));
    library->LoadNamedAsync(names, Journal()->OnDone("library"));
    EXPECT_FALSE(library->get_IsLoaded()) << "nothing arrives before the reports are delivered";
    Drain();
    EXPECT_EQ(Journal()->Events(), (std::vector<std::string>{"library done 5/0"}));
    EXPECT_EQ(library->get_Count(), 3);
    EXPECT_FLOAT_EQ(library->Get(quarn::Str("hit"))->get_Item(5), 15.0f / 32767.0f);
    EXPECT_EQ(library->Get(quarn::Str("pad_1"))->get_Count(), 4);
}

}  // namespace
}  // namespace GameTests::toolkit

QUARN_DEFINE_INLINE(GameTests::toolkit::LoadJournal);
