/*
 * These tests drive the global asynchronous reader through its request and wait functions and
 * watch its file use through a counting handler mounted over a folder of test files. A test fills
 * a ReadCommand, requests it and waits; the reader then opens, reads and closes files through the
 * handler, which records each open and close by path. The handler's gate can hold a read half way,
 * which lets a test queue work or begin a shutdown while the worker is known to be busy. The
 * fixture mounts the handler before it starts the reader, and takes them down in the opposite
 * order.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/FileSystem/Async/AsyncReadManager.h"
#include "Runtime/FileSystem/LocalFileSystem.h"
#include "Runtime/FileSystem/Tests/FileSystemTestFixture.h"

namespace async_read_manager_tests
{
// Local files below a folder, with every open and close counted per path, and
// reads that can be held at a gate until the test lets them go.
class CountingHandler : public LocalFileSystemPosix
{
public:
    // The slash added to the folder makes the prefix match entries below it only: a folder "files"
    // accepts "files/f0" but not "files2/f0".
    explicit CountingHandler(const std::string& folder) : m_Folder(folder + "/") {}

    bool CanHandlePath(const char* path) override { return std::string(path).rfind(m_Folder, 0) == 0; }
    const char* GetName() const override { return "Counting"; }

    bool Open(FileEntryData& entry, uint32_t mode, uint32_t flags) override
    {
        // Counted before the base class tries the open, so an open that fails is counted as well.
        Count(m_Opens, entry.GetPath());
        return LocalFileSystemPosix::Open(entry, mode, flags);
    }
    bool Close(FileEntryData& entry) override
    {
        // Only an entry that still holds an open file counts as a close. The test has to come
        // before the base Close, while the entry is as the caller left it.
        if (entry.m_File != nullptr)
            Count(m_Closes, entry.GetPath());
        return LocalFileSystemPosix::Close(entry);
    }
    bool ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override
    {
        {
            // The read is counted and announced before it waits at the gate, so
            // WaitForReadsEntered can return while the read is still held. The inner block gives
            // up the lock before the real read, which leaves the other counters reachable during
            // it.
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_ReadsEntered++;
            m_Changed.notify_all();
            // The wait releases m_Mutex while it sleeps; without that OpenGate could never take
            // the lock to let the read go.
            m_Changed.wait(lock, [this] { return !m_Gated; });
        }
        return LocalFileSystemPosix::ReadAt(entry, position, size, buffer, bytesRead);
    }

    int Opens(const std::string& path) { return Get(m_Opens, path); }
    int Closes(const std::string& path) { return Get(m_Closes, path); }

    void CloseGate()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Gated = true;
    }
    void OpenGate()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Gated = false;
        // Held reads and WaitForReadsEntered sleep on the same condition variable with different
        // conditions, so all of them are woken and each checks its own.
        m_Changed.notify_all();
    }
    // The count runs from the handler's construction and is not reset, so a test must pass the
    // total number of reads so far, not the number since its last call.
    void WaitForReadsEntered(int count)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait(lock, [&] { return m_ReadsEntered >= count; });
    }

private:
    void Count(std::map<std::string, int>& counts, const char* path)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++counts[path];
    }
    int Get(std::map<std::string, int>& counts, const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Indexing adds a zero entry for a path not seen before, so a file that was never opened
        // or closed reads as 0.
        return counts[path];
    }

    std::string m_Folder;
    // Guards both maps, the gate flag and the read count, which the reader's thread and the test's
    // threads touch at the same time.
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::map<std::string, int> m_Opens;
    std::map<std::string, int> m_Closes;
    bool m_Gated = false;
    int m_ReadsEntered = 0;
};

class AsyncReadManagerTest : public FileSystemTest
{
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        MakeDirectory(PathOf("bundle/Data/files"));
        m_Handler = std::make_unique<CountingHandler>(PathOf("bundle/Data/files"));
        ASSERT_TRUE(Front().Mount(m_Handler.get()));
        // Started last, so the handler is already mounted when the first request arrives.
        m_Reader.emplace(StartupStep::AsyncReadManager);
        ASSERT_TRUE(m_Reader->Succeeded());
    }
    void TearDown() override
    {
        // The gate opens first, because a test that stopped early may have left a read held, and
        // ending the reader would then wait for it forever. The reader goes before the handler is
        // unmounted, since its cached files are closed through that handler.
        m_Handler->OpenGate();
        m_Reader.reset();
        Front().Unmount(m_Handler.get());
        FileSystemTest::TearDown();
    }

    std::string File(int index) { return PathOf("bundle/Data/files/f" + std::to_string(index)); }

    // Reads size bytes at offset and waits for them.
    int32_t ReadNow(const std::string& path, uint64_t offset, uint64_t size, char* buffer)
    {
        // The command lives on this stack frame, so the wait below must finish before the function
        // returns; the reader works on the command itself.
        ReadCommand command;
        Fill(command, path, offset, size, buffer);
        AsyncReadRequest(command);
        AsyncReadWaitForCompletion(command);
        return command.status.load();
    }

    static void Fill(ReadCommand& command, const std::string& path, uint64_t offset, uint64_t size, void* buffer)
    {
        // Sets only the path, range and buffer. Kind and status keep their values, so a command
        // can be filled for a plain read straight after construction.
        command.path = core::string(path.c_str());
        command.offset = offset;
        command.size = size;
        command.buffer = buffer;
    }

    std::unique_ptr<CountingHandler> m_Handler;
    std::optional<StartupScope> m_Reader;
};

TEST_F(AsyncReadManagerTest, ReadsTheRequestedRange)
{
    WriteFile(File(0), "0123456789");
    char buffer[4] = {};
    EXPECT_EQ(ReadNow(File(0), 2, 4, buffer), kReadCommandDone);
    EXPECT_EQ(std::string(buffer, 4), "2345");
}

TEST_F(AsyncReadManagerTest, ShortReadsAndMissingFilesFail)
{
    WriteFile(File(0), "0123456789");
    char buffer[8] = {};
    // Bytes 6 to 9 are all the file has, so 4 of the 8 wanted bytes arrive. The command fails, yet
    // those 4 are in the buffer.
    EXPECT_EQ(ReadNow(File(0), 6, 8, buffer), kReadCommandFailed);
    EXPECT_EQ(std::string(buffer, 4), "6789");

    EXPECT_EQ(ReadNow(File(1), 0, 1, buffer), kReadCommandFailed);
    EXPECT_TRUE(Reported("Could not open file " + File(1) + " for read"));
}

// Every path the reader is given comes from data: one that leaves the data
// folder fails at once with a report, and its file is never opened.
TEST_F(AsyncReadManagerTest, PathsOutsideTheDataFolderAreRefused)
{
    WriteFile(PathOf("outside"), "0123456789");
    WriteFile(File(0), "0123456789");
    char buffer[4] = {};
    // The second path begins inside the handler's folder, but its four ".." steps remove f0,
    // files, Data and bundle, which leaves the same "outside" file as the first path. A check on
    // the beginning of the raw text would accept it.
    for (const std::string& path : {PathOf("outside"), File(0) + "/../../../../outside", std::string("../outside")})
    {
        EXPECT_EQ(ReadNow(path, 0, 4, buffer), kReadCommandFailed) << path;
        EXPECT_TRUE(Reported("'" + path + "' lies outside the data folder")) << path;
    }
    // Relative paths are taken inside the data folder.
    EXPECT_EQ(ReadNow("files/f0", 2, 4, buffer), kReadCommandDone);
    EXPECT_EQ(std::string(buffer, 4), "2345");
    // The one open comes from the relative path, counted under the full name. The refused path
    // that starts with File(0) added none.
    EXPECT_EQ(m_Handler->Opens(File(0)), 1);
}

TEST_F(AsyncReadManagerTest, WaitingForACommandNeverRequestedReturnsAtOnce)
{
    ReadCommand command;
    AsyncReadWaitForCompletion(command);
    EXPECT_EQ(command.status.load(), kReadCommandNotQueued);
}

TEST_F(AsyncReadManagerTest, CommandsCompleteInRequestOrder)
{
    WriteFile(File(0), "abcdefghij");
    constexpr int kCount = 10;
    std::vector<std::unique_ptr<ReadCommand>> commands;
    char buffers[kCount] = {};
    // With the first read held, none of the ten commands can finish before its IsPending check
    // below.
    m_Handler->CloseGate();
    for (int i = 0; i < kCount; ++i)
    {
        commands.push_back(std::make_unique<ReadCommand>());
        Fill(*commands.back(), File(0), i, 1, &buffers[i]);
        AsyncReadRequest(*commands.back());
        EXPECT_TRUE(commands.back()->IsPending());
    }
    m_Handler->OpenGate();
    // Only the last command is waited for. The others being done by then is what shows that they
    // ran in request order.
    AsyncReadWaitForCompletion(*commands.back());
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(commands[i]->status.load(), kReadCommandDone) << "command " << i;
    EXPECT_EQ(std::string(buffers, kCount), "abcdefghij");
    EXPECT_EQ(m_Handler->Opens(File(0)), 1);
}

TEST_F(AsyncReadManagerTest, TheEleventhFileEvictsTheLeastRecentlyUsed)
{
    char byte;
    // The bound is inclusive, so one more file is read than the cache holds, and the last read
    // pushes out file 0.
    for (int i = 0; i <= AsyncReadManager::kCachedFileCount; ++i)
    {
        WriteFile(File(i), "x");
        ASSERT_EQ(ReadNow(File(i), 0, 1, &byte), kReadCommandDone);
    }
    EXPECT_EQ(m_Handler->Closes(File(0)), 1);
    for (int i = 1; i <= AsyncReadManager::kCachedFileCount; ++i)
        EXPECT_EQ(m_Handler->Closes(File(i)), 0) << "file " << i;

    // File 1 is used again, so file 2 is now the least recently used.
    ASSERT_EQ(ReadNow(File(1), 0, 1, &byte), kReadCommandDone);
    // Still one open: the read was served from the cache, and it also made file 1 the most
    // recently used.
    EXPECT_EQ(m_Handler->Opens(File(1)), 1);
    ASSERT_EQ(ReadNow(File(0), 0, 1, &byte), kReadCommandDone);
    EXPECT_EQ(m_Handler->Opens(File(0)), 2);
    EXPECT_EQ(m_Handler->Closes(File(2)), 1);
    EXPECT_EQ(m_Handler->Closes(File(1)), 0);
}

TEST_F(AsyncReadManagerTest, CachedFilesCanBeClosed)
{
    char byte;
    WriteFile(File(0), "x");
    WriteFile(File(1), "y");
    ASSERT_EQ(ReadNow(File(0), 0, 1, &byte), kReadCommandDone);
    ASSERT_EQ(ReadNow(File(1), 0, 1, &byte), kReadCommandDone);

    AsyncReadCloseCachedFile(core::string(File(0).c_str()));
    // Checked directly after the call, so the close must be complete when AsyncReadCloseCachedFile
    // returns.
    EXPECT_EQ(m_Handler->Closes(File(0)), 1);
    EXPECT_EQ(m_Handler->Closes(File(1)), 0);
    ASSERT_EQ(ReadNow(File(0), 0, 1, &byte), kReadCommandDone);
    EXPECT_EQ(m_Handler->Opens(File(0)), 2);

    // Closing everything is a queued command like a read, but needs no path, range or buffer.
    ReadCommand closeAll;
    closeAll.kind = kReadCommandCloseAllFiles;
    AsyncReadRequest(closeAll);
    AsyncReadWaitForCompletion(closeAll);
    EXPECT_EQ(closeAll.status.load(), kReadCommandDone);
    // The second close of file 0 belongs to its reopening above; file 1 had stayed open until now.
    EXPECT_EQ(m_Handler->Closes(File(0)), 2);
    EXPECT_EQ(m_Handler->Closes(File(1)), 1);

    ReadCommand unknown;
    // A kind the reader does not know must end as failed; left pending, it would block its waiter
    // forever.
    unknown.kind = 7;
    AsyncReadRequest(unknown);
    AsyncReadWaitForCompletion(unknown);
    EXPECT_EQ(unknown.status.load(), kReadCommandFailed);
}

TEST_F(AsyncReadManagerTest, ACompletedCommandCanBeRequestedAgain)
{
    WriteFile(File(0), "ab");
    ReadCommand command;
    char byte = 0;
    Fill(command, File(0), 0, 1, &byte);
    for (char expected : {'a', 'b'})
    {
        // Gives offset 0 for 'a' and 1 for 'b', so each round must read afresh to get its expected
        // byte.
        command.offset = expected - 'a';
        AsyncReadRequest(command);
        AsyncReadWaitForCompletion(command);
        EXPECT_EQ(command.status.load(), kReadCommandDone);
        EXPECT_EQ(byte, expected);
    }
}

TEST_F(AsyncReadManagerTest, ShutdownFailsWhatTheWorkerDidNotReach)
{
    WriteFile(File(0), "abc");
    char first = 0, second = 0;
    ReadCommand running, queued;
    Fill(running, File(0), 0, 1, &first);
    Fill(queued, File(0), 1, 1, &second);

    // The order matters here: the gate closes, the worker is seen inside the first read, and only
    // then is the second command queued, so the worker cannot have reached it. The loop on the
    // waiting flag makes sure a thread is really blocked on that command when shutdown starts.
    m_Handler->CloseGate();
    AsyncReadRequest(running);
    m_Handler->WaitForReadsEntered(1);
    AsyncReadRequest(queued);
    std::thread waiter([&] { AsyncReadWaitForCompletion(queued); });
    while (!queued.waiting.load())
        std::this_thread::yield();

    // Shutdown cannot end while the worker is held at the gate, and this thread has to open the
    // gate, so shutdown runs on a thread of its own.
    std::thread shutdown([] { DestroyAsyncReadManager(); });
    // Once shutdown has begun, new requests fail at once (and until then they
    // queue behind the held read and fail with it).
    std::vector<std::unique_ptr<ReadCommand>> probes;
    // A probe that is no longer pending right after its request shows that shutdown has begun.
    // Earlier probes may still be queued, so the vector keeps every one alive, and at a fixed
    // address, until the threads are joined.
    do
    {
        probes.push_back(std::make_unique<ReadCommand>());
        Fill(*probes.back(), File(0), 2, 1, &second);
        AsyncReadRequest(*probes.back());
        std::this_thread::yield();
    } while (probes.back()->IsPending());
    // Opened only after shutdown was seen to begin; otherwise the worker could go on and complete
    // the queued read. The read already in progress still succeeds.
    m_Handler->OpenGate();
    shutdown.join();
    waiter.join();

    EXPECT_EQ(running.status.load(), kReadCommandDone);
    EXPECT_EQ(first, 'a');
    EXPECT_EQ(queued.status.load(), kReadCommandFailed);
    for (const auto& probe : probes)
        EXPECT_EQ(probe->status.load(), kReadCommandFailed);

    // Without a manager, requests fail at once and waits return.
    ReadCommand late;
    Fill(late, File(0), 0, 1, &first);
    AsyncReadRequest(late);
    AsyncReadWaitForCompletion(late);
    EXPECT_EQ(late.status.load(), kReadCommandFailed);
}

TEST_F(AsyncReadManagerTest, ManyThreadsRequestAndWait)
{
    std::string contents;
    // The byte at offset i has the value i, so a byte read tells which offset it came from.
    for (int i = 0; i < 256; ++i)
        contents += static_cast<char>(i);
    WriteFile(File(0), contents);

    std::vector<std::thread> threads;
    // One counter per thread, so the threads need no lock between them and a failure shows which
    // thread had it.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 64; ++i)
            {
                unsigned char byte = 0;
                ReadCommand command;
                // Thread t reads offsets t * 64 to t * 64 + 63, so thread 3 covers 192 to 255 and
                // the four together read each byte of the file once.
                Fill(command, File(0), (t * 64 + i) % 256, 1, &byte);
                AsyncReadRequest(command);
                AsyncReadWaitForCompletion(command);
                if (command.status.load() != kReadCommandDone || byte != (t * 64 + i) % 256)
                    ++failures[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}
}  // namespace async_read_manager_tests
