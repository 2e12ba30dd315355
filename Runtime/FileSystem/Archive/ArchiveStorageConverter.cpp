#include "Runtime/FileSystem/Archive/ArchiveStorageConverter.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/IFile.h"
#include "Runtime/FileSystem/MemoryFiles/MemoryFile.h"
#include "Runtime/FileSystem/MemoryFiles/MemoryFileData.h"

// Sections: the input file; life cycle and feeding; preparing the reader;
// choosing the output; converting; ending.

// ---------------------------------------------------------------------------
// The input file

// The reader's view of the input: reads go straight to the ring buffer, so
// that with blocking reads (the background thread) a read of bytes that have
// not arrived yet waits for them instead of coming back empty.
class ArchiveStorageConverter::InputFile final : public IFile
{
public:
    explicit InputFile(RingBufferMemoryFileData& ring) : m_Ring(ring), m_Position(0) {}

    bool IsValid() override { return true; }
    bool Close() override { return true; }
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override
    {
        bytesRead = m_Ring.Read(position, size, buffer);
        m_Position = position + bytesRead;
        return true;
    }
    bool Read(uint64_t size, void* buffer, uint64_t& bytesRead) override
    {
        return ReadAt(m_Position, size, buffer, bytesRead);
    }
    bool WriteAt(uint64_t, uint64_t, const void*, uint64_t& bytesWritten) override
    {
        bytesWritten = 0;
        return false;
    }
    bool Write(uint64_t, const void*, uint64_t& bytesWritten) override
    {
        bytesWritten = 0;
        return false;
    }
    bool Seek(int64_t offset, int origin) override
    {
        const __int128 size = m_Ring.Size();
        __int128 target = offset;
        if (origin == kFileSeekEnd)
            target = size - offset;
        else if (origin == kFileSeekCurrent)
            target = __int128(m_Position) + offset;
        if (target < 0 || target > size)
            return false;
        m_Position = uint64_t(target);
        return true;
    }
    uint64_t Position() override { return m_Position; }
    bool SetLength(uint64_t) override { return false; }
    uint64_t Size() override { return m_Ring.Size(); }

private:
    RingBufferMemoryFileData& m_Ring;
    uint64_t m_Position;  // after the last read: how far the reader has taken input
};

// ---------------------------------------------------------------------------
// Life cycle and feeding

ArchiveStorageConverter::ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool background,
                                                 CompressorFactory createCompressor)
    : m_Listener(listener), m_CreateCompressor(createCompressor != nullptr ? createCompressor : &CreateCompressor),
      m_Background(background), m_Input(OMBRA_NEW(RingBufferMemoryFileData, kMemFile)(kMemFile)), m_InputFile(nullptr),
      m_HeldInputLimit(kMaxHeldInputSize), m_Received(0), m_Discarded(0), m_InputEnded(false), m_ReadableAtLastTry(0),
      m_Reader(nullptr), m_ReaderReady(false), m_DirectoryNotified(false), m_Writer(nullptr), m_CopyOutput(nullptr),
      m_Position(0), m_Total(0), m_ChunkSize(0), m_Buffer(kMemFile), m_ThreadStarted(false), m_Stopped(false)
{
    m_InputFile = OMBRA_NEW(InputFile, kMemFile)(*m_Input);
    // Without a thread of its own the converter runs on the feeding thread,
    // which must never wait for itself.
    if (!m_Background)
        m_Input->SetBlocking(false);
    m_Thread.SetName("ArchiveConvert");
}

ArchiveStorageConverter::~ArchiveStorageConverter()
{
    m_Input->SetBlocking(false);
    StopThread();
    OMBRA_DELETE(m_Writer, kMemFile);
    OMBRA_DELETE(m_CopyOutput, kMemFile);
    if (m_Reader != nullptr)
    {
        m_Reader->ReleaseFile();
        m_Reader->Release();
    }
    OMBRA_DELETE(m_InputFile, kMemFile);
    m_Input->Release();
}

void ArchiveStorageConverter::StopThread()
{
    // Joined also when it has ended by itself (after a failure).
    if (!m_ThreadStarted)
        return;
    m_Thread.SignalQuit();
    m_InputArrived.Signal();
    m_Thread.WaitForExit();
}

