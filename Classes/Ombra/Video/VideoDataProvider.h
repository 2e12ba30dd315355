#pragma once
// A movie stored as a byte range inside a larger file, served to the media
// kit through the "ombravideo" URL scheme: the provider reads the range, the
// process-wide block pool lends the 128 KiB blocks that carry the bytes to
// the kit without a further copy, and a one-second timer frees the free
// blocks nobody reused.
//
// Contract:
// - VideoDataFileProvider: one thread at a time (the loader serialises its
//   resource requests). Positions are within the range; a read never goes
//   past the range's end (offset + position + count <= start + size, in 64
//   bits), so a request beyond it is answered with what is there.
// - Block pool: any thread. TakeVideoBlock hands out the newest free block
//   (or a new one), ReturnVideoBlock takes one back with age 0 and starts
//   the ageing timer when the pool gets its first free block. Each tick
//   (AgeVideoBlocks) keeps, oldest first, the blocks whose age is below
//   10 − n (1 when n is exactly 10; n the free blocks then) with their age
//   plus one, and frees the rest; an empty pool stops the timer. The real
//   timer is a low-priority thread "OmbraVideoBlockAge" that ticks at once
//   and then every second; tests install a timer of their own and tick by
//   hand. The pool is made on first use and freed, with every free block,
//   by the engine's static clean-up.
// - Serving (AnswerVideoDataRequest): see the function.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Platform/MediaKit/MediaKit.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/FileSystem/Utilities/File.h"

constexpr size_t kVideoBlockSize = 131072;
constexpr size_t kVideoBlockAlignment = 16;
// What one call answers at most before the movie's tracks are known.
constexpr int64_t kVideoDataBurstBytes = 8388608;
constexpr const char* kVideoDataScheme = "ombravideo";
constexpr const char* kVideoDataContentType = "public.mpeg-4";

class VideoDataProvider
{
public:
    virtual ~VideoDataProvider() = default;
    // size 0: to the end of the file.
    virtual bool Init(const char* path, uint64_t offset, uint64_t size) = 0;
    virtual uint64_t Read(uint64_t count, void* buffer) = 0;
    virtual uint64_t ReadAt(uint64_t position, uint64_t count, void* buffer) = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t GetSize() const = 0;
    virtual uint64_t GetPosition() const = 0;
};

class VideoDataFileProvider final : public VideoDataProvider
{
public:
    VideoDataFileProvider() = default;
    ~VideoDataFileProvider() override;
    VideoDataFileProvider(const VideoDataFileProvider&) = delete;
    VideoDataFileProvider& operator=(const VideoDataFileProvider&) = delete;

    bool Init(const char* path, uint64_t offset, uint64_t size) override;
    uint64_t Read(uint64_t count, void* buffer) override;
    uint64_t ReadAt(uint64_t position, uint64_t count, void* buffer) override;
    bool Seek(uint64_t position) override;
    uint64_t GetSize() const override { return m_Size; }
    uint64_t GetPosition() const override;

private:
    void CloseFile();
    // The bytes of `count` that lie inside the range from `position`.
    uint64_t Bounded(uint64_t position, uint64_t count) const;

    File* m_File = nullptr;  // label "Video"
    core::string m_Path{kMemVideo};
    uint64_t m_Size = 0;
    uint64_t m_Offset = 0;
};

// --- the block pool ---

void* TakeVideoBlock();
void ReturnVideoBlock(void* block);
void AgeVideoBlocks();

// The pool's free blocks, oldest first (tests).
size_t GetFreeVideoBlockCount();
int GetFreeVideoBlockAge(size_t index);
bool IsVideoBlockTimerRunning();

class VideoBlockTimer
{
public:
    virtual ~VideoBlockTimer() = default;
    // Start is called with the pool's lock held: it must not tick inline.
    virtual void Start() = 0;
    virtual void Cancel() = 0;
};
// Null: the real timer again. Installed while the pool has no free block.
void SetVideoBlockTimer(VideoBlockTimer* timer);
// Frees every free block and the pool (the static clean-up; tests).
void DestroyVideoBlockPool();

// --- serving the custom scheme ---

// Answers one resource-loading request of the kit for an "ombravideo" URL
// from the provider, in blocks of the pool that go back to it when the kit
// lets go of the bytes. False (declined) for another scheme. The content
// information is the range's length, "public.mpeg-4" and byte-range access.
// A data request is answered block by block from its offset: before the
// tracks are known up to 8 MiB in this call, afterwards one block; it is
// finished after the last block, and also when it reaches past the range
// (what is there is answered). A read that gives nothing inside the range
// ends the call with false and leaves the request unfinished.
bool AnswerVideoDataRequest(VideoDataProvider& provider, media::ResourceLoadingRequest& request, bool tracksReady);
