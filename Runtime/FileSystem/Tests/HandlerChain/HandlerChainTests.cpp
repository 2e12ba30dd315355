/*
 * Checks the rules by which HandlerChain spreads a call over its handlers, using two scripted
 * handlers that record what they are asked. Each test sets the handlers' answers, calls the chain,
 * and compares the result, the entry and often the shared log. Operations go from the newest
 * handler to the oldest until one succeeds, while queries about a file go to the first handler in
 * which it exists. Enumeration asks all handlers, and operations on an open file ask none. No disk
 * or front is involved, so a failure here points at the chain itself.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/FileSystem/HandlerChain/HandlerChain.h"

namespace handler_chain_tests
{
// A handler that answers as it is told and writes every call it receives into
// a shared log ("<name>.<operation>").
class ScriptedHandler final : public FileSystemHandler
{
public:
    // The log is held by reference, so it must outlive the handler, and handlers that share one
    // leave a single sequence that shows the order between them.
    ScriptedHandler(const char* name, std::vector<std::string>& log) : m_Name(name), m_Log(log) {}

    bool answer = false;  // every operation that succeeds or fails
    // Kept apart from answer, so that a handler can hold a file and still say no to a question
    // such as IsDirectory.
    bool exists = false;
    uint64_t size = 0;
    std::string absolute;  // ToAbsolutePath's answer; empty: the path unchanged
    const char* fileName = nullptr;
    std::string parent;
    FileHandlerValue value;
    DateTime time;
    std::vector<std::string> records;
    uint32_t failureCode = 0;  // left in the entry by a failing operation

    bool Open(FileEntryData& entry, uint32_t, uint32_t) override
    {
        // Because the entry is taken over even when the open fails, the chain has to bind it back
        // to itself. The test on binding below relies on this.
        entry.m_Handler = this;  // as the local handler does, whatever the outcome
        entry.m_AccessorHandler = this;
        return Answer("Open", entry);
    }
    bool ReadAt(FileEntryData&, uint64_t, uint64_t, void*, uint64_t&) override { return Called("ReadAt"); }
    bool Read(FileEntryData&, uint64_t, void*, uint64_t&) override { return Called("Read"); }
    bool WriteAt(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t&) override { return Called("WriteAt"); }
    bool Write(FileEntryData&, uint64_t, const void*, uint64_t&) override { return Called("Write"); }
    bool Close(FileEntryData&) override { return Called("Close"); }
    bool Seek(FileEntryData&, int64_t, int) override { return Called("Seek"); }
    // Called returns false, which becomes position 0.
    uint64_t Position(FileEntryData&) override { return Called("Position"); }
    bool SetLength(FileEntryData&, uint64_t) override { return Called("SetLength"); }
    uint64_t Size(FileEntryData&) override
    {
        Called("Size");
        return size;
    }

    // This call has no entry to hold an error code, so it goes through Logged and not through
    // Answer.
    bool CanHandlePath(const char*) override { return Logged("CanHandlePath", answer); }
    core::string ToAbsolutePath(const char* path) override
    {
        Called("ToAbsolutePath");
        return core::string(absolute.empty() ? path : absolute.c_str());
    }
    bool IsAbsolutePath(const char*) override { return Logged("IsAbsolutePath", answer); }
    const char* GetName() const override { return m_Name.c_str(); }
    bool GetParentPath(const char*, core::string& out) override
    {
        out = parent.c_str();  // written even when failing: the chain must not pass it on
        return Logged("GetParentPath", answer);
    }
    const char* GetFileName(const char*) override
    {
        Called("GetFileName");
        return fileName;
    }
    bool IsDirectory(FileEntryData&) override { return Logged("IsDirectory", answer); }
    bool HasFlag4(FileEntryData&) override { return Logged("HasFlag4", answer); }
    bool IsSymLink(FileEntryData&) override { return Logged("IsSymLink", answer); }
    DateTime GetModificationTime(FileEntryData&) override
    {
        Called("GetModificationTime");
        return time;
    }
    bool IsLocked(FileEntryData& entry) override { return Answer("IsLocked", entry); }
    bool ReservedFlagQuery(FileEntryData& entry, uint32_t) override { return Answer("ReservedFlagQuery", entry); }
    bool SetFlags(FileEntryData& entry, uint32_t, uint32_t) override { return Answer("SetFlags", entry); }
    bool CreateAsFile(FileEntryData& entry) override { return Answer("CreateAsFile", entry); }
    bool CreateAsDirectory(FileEntryData& entry) override { return Answer("CreateAsDirectory", entry); }
    bool Delete(FileEntryData& entry, bool recursive) override
    {
        // The two kinds of deletion get different names in the log. DeleteRecursive below logs a
        // third one, so the log also tells which method the chain used.
        return Answer(recursive ? "DeleteRecursively" : "Delete", entry);
    }
    bool DeleteRecursive(FileEntryData& entry) override { return Answer("DeleteRecursive", entry); }
    bool ResolveRealPath(FileEntryData& entry, FileEntryData&) override { return Answer("ResolveRealPath", entry); }
    bool Lock(FileEntryData& entry, int) override { return Answer("Lock", entry); }
    bool Copy(FileEntryData& from, FileEntryData&) override { return Answer("Copy", from); }
    bool Move(FileEntryData& from, FileEntryData&) override { return Answer("Move", from); }
    FileHandlerValue ReservedValueQuery(FileEntryData&) override
    {
        Called("ReservedValueQuery");
        return value;
    }
    bool CanOpen(FileEntryData& entry, uint32_t) override { return Answer("CanOpen", entry); }
    bool Enumerate(FileEntryData&, FileEntryInfoList& out, bool, void*, uint32_t) override
    {
        // The records are added whatever answer says, so a handler that lists something and then
        // reports failure can be played too.
        for (const std::string& path : records)
        {
            FileEntryInfo record{};
            // With an empty folder the path still gets a separator in front: "a" is stored as
            // "/a".
            SetEnumeratedRecordPath(record, "", path.c_str());
            out.push_back(record);
        }
        return Logged("Enumerate", answer);
    }
    bool Touch(FileEntryData& entry) override { return Answer("Touch", entry); }
    // Follows exists and not answer, which is why a test that wants all operations to succeed has
    // to set both.
    bool Exists(FileEntryData&) override { return Logged("Exists", exists); }

private:
    // The false it returns is the result of the operations that have no script, such as ReadAt or
    // Seek.
    bool Called(const char* operation)
    {
        m_Log.push_back(m_Name + "." + operation);
        return false;
    }
    bool Logged(const char* operation, bool result)
    {
        Called(operation);
        return result;
    }
    bool Answer(const char* operation, FileEntryData& entry)
    {
        Called(operation);
        // The code is written only on failure and only if one was set, so a handler with
        // failureCode 0 leaves the entry's error as it found it.
        if (!answer && failureCode != 0)
            entry.m_Error = failureCode;
        return answer;
    }

    std::string m_Name;
    std::vector<std::string>& m_Log;
};

// A chain of two scripted handlers: "old" added first, "new" last.
class HandlerChainTest : public ::testing::Test
{
protected:
    // Members are built in the order they are declared, so m_Log exists before the handlers refer
    // to it. They are destroyed in reverse, so the chain goes before the handlers whose addresses
    // it was given.
    HandlerChainTest() : m_Old("old", m_Log), m_New("new", m_Log)
    {
        m_Chain.AddHandler(&m_Old);
        m_Chain.AddHandler(&m_New);
    }

    // An entry as a caller would have it before opening: bound to the chain, with no error code.
    FileEntryData ChainEntry()
    {
        FileEntryData entry;
        m_Chain.AttachEntry(entry);
        return entry;
    }

    typedef std::vector<std::string> Log;

    Log m_Log;
    ScriptedHandler m_Old;
    ScriptedHandler m_New;
    HandlerChain m_Chain;
};

// Runs 17 operations through three scripts, 51 cases in all, to show that they share one rule. The
// log proves that the chain stops at the first success and does not ask the older handler
// needlessly.
TEST_F(HandlerChainTest, OperationsAreTriedNewestFirstUntilOneSucceeds)
{
    struct Operation
    {
        const char* name;  // as logged
        // Wraps calls with different parameters in one signature. Operations that take only a path
        // ignore the entry.
        std::function<bool(HandlerChain&, FileEntryData&)> call;
    };
    const Operation operations[] = {
        {"IsLocked", [](HandlerChain& c, FileEntryData& e) { return c.IsLocked(e); }},
        {"ReservedFlagQuery", [](HandlerChain& c, FileEntryData& e) { return c.ReservedFlagQuery(e, 3); }},
        {"SetFlags", [](HandlerChain& c, FileEntryData& e) { return c.SetFlags(e, 1, 1); }},
        {"CreateAsFile", [](HandlerChain& c, FileEntryData& e) { return c.CreateAsFile(e); }},
        {"CreateAsDirectory", [](HandlerChain& c, FileEntryData& e) { return c.CreateAsDirectory(e); }},
        {"Delete", [](HandlerChain& c, FileEntryData& e) { return c.Delete(e, false); }},
        {"DeleteRecursively", [](HandlerChain& c, FileEntryData& e) { return c.DeleteRecursive(e); }},
        {"ResolveRealPath",
         [](HandlerChain& c, FileEntryData& e) {
             // The second entry is there to satisfy the signature: the scripted handlers do not
             // look at it.
             FileEntryData r;
             return c.ResolveRealPath(e, r);
         }},
        {"Lock", [](HandlerChain& c, FileEntryData& e) { return c.Lock(e, kFileLockShared); }},
        {"Copy",
         [](HandlerChain& c, FileEntryData& e) {
             FileEntryData to;
             return c.Copy(e, to);
         }},
        {"Move",
         [](HandlerChain& c, FileEntryData& e) {
             FileEntryData to;
             return c.Move(e, to);
         }},
        {"CanOpen", [](HandlerChain& c, FileEntryData& e) { return c.CanOpen(e, kFileOpenRead); }},
        {"Touch", [](HandlerChain& c, FileEntryData& e) { return c.Touch(e); }},
        {"Exists", [](HandlerChain& c, FileEntryData& e) { return c.Exists(e); }},
        {"CanHandlePath", [](HandlerChain& c, FileEntryData&) { return c.CanHandlePath("p"); }},
        {"IsAbsolutePath", [](HandlerChain& c, FileEntryData&) { return c.IsAbsolutePath("p"); }},
        {"Open", [](HandlerChain& c, FileEntryData& e) { return c.Open(e, kFileOpenRead, 0); }},
    };
    struct Script
    {
        const char* name;
        bool newAnswers;
        bool oldAnswers;
        bool result;
        int calls;  // handlers asked
    };
    // The fourth combination, both handlers succeeding, is the first row: the older one would say
    // yes too but must not be asked, hence one call.
    const Script scripts[] = {
        {"newest succeeds", true, true, true, 1},
        {"oldest succeeds", false, true, true, 2},
        {"none succeeds", false, false, false, 2},
    };
    for (const Operation& operation : operations)
    {
        for (const Script& script : scripts)
        {
            SCOPED_TRACE(std::string(operation.name) + ", " + script.name);
            m_Log.clear();
            // Both switches are set together, so that Exists can be driven by the same table as
            // the rest.
            m_New.answer = m_New.exists = script.newAnswers;
            m_Old.answer = m_Old.exists = script.oldAnswers;
            m_New.failureCode = kFileErrorNotSupported;
            // A fresh entry for each case, as an error code left by the previous one would spoil
            // the check at the end.
            FileEntryData entry = ChainEntry();
            EXPECT_EQ(operation.call(m_Chain, entry), script.result);

            Log expected = {std::string("new.") + operation.name};
            if (script.calls == 2)
                expected.push_back(std::string("old.") + operation.name);
            // For DeleteRecursive the expected name is "DeleteRecursively", so the chain must
            // reach its handlers through Delete with the recursive flag set.
            EXPECT_EQ(m_Log, expected);
            // The handler that refused first may leave its error code behind.
            const bool leavesCode = !script.newAnswers && std::string(operation.name) != "Exists" &&
                                    std::string(operation.name) != "CanHandlePath" &&
                                    std::string(operation.name) != "IsAbsolutePath";
            // A code can remain even after success: in "oldest succeeds" Copy returns true while
            // m_Error still holds the newer handler's refusal. The returned bool decides, not
            // m_Error.
            EXPECT_EQ(entry.m_Error, leavesCode ? uint32_t(kFileErrorNotSupported) : 0u);
        }
    }
}

TEST_F(HandlerChainTest, OpenBindsTheEntryToTheHandlerThatOpenedIt)
{
    m_Old.answer = true;
    FileEntryData entry = ChainEntry();
    ASSERT_TRUE(m_Chain.Open(entry, kFileOpenRead, 0));
    // The newer handler was asked first and had put itself into the entry, so this also shows that
    // its failed attempt leaves no trace in the binding.
    EXPECT_EQ(entry.m_Handler, &m_Old);
    EXPECT_EQ(entry.m_AccessorHandler, &m_Old);

    // A failed open leaves the entry with the chain, so a retry asks every
    // handler again.
    m_Old.answer = false;
    // Only the older handler sets a code here, and it must survive when the chain takes the entry
    // back.
    m_Old.failureCode = kFileErrorNotFound;
    FileEntryData missing = ChainEntry();
    EXPECT_FALSE(m_Chain.Open(missing, kFileOpenRead, 0));
    EXPECT_EQ(missing.m_Handler, &m_Chain);
    EXPECT_EQ(missing.m_AccessorHandler, &m_Chain);
    EXPECT_EQ(missing.m_Error, uint32_t(kFileErrorNotFound));
}

// For these queries the chain asks Exists first and puts the question to the first handler that
// says yes. Its answer is final, even if it is false or zero.
TEST_F(HandlerChainTest, QueriesAboutAFileGoToTheHandlerWhereItExists)
{
    m_New.size = 10;
    m_Old.size = 20;
    m_Old.answer = true;
    m_Old.time = DateTime(1234);
    FileEntryData entry = ChainEntry();

    m_Old.exists = true;
    EXPECT_EQ(m_Chain.Size(entry), 20u);
    EXPECT_TRUE(m_Chain.IsDirectory(entry));
    EXPECT_TRUE(m_Chain.HasFlag4(entry));
    EXPECT_TRUE(m_Chain.IsSymLink(entry));
    EXPECT_EQ(m_Chain.GetModificationTime(entry).GetSeconds(), 1234u);

    m_New.exists = true;  // now the newer handler has it: its answers count
    EXPECT_EQ(m_Chain.Size(entry), 10u);
    // The older handler would still answer true, but it is no longer consulted.
    EXPECT_FALSE(m_Chain.IsDirectory(entry));
    EXPECT_EQ(m_Chain.GetModificationTime(entry).GetSeconds(), 0u);

    m_New.exists = m_Old.exists = false;
    m_Log.clear();
    EXPECT_EQ(m_Chain.Size(entry), 0u);
    EXPECT_FALSE(m_Chain.IsDirectory(entry));
    // Each of the two queries asks both handlers for existence and then gives up. Neither Size nor
    // IsDirectory appears, so the zero and the false come from the chain.
    EXPECT_EQ(m_Log, (Log{"new.Exists", "old.Exists", "new.Exists", "old.Exists"}));
}

// These calls report no success flag, so the value itself shows whether a handler had an answer: a
// path that differs from the input, a name that is not null, a value that is not zero.
TEST_F(HandlerChainTest, PathAnswersComeFromTheFirstHandlerWithOne)
{
    EXPECT_EQ(std::string(m_Chain.ToAbsolutePath("rel").c_str()), "rel");  // nobody changes it
    m_Old.absolute = "/old/rel";
    EXPECT_EQ(std::string(m_Chain.ToAbsolutePath("rel").c_str()), "/old/rel");
    m_New.absolute = "/new/rel";
    EXPECT_EQ(std::string(m_Chain.ToAbsolutePath("rel").c_str()), "/new/rel");

    EXPECT_EQ(m_Chain.GetFileName("p"), nullptr);
    m_Old.fileName = "old-name";
    EXPECT_STREQ(m_Chain.GetFileName("p"), "old-name");

    core::string parent("untouched");
    m_New.parent = "/new";
    m_Old.parent = "/old";
    // Both handlers write to their output and then fail. The caller's string must stay as it was,
    // so the chain cannot hand its own out parameter on unguarded.
    EXPECT_FALSE(m_Chain.GetParentPath("p", parent));
    EXPECT_EQ(std::string(parent.c_str()), "untouched");
    m_Old.answer = true;
    EXPECT_TRUE(m_Chain.GetParentPath("p", parent));
    // The newer handler wrote "/new" before it failed, and that text must not leak into the
    // result.
    EXPECT_EQ(std::string(parent.c_str()), "/old");

    FileEntryData entry = ChainEntry();
    EXPECT_EQ(m_Chain.ReservedValueQuery(entry).low, 0u);
    m_Old.value.high = 7;
    // Only the high half is set, so the chain must look at both halves: testing low alone would
    // pass over this value.
    EXPECT_EQ(m_Chain.ReservedValueQuery(entry).high, 7u);
}

TEST_F(HandlerChainTest, EnumerationCollectsEveryHandlerNewestFirst)
{
    m_New.records = {"a", "shared"};
    m_Old.records = {"shared", "b"};
    FileEntryData entry = ChainEntry();
    FileEntryInfoList records(kMemTempAlloc);
    EXPECT_FALSE(m_Chain.Enumerate(entry, records, false, nullptr, kEnumerateAll));  // neither succeeded
    m_Old.answer = true;
    // The handlers append to the list even when they report failure, so it is emptied to keep the
    // first call out of the comparison.
    records.clear();
    // One success is enough for true. The newer handler still fails here, yet its records stay in
    // the list ahead of the older one's, and "/shared" appears twice.
    EXPECT_TRUE(m_Chain.Enumerate(entry, records, false, nullptr, kEnumerateAll));
    std::vector<std::string> paths;
    for (const FileEntryInfo& record : records)
        paths.push_back(record.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/a", "/shared", "/shared", "/b"}));
}

// After a successful open the entry is bound to a concrete handler, so these calls reach the chain
// only for an entry that is not open. The chain then answers by itself: reads, writes and seeks
// fail, and the position is 0.
TEST_F(HandlerChainTest, OpenFileOperationsNeverReachTheHandlers)
{
    FileEntryData entry = ChainEntry();
    EXPECT_EQ(entry.m_Handler, &m_Chain);
    EXPECT_STREQ(m_Chain.GetName(), "Chain");
    char buffer[4];
    uint64_t count = 0;
    EXPECT_FALSE(m_Chain.ReadAt(entry, 0, 4, buffer, count));
    EXPECT_FALSE(m_Chain.Read(entry, 4, buffer, count));
    EXPECT_FALSE(m_Chain.WriteAt(entry, 0, 4, buffer, count));
    EXPECT_FALSE(m_Chain.Write(entry, 4, buffer, count));
    EXPECT_FALSE(m_Chain.Seek(entry, 0, kFileSeekBegin));
    EXPECT_EQ(m_Chain.Position(entry), 0u);
    EXPECT_FALSE(m_Chain.SetLength(entry, 0));
    // Unlike the others, Close succeeds, as there is nothing to close.
    EXPECT_TRUE(m_Chain.Close(entry));
    // An empty log is the real check, since the scripted handlers would also have returned false
    // for most of these calls.
    EXPECT_TRUE(m_Log.empty());

    EXPECT_EQ(m_Chain.ReservedPointerQuery(entry), nullptr);
    EXPECT_EQ(entry.m_Error, uint32_t(kFileErrorNotSupported));
}
}  // namespace handler_chain_tests
