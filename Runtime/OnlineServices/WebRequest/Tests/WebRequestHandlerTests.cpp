// The handlers of one web request: the download buffer's progress, lengths
// and bounds, the raw upload body's reads, and the status judgements.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/OnlineServices/WebRequest/DownloadHandler.h"
#include "Runtime/OnlineServices/WebRequest/StatusHelper.h"
#include "Runtime/OnlineServices/WebRequest/UploadHandler.h"

namespace web_request_handler_tests
{
// The caller owns the one reference the new buffer starts with, so each test ends its use with
// Release, not delete.
DownloadHandlerBuffer* NewBuffer()
{
    return OMBRA_NEW(DownloadHandlerBuffer, kMemWebRequest)();
}

TEST(DownloadHandlerBuffer, ProgressFollowsTheAnnouncedLengthOrTheGrowth)
{
    struct Case
    {
        const char* name;
        uint64_t announced;  // 0: none
        std::vector<size_t> blocks;
        bool complete;
        float progress;
    };
    // Completion outranks the ratio: 500 of 1000 bytes would give 0.5, yet a completed buffer
    // reports 1. Past the announced length the result stops at 1, where 1200 of 1000 would
    // otherwise give 1.2. In the row without a length, 150 bytes over a capacity of 200 give 0.75.
    const Case cases[] = {
        {"nothing announced, nothing received", 0, {}, false, 0.0f},
        {"complete, whatever arrived", 0, {}, true, 1.0f},
        {"complete with a length half delivered", 1000, {500}, true, 1.0f},
        {"250 of an announced 1000", 1000, {100, 150}, false, 0.25f},
        {"more than announced", 1000, {800, 400}, false, 1.0f},
        {"announced, nothing yet", 1000, {}, false, 0.0f},
        // Without a length the capacity is the target: 100 reserves 100,
        // 50 more doubles it to 200.
        {"no length: the grown capacity", 0, {100, 50}, false, 0.75f},
        {"a length far beyond the reservation cap", uint64_t(1) << 40, {1024}, false, float(1024.0 / 1099511627776.0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DownloadHandlerBuffer* buffer = NewBuffer();
        // A zero row skips the call instead of announcing 0, so it takes the path on which no
        // length ever arrives.
        if (c.announced != 0)
            buffer->ReceiveContentLength(c.announced);
        uint64_t total = 0;
        for (size_t block : c.blocks)
        {
            const std::vector<uint8_t> bytes(block, 7);
            EXPECT_EQ(buffer->ReceiveData(bytes.data(), bytes.size()), block);
            total += block;
        }
        if (c.complete)
            buffer->CompleteContent();
        EXPECT_FLOAT_EQ(buffer->GetProgress(), c.progress);
        EXPECT_EQ(buffer->GetDataSize(), total);
        EXPECT_EQ(buffer->GetReceivedCount(), total);
        EXPECT_EQ(buffer->IsDone(), c.complete);
        if (c.announced != 0)
        {
            EXPECT_EQ(buffer->GetContentLength(), c.announced);
        }
        buffer->Release();
    }
}

TEST(DownloadHandlerBuffer, KeepsTheBytesInOrderAcrossGrowth)
{
    DownloadHandlerBuffer* buffer = NewBuffer();
    std::string expected;
    for (int i = 0; i < 40; ++i)
    {
        // The product is taken before the remainder, so sizes jump about between 1 and 251: i = 6
        // gives 223, i = 7 gives 1 + 259 % 251 = 9. Neighbouring blocks carry different letters,
        // which makes swapped or lost bytes show.
        const std::string block(size_t(1 + i * 37 % 251), char('a' + i % 26));
        buffer->ReceiveData(block.data(), block.size());
        expected += block;
    }
    buffer->CompleteContent();
    // This has to stop the test on a mismatch, because the comparison below reads expected.size()
    // bytes and would run past the end of a shorter buffer.
    ASSERT_EQ(buffer->GetDataSize(), expected.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->GetData()), expected.size()), expected);
    buffer->Release();
}

// A server cannot make the buffer hold more than the maximum: the block that
// would pass it is refused whole, and so is everything after it.
TEST(DownloadHandlerBuffer, BlocksPastTheMaximumBodySizeAreRefused)
{
    DownloadHandlerBuffer* buffer = NewBuffer();
    buffer->SetMaximumBodySize(100);
    const std::vector<uint8_t> bytes(60, 1);
    EXPECT_EQ(buffer->ReceiveData(bytes.data(), 60), 60u);
    EXPECT_FALSE(buffer->HasExceededMaximumSize());
    // 60 + 41 = 101 passes the maximum of 100, and the result is 0, not the 40 bytes that would
    // still have fitted.
    EXPECT_EQ(buffer->ReceiveData(bytes.data(), 41), 0u);
    EXPECT_TRUE(buffer->HasExceededMaximumSize());
    // 60 + 1 would fit, so a result of 0 shows that the refusal lasts.
    EXPECT_EQ(buffer->ReceiveData(bytes.data(), 1), 0u) << "nothing more is buffered";
    EXPECT_EQ(buffer->GetDataSize(), 60u);
    // Refused bytes still count as received: 60 + 41 + 1 = 102, while only 60 are held.
    EXPECT_EQ(buffer->GetReceivedCount(), 102u);
    buffer->Release();

    DownloadHandlerBuffer* exact = NewBuffer();
    exact->SetMaximumBodySize(100);
    const std::vector<uint8_t> hundred(100, 2);
    EXPECT_EQ(exact->ReceiveData(hundred.data(), 100), 100u) << "the maximum itself is allowed";
    EXPECT_FALSE(exact->HasExceededMaximumSize());
    exact->Release();
}

TEST(UploadHandlerRaw, ReadsCopyFromThePositionUntilTheEnd)
{
    const char body[] = "0123456789";  // 10 bytes
    struct Read
    {
        uint64_t size, count, result;
        const char* copied;
    };
    struct Case
    {
        const char* name;
        const void* bytes;
        uint64_t length;
        uint64_t start;
        std::vector<Read> reads;
    };
    const uint64_t kFailed = UploadHandler::kReadFailed;
    // In the first row 4 × 3 asks for 12 bytes, but only 10 - 8 = 2 are left. In the second the
    // position moves through 0, 4, 7 and 10, where the last read gives 0. In the third 2^62 × 8 =
    // 2^65 would wrap to 0 in 64 bits, so a plain product would copy nothing instead of the 7
    // bytes left.
    const Case cases[] = {
        {"size 4 count 3 at 8 copies 2, then 0", body, 10, 8, {{4, 3, 2, "89"}, {4, 3, 0, ""}}},
        {"whole body in steps", body, 10, 0, {{1, 4, 4, "0123"}, {3, 1, 3, "456"}, {8, 8, 3, "789"}, {1, 1, 0, ""}}},
        {"a product past 64 bits means the rest", body, 10, 3, {{uint64_t(1) << 62, 8, 7, "3456789"}}},
        {"a zero count copies nothing", body, 10, 0, {{4, 0, 0, ""}}},
        {"no body", nullptr, 10, 0, {{4, 1, kFailed, ""}}},
        {"an empty body", body, 0, 0, {{4, 1, kFailed, ""}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UploadHandlerRaw* upload = OMBRA_NEW(UploadHandlerRaw, kMemWebRequest)(c.bytes, c.length);
        std::vector<char> skip(size_t(c.start));
        if (c.start > 0)
        {
            // The listed results hold only from this position, so a short skip ends the test.
            ASSERT_EQ(upload->Read(skip.data(), c.start, 1), c.start);
        }
        for (const Read& read : c.reads)
        {
            // The zero filling puts a NUL behind whatever is copied, as the string comparison
            // needs; the longest read copies 7 bytes, so 16 leave room.
            char out[16] = {};
            EXPECT_EQ(upload->Read(out, read.size, read.count), read.result);
            EXPECT_STREQ(out, read.copied);
        }
        upload->Release();
    }
}

TEST(UploadHandlerRaw, KeepsAPrivateCopyAndReportsPositionRemainingAndProgress)
{
    char body[] = "abcdefgh";
    UploadHandlerRaw* upload = OMBRA_NEW(UploadHandlerRaw, kMemWebRequest)(body, 8);
    // Changing the caller's array after construction tells a copy from a kept pointer: the
    // handler's body must still begin with 'a'.
    body[0] = 'X';
    EXPECT_EQ(std::memcmp(upload->GetData(), "abcdefgh", 8), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(upload->GetData()) % 16, 0u);
    char out[8];
    // 2 × 3 = 6 of 8 bytes are read, which leaves 2 and a progress of 6 / 8 = 0.75.
    upload->Read(out, 2, 3);
    EXPECT_EQ(upload->GetPosition(), 6u);
    EXPECT_EQ(upload->GetRemaining(), 2u);
    EXPECT_FLOAT_EQ(upload->GetProgress(), 0.75f);
    upload->ResetPosition();
    EXPECT_EQ(upload->GetRemaining(), 8u);
    EXPECT_FLOAT_EQ(upload->GetProgress(), 0.0f);
    upload->ReportBytesSent(8);  // the base keeps nothing of it
    EXPECT_EQ(upload->GetPosition(), 0u);
    upload->Release();

    UploadHandlerRaw* empty = OMBRA_NEW(UploadHandlerRaw, kMemWebRequest)(nullptr, 0);
    EXPECT_EQ(empty->GetData(), nullptr);
    EXPECT_EQ(empty->GetRemaining(), 0u);
    EXPECT_FLOAT_EQ(empty->GetProgress(), 1.0f);
    empty->Release();
}

TEST(StatusHelper, JudgesErrorsRedirectsAndBodies)
{
    struct Case
    {
        int64_t code;
        bool error, redirect, body;
    };
    // Errors begin at 400; 399 and the negative code are none. Only 300 to 303, 305, 307 and 308
    // redirect, so 304, 306 and 309 do not. The 1xx rows and the redirects have no body, while the
    // others do, 0 and -1001 included. The low 32 bits of 2^40 are zero, so a code cut to 32 bits
    // would turn into 0 and stop being an error.
    const Case cases[] = {
        {0, false, false, true},   {100, false, false, false},  {101, false, false, false},
        {200, false, false, true}, {299, false, false, true},   {300, false, true, false},
        {301, false, true, false}, {302, false, true, false},   {303, false, true, false},
        {304, false, false, true}, {305, false, true, false},   {306, false, false, true},
        {307, false, true, false}, {308, false, true, false},   {309, false, false, true},
        {399, false, false, true}, {400, true, false, true},    {404, true, false, true},
        {500, true, false, true},  {-1001, false, false, true}, {int64_t(1) << 40, true, false, true},
    };
    for (const Case& c : cases)
    {
        StatusHelper status;
        EXPECT_EQ(status.SetStatusCode(c.code), 0);
        EXPECT_EQ(status.GetStatusCode(), c.code);
        EXPECT_EQ(status.IsError(), c.error) << c.code;
        EXPECT_EQ(status.IsRedirect(), c.redirect) << c.code;
        EXPECT_EQ(status.HasBody(), c.body) << c.code;
    }
}
}  // namespace web_request_handler_tests