void* ArchiveStorageConverter::ThreadEntry(void* self)
{
    ArchiveStorageConverter& converter = *static_cast<ArchiveStorageConverter*>(self);
    while (!converter.m_Thread.IsQuitSignaled())
    {
        if (converter.Step() < 0)
        {
            // Nothing more will be converted: free what was received and let a
            // feeder that waits for room go.
            converter.m_Stopped.store(true, std::memory_order_release);
            converter.m_Input->SetBlocking(false);
            converter.DiscardInputBefore(UINT64_MAX);
            break;
        }
        // Converted as far as the input goes: sleep until more arrives (or
        // End asks the thread to quit).
        if (!converter.m_Thread.IsQuitSignaled())
            converter.m_InputArrived.WaitForSignal();
    }
    return nullptr;
}

int ArchiveStorageConverter::ProcessData(const void* bytes, size_t size)
{
    if (m_Stopped.load(std::memory_order_acquire) || m_InputEnded)
        return kStepFailed;
    const uint64_t held = m_Received - std::min(m_Received, m_Discarded.load(std::memory_order_relaxed));
    if (held + size > m_HeldInputLimit)
    {
        ErrorString(Format("Archive conversion refused: it would hold more than %llu bytes of input in memory",
                           (unsigned long long)m_HeldInputLimit));
        m_Stopped.store(true, std::memory_order_release);
        return kStepFailed;
    }
    const uint64_t taken = size != 0 ? m_Input->Write(m_Received, size, bytes) : 0;
    m_Received += taken;
    if (taken < size)
    {
        m_Stopped.store(true, std::memory_order_release);
        return kStepFailed;
    }

    if (!m_Background)
    {
        const int result = Step();
        if (result < 0)
            m_Stopped.store(true, std::memory_order_release);
        return result;
    }
    if (!m_ThreadStarted)
    {
        m_ThreadStarted = true;
        m_Thread.Run(&ThreadEntry, this);
    }
    m_InputArrived.Signal();
    return m_Stopped.load(std::memory_order_acquire) ? kStepFailed : kStepDone;
}

void ArchiveStorageConverter::DiscardInputBefore(uint64_t position)
{
    m_Input->DiscardBefore(position);
    uint64_t discarded = m_Discarded.load(std::memory_order_relaxed);
    while (position > discarded && !m_Discarded.compare_exchange_weak(discarded, position))
    {
    }
}

// ---------------------------------------------------------------------------
// Preparing the reader

namespace
{
bool IsPrefixOfSignature(const char* bytes, size_t size)
{
    static const char* const kSignatures[] = {OMBRA_ARCHIVE_SIGNATURE_FS, OMBRA_ARCHIVE_SIGNATURE_WEB,
                                              OMBRA_ARCHIVE_SIGNATURE_RAW, OMBRA_ARCHIVE_SIGNATURE_ARCHIVE};
    for (const char* signature : kSignatures)
        if (size <= std::strlen(signature) && std::memcmp(bytes, signature, size) == 0)
            return true;
    return false;
}
}  // namespace

int ArchiveStorageConverter::PrepareReader()
{
    const uint64_t readable = m_Input->Size();
    if (readable <= 12 && !m_InputEnded)
        return kStepNeedsInput;

    // The signature decides at once whether this can be an archive at all;
    // the older table layout is not converted.
    char signature[16] = {};
    const uint64_t got = m_Input->Read(0, std::min<uint64_t>(readable, sizeof(signature) - 1), signature);
    const size_t length = strnlen(signature, size_t(got));
    if (length == got)
    {
        if (IsPrefixOfSignature(signature, length) && !m_InputEnded)
            return kStepNeedsInput;
        return kStepFailed;
    }
    if (!IsArchiveSignature(signature) || std::strcmp(signature, OMBRA_ARCHIVE_SIGNATURE_ARCHIVE) == 0)
        return kStepFailed;

    // The reader is tried again whenever more input has become visible; an
    // archive that has not fully arrived reads as truncated (1).
    if (readable == m_ReadableAtLastTry && !m_InputEnded)
        return kStepNeedsInput;
    m_ReadableAtLastTry = readable;

    ArchiveStorageReader* reader = OMBRA_NEW(ArchiveStorageReader, kMemFile)();
    FileEntryData entry;
    MakeFileEntryForFile(entry, kMemFile, m_InputFile);
    const int result = reader->Initialize(entry, 0);
    if (result != kArchiveParseOk)
    {
        reader->Release();
        return result == kArchiveParseReadFailure ? kStepNeedsInput : kStepFailed;
    }
    m_Reader = reader;
    m_Position.store(0, std::memory_order_relaxed);
    m_Total.store(reader->GetDataSize(), std::memory_order_relaxed);
    m_ReaderReady.store(true, std::memory_order_release);
    return kStepDone;
}

