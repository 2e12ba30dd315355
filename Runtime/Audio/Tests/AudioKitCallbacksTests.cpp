// The kit's memory under the engine's labels, and its files read through the
// engine's file system: results, counts, null handles, names outside the data
// folder, and a sound the kit opens through them.

#include <cstring>

#include "Runtime/Audio/AudioKitCallbacks.h"
#include "Runtime/Audio/AudioMessages.h"
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/CoreServices/Utilities/Format.h"

using namespace audio_test;

namespace audio_callbacks_tests
{
// A label is chosen only when the low 16 bits name exactly one kind. Mixed values such as 3, 5 or
// 9 fall back to the general label, and 0x10004 loses its upper part and is treated as 4.
TEST(AudioKitMemory, EachKitMemoryTypeHasItsLabel)
{
    struct Case
    {
        MemoryType type;
        MemoryLabel label;
    };
    const Case cases[] = {
        {MEMORY_NORMAL, kMemAudioKit},
        {MEMORY_STREAM_FILE, kMemAudioKitStream},
        {MEMORY_STREAM_DECODE, kMemAudioKitStream},
        {3, kMemAudioKit},  // two bits: no single kind
        {MEMORY_SAMPLEDATA, kMemAudioKitSample},
        {5, kMemAudioKit},
        {6, kMemAudioKit},
        {7, kMemAudioKit},
        {MEMORY_DSP_BUFFER, kMemAudioKitExtraDSP},
        {9, kMemAudioKit},
        {0x10004, kMemAudioKitSample},  // only the low 16 bits count
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.type);
        EXPECT_EQ(GetAudioKitMemoryLabel(row.type), row.label);
    }
    // The label names are compared as text too, so a renamed or reordered label table is noticed.
    EXPECT_STREQ(GetMemoryLabelName(kMemAudioKit), "AudioKit");
    EXPECT_STREQ(GetMemoryLabelName(kMemAudioKitStream), "AudioKitStream");
    EXPECT_STREQ(GetMemoryLabelName(kMemAudioKitSample), "AudioKitSample");
    EXPECT_STREQ(GetMemoryLabelName(kMemAudioKitExtraDSP), "AudioKitExtraDSP");
}

TEST(AudioKitMemory, BlocksAreAlignedAndKeepTheirBytesWhenTheyGrow)
{
    // One type for each of the four labels, so each label's allocation path is run.
    for (MemoryType type : {MEMORY_NORMAL, MEMORY_STREAM_DECODE, MEMORY_SAMPLEDATA, MEMORY_DSP_BUFFER})
    {
        SCOPED_TRACE(type);
        unsigned char* block = static_cast<unsigned char*>(AudioKitAlloc(100, type));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
        for (int i = 0; i < 100; ++i)
            block[i] = static_cast<unsigned char>(i);
        // Growing from 100 to 5000 bytes may move the block, so the old pointer is overwritten at
        // once, and the alignment and the first 100 bytes are checked again on the new one.
        block = static_cast<unsigned char*>(AudioKitRealloc(block, 5000, type));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(block[i], i);
        // Freed with the same type it was allocated and grown with, so the three calls resolve to
        // one label.
        AudioKitFree(block, type);
    }
}

class AudioKitFiles : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        m_Bytes.resize(6000);
        // The product i * 13 alone repeats every 256 bytes. Adding i / 256 shifts each stretch by
        // one, so byte 0 is 0 and byte 256 is 1, and a read from an offset wrong by a multiple of
        // 256 does not pass unnoticed.
        for (std::size_t i = 0; i < m_Bytes.size(); ++i)
            m_Bytes[i] = static_cast<std::uint8_t>(i * 13 + i / 256);
        WriteDataFile("bytes.bin", m_Bytes);
    }

    std::vector<std::uint8_t> m_Bytes;
};

TEST_F(AudioKitFiles, OpenReadSeekAndCloseAFileOfTheDataFolder)
{
    // The same file by its name relative to the data folder and by its full path; both have to
    // open.
    for (const std::string& name : {std::string("bytes.bin"), DataPath("bytes.bin")})
    {
        SCOPED_TRACE(name);
        unsigned int size = 0;
        void* handle = nullptr;
        ASSERT_EQ(AudioKitFileOpen(name.c_str(), &size, &handle), OK);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(size, 6000u);

        std::vector<std::uint8_t> buffer(4096, 0xEE);
        unsigned int read = 0;
        ASSERT_EQ(AudioKitFileRead(handle, buffer.data(), 100, &read), OK);
        EXPECT_EQ(read, 100u);
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 100, m_Bytes.begin()));

        // 4096 bytes asked 1000 before the end: 22, with the 1000 there are.
        ASSERT_EQ(AudioKitFileSeek(handle, 5000), OK);
        EXPECT_EQ(AudioKitFileRead(handle, buffer.data(), 4096, &read), ERR_FILE_EOF);
        EXPECT_EQ(read, 1000u);
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 1000, m_Bytes.begin() + 5000));
        EXPECT_EQ(AudioKitFileClose(handle), OK);
    }
}

