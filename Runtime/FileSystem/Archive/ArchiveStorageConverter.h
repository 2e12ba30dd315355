#pragma once
// ArchiveStorageConverter: turns an archive that arrives as a byte stream (a
// download, or a file fed in pieces) into a local archive file while the
// bytes arrive.
//
// When every block of the incoming archive can be read at random (no
// streamed compressed block) and already has the requested compression, its
// bytes are copied as they are; otherwise it is re-packed: its data stream is
// read through an ArchiveStorageReader and written by an ArchiveWriter in
// chunked blocks of the requested compression (streamed type 0 for none).
//
// Contract:
// - The owner feeds bytes with ProcessData, chooses the output with SetOutput
//   from the listener's ReaderReady (the header and block info are known
//   then), and completes with End. ProcessData answers -1 once the
//   conversion has failed; a failed converter refuses more data.
// - Without the background flag each ProcessData runs the conversion as far
//   as the bytes allow, on the caller's thread. With it the conversion runs
//   on the converter's own thread, which sleeps until more bytes arrive; the
//   listener is then called on that thread. The input is the only shared
//   structure (it locks itself), plus the failure flag and the progress.
// - Memory: consumed input is dropped as soon as it has been converted. With
//   the background flag the input is bounded once the output is chosen (the
//   owner's ProcessData waits for room). Whatever the mode, input that must
//   be held before it can be converted (an archive whose block info comes
//   last, a block not yet complete) is capped at kMaxHeldInputSize; beyond it
//   the conversion fails with a report.
// - Without the background flag, bytes become visible to the conversion in
//   pieces of the input's block size (RingBufferMemoryFileData::kBlockSize)
//   or at End; a block compressed as one stream is converted once all of it
//   has arrived.
// - End fails (it never reports success) when the input ended early, when the
//   conversion failed, or when a node of the directory is refused by the
//   writer. A failed conversion leaves its partial output for the owner to
//   remove.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/FileSystem/Archive/ArchiveWriter.h"

class ArchiveStorageConverter;
class ArchiveStorageReader;
class FileAccessor;
class RingBufferMemoryFileData;

class IArchiveStorageConverterListener
{
public:
    virtual ~IArchiveStorageConverterListener() {}
    // The reader knows the header and block info; the listener chooses the
    // output (SetOutput). False stops the conversion.
    virtual bool ReaderReady(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) = 0;
    // The reader's directory is known. False stops the conversion.
    virtual bool DirectoryReady(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) = 0;
};

class ArchiveStorageConverter
{
public:
    static constexpr uint64_t kMaxHeldInputSize = 256ull * 1024 * 1024;
    static constexpr size_t kCopyPieceSize = 65536;

    // Results of a conversion step (and of ProcessData without the background flag).
    enum StepResult : int
    {
        kStepDone = 0,        // converted as far as the input goes
        kStepNeedsInput = 1,  // more bytes are needed first
        kStepFailed = -1,
    };

    ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool background,
                            CompressorFactory createCompressor = &CreateCompressor);
    ~ArchiveStorageConverter();

    ArchiveStorageConverter(const ArchiveStorageConverter&) = delete;
    ArchiveStorageConverter& operator=(const ArchiveStorageConverter&) = delete;

    // A step result without the background flag; with it 0, or -1 once the
    // conversion has failed.
    int ProcessData(const void* bytes, size_t size);
    // Copy or re-pack into path (from ReaderReady). chunkSize: the re-packed
    // blocks' chunk size.
    bool SetOutput(const char* path, uint32_t compressionType, uint32_t chunkSize);
    // No more input: completes the output. crc (may be null) receives the
    // writer's CRC (0: copied, or re-packed with the block info at the end).
    bool End(uint32_t* crc);

    // Converted / total, 0 before the reader is ready.
    float GetProgress() const;
    // The output's size once the reader is ready (an upper bound when
    // re-packing), else 0.
    uint64_t GetOutputSize() const;
    bool IsReaderReady() const { return m_ReaderReady.load(std::memory_order_acquire); }
    // The reader once ready (null before); its nodes are complete once its
    // directory is loaded.
    ArchiveStorageReader* GetReader() const { return IsReaderReady() ? m_Reader : nullptr; }
    uint64_t GetArchiveSize() const;
    bool IsCopying() const { return m_CopyOutput != nullptr; }
    void SetThreadPriority(ThreadPriority priority) { m_Thread.SetPriority(priority); }
    // Lowers the cap on held input (tests: the real cap needs 256 MiB). Before the first ProcessData.
    void SetHeldInputLimit(uint64_t limit) { m_HeldInputLimit = limit; }

private:
    class InputFile;

    int Step();
    int PrepareReader();
    int CopyStep();
    int RepackStep();
    uint64_t ReadableRepackEnd(uint64_t position);
    uint64_t ConsumedInputAfter(uint64_t position);
    size_t FindBlock(uint64_t position) const;
    void DiscardInputBefore(uint64_t position);
    bool MustRepack(uint32_t compressionType) const;
    void StopThread();
    static void* ThreadEntry(void* self);

    IArchiveStorageConverterListener* m_Listener;
    CompressorFactory m_CreateCompressor;
    bool m_Background;

    RingBufferMemoryFileData* m_Input;
    InputFile* m_InputFile;
    uint64_t m_HeldInputLimit;
    uint64_t m_Received;                // owner's thread
    std::atomic<uint64_t> m_Discarded;  // input dropped so far
    bool m_InputEnded;                  // End has run (set after the thread is joined: the thread never reads it)
    uint64_t m_ReadableAtLastTry;       // input visible at the last reader attempt

    ArchiveStorageReader* m_Reader;
    std::atomic<bool> m_ReaderReady;
    bool m_DirectoryNotified;

    ArchiveWriter* m_Writer;
    FileAccessor* m_CopyOutput;
    std::atomic<uint64_t> m_Position;
    std::atomic<uint64_t> m_Total;
    uint32_t m_ChunkSize;
    dynamic_array<uint8_t> m_Buffer;

    Thread m_Thread;
    bool m_ThreadStarted;  // owner's thread
    Semaphore m_InputArrived;
    std::atomic<bool> m_Stopped;
};
