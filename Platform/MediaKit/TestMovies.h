#pragma once
// The test movies that Tools/MovieMaker writes at build time, as the maker
// and the tests both know them: file names, sizes, frame counts, the byte
// offset of the movie inside the larger file, and the block code every frame
// carries.
//
// The block code: the top third of a frame's picture (of its colour half, in
// a split-alpha movie) is cut into kCodeBits blocks side by side; block b is
// white when bit b of the frame's index is set, black otherwise. Blocks that
// large survive MPEG-4 compression at any bit rate the maker uses, so a
// decoded frame tells its index (ReadFrameIndex), and a texture read back
// tells which frame it holds. Header only: the maker links no kit code.

#include <cstddef>
#include <cstdint>

namespace media::testmovies
{

struct MovieSpec
{
    const char* file;
    int width;
    int height;
    int frames;
    int framesPerSecond;
    // The part of the width that carries the picture (half in a split-alpha movie).
    int codeWidth;
};

// 2 s, 160×90 (16:9), MPEG-4 part 2 at 25 fps, with two AAC tracks: stereo
// 48000 Hz of a 440 Hz sine ("eng") and mono 44100 Hz of an 880 Hz one ("fra").
inline constexpr MovieSpec kMain{"Blocks160x90.mp4", 160, 90, 50, 25, 160};
// 1 s, 120×90 (4:3), no sound.
inline constexpr MovieSpec kFourThree{"Blocks120x90.mp4", 120, 90, 25, 25, 120};
// ProRes 4444 with alpha ('ap4h', depth 32): 64×48, 10 frames; the left half
// opaque, the right half at alpha kAlphaRight.
inline constexpr MovieSpec kAlpha{"Alpha64x48.mov", 64, 48, 10, 25, 64};
inline constexpr uint8_t kAlphaRight = 128;
// Colour and alpha side by side: 1920×540, 5 frames.
inline constexpr MovieSpec kSplitAlpha{"SplitAlpha1920x540.mp4", 1920, 540, 5, 25, 960};
// kMain's bytes at kEmbeddedOffset inside a larger file, kEmbeddedTail bytes after it.
inline constexpr const char* kEmbeddedFile = "Embedded.bin";
inline constexpr int64_t kEmbeddedOffset = 4096;
inline constexpr int64_t kEmbeddedTail = 1000;
// Written last; its presence says the set is complete.
inline constexpr const char* kStampFile = "test-movies.stamp";

inline constexpr int kCodeBits = 8;
inline constexpr uint8_t kDark = 16;
inline constexpr uint8_t kLight = 235;

// The grey level of the code at (x, y) of a frame, or -1 outside the code.
inline int CodeLevel(int frame, int x, int y, int codeWidth, int height)
{
    if (y >= height / 3 || x >= codeWidth)
        return -1;
    const int block = x * kCodeBits / codeWidth;
    return (frame >> block & 1) != 0 ? kLight : kDark;
}

// The index a decoded frame carries: pixels of 4 bytes (any order of the
// colour channels: the code is grey), rows `stride` bytes apart, top row
// first (bottomUp for GL read-backs). -1 when a block is neither dark nor light.
inline int ReadFrameIndex(const uint8_t* pixels, size_t stride, int codeWidth, int height, bool bottomUp = false)
{
    int index = 0;
    const int y = height / 6;
    const int row = bottomUp ? height - 1 - y : y;
    for (int bit = 0; bit < kCodeBits; ++bit)
    {
        const int x = (2 * bit + 1) * codeWidth / (2 * kCodeBits);
        const uint8_t* pixel = pixels + size_t(row) * stride + size_t(x) * 4;
        const int level = (int(pixel[0]) + int(pixel[1]) + int(pixel[2])) / 3;
        if (level > 170)
            index |= 1 << bit;
        else if (level > 80)
            return -1;
    }
    return index;
}

}  // namespace media::testmovies