TEST_F(AudioKitFiles, MissingAndForeignNamesAreNotFoundAndLeaveNoHandle)
{
    ReportCapture capture;
    // Marker values that are only compared: a failed open must leave both outputs as the caller
    // had them.
    void* handle = reinterpret_cast<void*>(0x1);
    unsigned int size = 77;
    EXPECT_EQ(AudioKitFileOpen("missing.wav", &size, &handle), ERR_FILE_NOTFOUND);
    EXPECT_EQ(handle, reinterpret_cast<void*>(0x1));
    EXPECT_EQ(size, 77u);
    // A missing file inside the data folder is silent. Only names that lead out of the folder are
    // reported.
    EXPECT_TRUE(capture.Messages().empty());

    // Names from stored data stay inside the data folder.
    WriteDataFile("../outside.bin", m_Bytes);
    // The file written above really exists, so its refusal comes from the name. The three names
    // leave the folder directly, as an absolute path, and by going down one level and up two.
    for (const char* name : {"../outside.bin", "/etc/hostname", "a/../../outside.bin"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(AudioKitFileOpen(name, &size, &handle), ERR_FILE_NOTFOUND);
        EXPECT_EQ(handle, reinterpret_cast<void*>(0x1));
        const std::string message = Format(AudioMessages::kFileOutsideData, name).c_str();
        // Messages pile up over the loop, but each contains its own name, so one match per name is
        // expected.
        EXPECT_EQ(capture.Count(message), 1);
    }
}

TEST_F(AudioKitFiles, NullHandlesAreRefused)
{
    char buffer[8];
    unsigned int read = 5;
    // Closing a null handle gives a different error from reading or seeking with one, and the
    // refused read leaves the byte count at 5.
    EXPECT_EQ(AudioKitFileClose(nullptr), ERR_FILE_BAD);
    EXPECT_EQ(AudioKitFileRead(nullptr, buffer, 8, &read), ERR_INTERNAL);
    EXPECT_EQ(read, 5u);
    EXPECT_EQ(AudioKitFileSeek(nullptr, 0), ERR_INTERNAL);
}

// The callbacks are the kit's way to files: a sound of the data folder opens
// by its relative name, one outside it does not.
TEST_F(AudioKitFiles, TheKitOpensSoundsThroughThem)
{
    // 4 frames of 16-bit mono at 8000 Hz.
    const std::vector<std::uint8_t> wav = {
        'R',  'I',  'F', 'F', 44,   0,    0, 0, 'W', 'A', 'V', 'E',  // RIFF, 36 + 8 data bytes
        'f',  'm',  't', ' ', 16,   0,    0, 0, 1,   0,   1,   0,    // PCM, mono
        0x40, 0x1F, 0,   0,   0x80, 0x3E, 0, 0, 2,   0,   16,  0,    // 8000 Hz, 16000 bytes/s, 2-byte frames, 16 bits
        'd',  'a',  't', 'a', 8,    0,    0, 0, 0,   0,   0,   0x40, 0, 0x80, 0, 0xC0,  // 0, 0.5, -1, -0.5
    };
    WriteDataFile("tone.wav", wav);
    AudioManager* manager = StartManager();
    System* system = manager->GetAudioKitSystem();
    ASSERT_NE(system, nullptr);
    Sound* sound = nullptr;
    ASSERT_EQ(system->createSound("tone.wav", CREATESAMPLE, nullptr, &sound), OK);
    unsigned int frames = 0;
    // The length in PCM units counts frames: 8 data bytes at 2 bytes per frame are 4.
    ASSERT_EQ(sound->getLength(&frames, TIMEUNIT_PCM), OK);
    EXPECT_EQ(frames, 4u);
    EXPECT_EQ(sound->release(), OK);

    ReportCapture capture;
    EXPECT_EQ(system->createSound("../tone.wav", CREATESAMPLE, nullptr, &sound), ERR_FILE_NOTFOUND);
    // The message shows that the name was refused: a file that was merely missing would give the
    // same result code without a report.
    EXPECT_EQ(capture.Count("'../tone.wav' is not read"), 1);
}
}  // namespace audio_callbacks_tests