// ---------------------------------------------------------------------------
// Choosing the output

bool ArchiveStorageConverter::MustRepack(uint32_t compressionType) const
{
    // Without a stored archive size there is nothing to copy by.
    if (m_Reader->GetHeader().archiveSize == 0)
        return true;
    for (const ArchiveBlock& block : m_Reader->GetBlockInfo().blocks)
    {
        const uint32_t type = block.GetCompressionType();
        if (block.IsStreamed() && type != kCompressionNone)
            return true;
        const bool sameType = compressionType == kCompressionLz4
                                  ? (type == kCompressionLz4 || type == kCompressionLz4HC)
                                  : type == compressionType;
        if (!sameType)
            return true;
    }
    return false;
}

bool ArchiveStorageConverter::SetOutput(const char* path, uint32_t compressionType, uint32_t chunkSize)
{
    if (m_Writer != nullptr || m_CopyOutput != nullptr || !IsReaderReady())
        return false;

    if (MustRepack(compressionType))
    {
        const bool streamed = compressionType == kCompressionNone;
        ArchiveWriter* writer = OMBRA_NEW(ArchiveWriter, kMemFile)(m_CreateCompressor);
        if (!writer->Create(path, false) ||
            !writer->BeginBlock(streamed, compressionType, 1, streamed ? 0xFFFFFFFFu : chunkSize))
        {
            OMBRA_DELETE(writer, kMemFile);
            return false;
        }
        m_Writer = writer;
        m_ChunkSize = chunkSize != 0 ? chunkSize : uint32_t(kCopyPieceSize);
    }
    else
    {
        FileAccessor* output = OMBRA_NEW(FileAccessor, kMemFile)();
        if (!output->Open(path, kFileOpenWrite))
        {
            ErrorString(Format("Unable to open archive file for writing: '%s'", path));
            OMBRA_DELETE(output, kMemFile);
            return false;
        }
        m_CopyOutput = output;
        m_ChunkSize = chunkSize;
        m_Total.store(m_Reader->GetHeader().archiveSize, std::memory_order_relaxed);
    }

    if (m_Background)
    {
        // From now on the feeder waits for room: the input holds a few chunks
        // (or three read-ahead sizes) at most.
        const uint64_t ringBlock = RingBufferMemoryFileData::kBlockSize;
        const uint64_t span = std::max<uint64_t>(m_ChunkSize, 3ull * m_Reader->GetReadAheadSize());
        m_Input->SetUnbounded(false);
        m_Input->RaiseBlockLimit(ringBlock != 0 ? span * 2 / ringBlock + 2 : 2);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Converting

int ArchiveStorageConverter::Step()
{
    if (!IsReaderReady())
    {
        const int prepared = PrepareReader();
        if (prepared != kStepDone)
            return prepared;
        if (m_Listener != nullptr && !m_Listener->ReaderReady(*this, *m_Reader))
            return kStepFailed;
    }

    // The directory can become known while data is converted ("OmbraWeb"
    // archives hold it at the start of their data), so it is looked at on
    // both sides of the conversion.
    auto notifyDirectory = [this] {
        if (m_DirectoryNotified || !m_Reader->IsDirectoryLoaded())
            return true;
        m_DirectoryNotified = true;
        return m_Listener == nullptr || m_Listener->DirectoryReady(*this, *m_Reader);
    };
    if (!notifyDirectory())
        return kStepFailed;

    int result = kStepFailed;
    if (m_CopyOutput != nullptr)
        result = CopyStep();
    else if (m_Writer != nullptr)
        result = RepackStep();
    if (result >= 0 && !notifyDirectory())
        return kStepFailed;
    return result;
}

int ArchiveStorageConverter::CopyStep()
{
    if (m_Buffer.size() < kCopyPieceSize)
        m_Buffer.resize_uninitialized(kCopyPieceSize, true);
    for (;;)
    {
        const uint64_t position = m_Position.load(std::memory_order_relaxed);
        const uint64_t total = m_Total.load(std::memory_order_relaxed);
        if (position >= total)
            return kStepDone;
        uint64_t got = 0;
        m_InputFile->ReadAt(position, std::min<uint64_t>(kCopyPieceSize, total - position), m_Buffer.data(), got);
        if (got == 0)
            return kStepNeedsInput;
        uint64_t written = 0;
        if (!m_CopyOutput->Write(got, m_Buffer.data(), written) || written != got)
        {
            ErrorString("Failed to write to the archive file while converting it");
            return kStepFailed;
        }
        m_Position.store(position + got, std::memory_order_relaxed);
        DiscardInputBefore(position + got);
    }
}

size_t ArchiveStorageConverter::FindBlock(uint64_t position) const
{
    // The block whose data holds position: the last block starting at or
    // before it that is not empty. The block count when position is at the end.
    const size_t count = m_Reader->GetBlockInfo().blocks.size();
    size_t low = 0, high = count + 1;  // first start above position lies in [low, high)
    while (low < high)
    {
        const size_t middle = (low + high) / 2;
        if (m_Reader->GetBlockUncompressedStart(middle) <= position)
            low = middle + 1;
        else
            high = middle;
    }
    return low == 0 ? 0 : low - 1;
}

namespace
{
// Stored bytes of an "OmbraWeb" payload sit 8 bytes further on than its block
// record says (the reader skips the stream's size field).
uint64_t StoredSkip(const ArchiveStorageReader& reader)
{
    const ArchiveStorageHeader& header = reader.GetHeader();
    return header.signature == OMBRA_ARCHIVE_SIGNATURE_WEB && !(header.flags & kArchiveNineByteSignature) ? 8 : 0;
}
}  // namespace

uint64_t ArchiveStorageConverter::ReadableRepackEnd(uint64_t position)
{
    // How far the data stream can be read from the input that has arrived:
    // complete blocks; plain blocks byte for byte; a stream-compressed block
    // at once with the background thread (its reads wait for the input).
    const uint64_t readable = m_Input->Size();
    const uint64_t dataStart = m_Reader->GetDataStart();
    const uint64_t skip = StoredSkip(*m_Reader);
    const dynamic_array<ArchiveBlock>& blocks = m_Reader->GetBlockInfo().blocks;
    uint64_t end = position;
    for (size_t k = FindBlock(position); k < blocks.size(); ++k)
    {
        const uint64_t storedStart = dataStart + m_Reader->GetBlockStoredStart(k);
        const uint64_t storedEnd = dataStart + m_Reader->GetBlockStoredStart(k + 1) + skip;
        const uint64_t blockStart = m_Reader->GetBlockUncompressedStart(k);
        const uint64_t blockEnd = m_Reader->GetBlockUncompressedStart(k + 1);
        if (storedEnd <= readable)
        {
            end = blockEnd;
            continue;
        }
        if (blocks[k].GetCompressionType() == kCompressionNone && readable > storedStart)
            end = std::min(blockEnd, blockStart + (readable - storedStart));
        else if (blocks[k].IsStreamed() && m_Background)
            end = blockEnd;
        break;
    }
    return std::max(end, position);
}

uint64_t ArchiveStorageConverter::ConsumedInputAfter(uint64_t position)
{
    // Input below the returned offset will never be read again: everything
    // before the block that holds position, the plain bytes read of it, or
    // for a stream what the reader has taken of it.
    const dynamic_array<ArchiveBlock>& blocks = m_Reader->GetBlockInfo().blocks;
    const size_t block = FindBlock(position);
    const uint64_t dataStart = m_Reader->GetDataStart();
    if (block >= blocks.size())
        return dataStart + m_Reader->GetBlockStoredStart(blocks.size());
    const uint64_t storedStart = dataStart + m_Reader->GetBlockStoredStart(block);
    const uint64_t storedEnd = dataStart + m_Reader->GetBlockStoredStart(block + 1);
    if (blocks[block].GetCompressionType() == kCompressionNone)
        return std::min(storedEnd, storedStart + (position - m_Reader->GetBlockUncompressedStart(block)));
    if (blocks[block].IsStreamed())
        return std::max(storedStart, m_InputFile->Position());
    return storedStart;
}

int ArchiveStorageConverter::RepackStep()
{
    if (m_Buffer.size() < m_ChunkSize)
        m_Buffer.resize_uninitialized(m_ChunkSize, true);
    for (;;)
    {
        const uint64_t position = m_Position.load(std::memory_order_relaxed);
        const uint64_t total = m_Total.load(std::memory_order_relaxed);
        if (position >= total)
            return kStepDone;
        const uint64_t readableEnd = ReadableRepackEnd(position);
        const uint64_t want = std::min<uint64_t>({m_ChunkSize, total - position, readableEnd - position});
        if (want == 0)
            return kStepNeedsInput;
        uint64_t got = 0;
        if (!m_Reader->Read(position, want, m_Buffer.data(), got))
            return kStepFailed;
        if (got == 0)
            return kStepNeedsInput;
        if (!m_Writer->AddData(m_Buffer.data(), size_t(got)))
            return kStepFailed;
        m_Position.store(position + got, std::memory_order_relaxed);
        DiscardInputBefore(ConsumedInputAfter(position + got));
    }
}

// ---------------------------------------------------------------------------
// Ending

bool ArchiveStorageConverter::End(uint32_t* crc)
{
    if (m_InputEnded)
        return false;
    m_Input->EndWrite();
    m_Input->SetBlocking(false);
    StopThread();
    // Set only now: the thread reads it while it runs.
    m_InputEnded = true;
    if (m_Stopped.load(std::memory_order_acquire))
        return false;

    const int result = Step();
    if (result != kStepDone)
    {
        if (result == kStepNeedsInput)
            ErrorString("The archive data ended before the archive was complete");
        m_Stopped.store(true, std::memory_order_release);
        return false;
    }

    if (m_CopyOutput != nullptr)
    {
        if (!m_CopyOutput->Close())
        {
            ErrorString("Failed to close archive file after conversion");
            return false;
        }
        if (crc != nullptr)
            *crc = 0;
        return true;
    }
    if (m_Writer == nullptr || !m_Reader->IsDirectoryLoaded())
        return false;
    // A node the writer refuses would be missing from the output: the
    // conversion fails rather than hand over an archive without it.
    for (const ArchiveNode& node : m_Reader->GetNodes())
        if (!m_Writer->AddNode(node.path.c_str(), node.flags, node.offset, node.size))
            return false;
    return m_Writer->Finalize(crc);
}

float ArchiveStorageConverter::GetProgress() const
{
    if (!IsReaderReady())
        return 0.0f;
    const uint64_t total = m_Total.load(std::memory_order_relaxed);
    return total != 0 ? float(double(m_Position.load(std::memory_order_relaxed)) / double(total)) : 0.0f;
}

uint64_t ArchiveStorageConverter::GetOutputSize() const
{
    if (!IsReaderReady())
        return 0;
    const size_t blockCount = m_Reader->GetBlockInfo().blocks.size();
    const ArchiveNodeList empty;
    const ArchiveNodeList& nodes = m_Reader->IsDirectoryLoaded() ? m_Reader->GetNodes() : empty;
    return m_Total.load(std::memory_order_relaxed) + m_Reader->GetHeader().GetHeaderSize() +
           ArchiveWriter::GetBlockInfoSize(blockCount, nodes);
}

uint64_t ArchiveStorageConverter::GetArchiveSize() const
{
    return IsReaderReady() ? m_Reader->GetHeader().archiveSize : 0;
}
