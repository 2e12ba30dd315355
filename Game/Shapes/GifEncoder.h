#pragma once
// GifEncoder: writes an animated GIF89a image frame by frame onto a byte
// stream; the game turns a finished game's replay into a looping clip with
// it. Each frame is reduced to 255 colours by the plug-in's frame quantiser,
// which also marks pixels unchanged since the last frame with index 255; every
// frame after the first is drawn over the previous one with 255 transparent.
//
// File layout, 16-bit numbers little-endian:
//   "GIF89a"
//   first frame: screen descriptor (width, height, 0xF7, 0, 0), global
//     colour table (the frame's 255 colours, then black), and when repeat
//     >= 0 the looping extension (21 FF 0B "NETSCAPE2.0" 03 01 repeat 00)
//   every frame: graphic control (21 F9 04, 0x00 first / 0x05 later, delay,
//     FF 00), image descriptor (2C 0 0 width height, 0x00 first / 0x87
//     later), later frames a local colour table, then the LZW image data
//   comments (21 FE, sub-blocks of up to 255 bytes, 00) where AddComment
//   is called; 3B at Finish.
//
// Contract:
// - Calling order: optional SetSize / SetRepeat / SetDelay / SetFrameRate;
//   Start or StartFile; AddFrame per frame (delay changes apply from the
//   next frame); AddComment any time after the start; Finish. AddFrame,
//   AddComment and Finish answer false while not started.
// - Stream input/output errors are caught by the starts, AddFrame and Finish
//   and answered with false; AddComment lets them through. A null comment
//   raises NullReferenceException before anything is written.
// - StartFile replaces the file's contents (no old bytes survive the
//   trailer) and closes the file at Finish; Start leaves the stream open.
// - A frame must have the encoder's size and at most kMaxFramePixels pixels;
//   any other frame is refused with a report and false, writing nothing.
// - Finish keeps width, height, repeat and delay, so the encoder can start
//   another clip of the same size. Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Rendering/Textures.h"

namespace Game
{

class GifEncoder final : public quarn::Object
{
public:
    // The largest frame, in pixels (610 x 610): the quantiser's capacity.
    static constexpr std::int32_t kMaxFramePixels = 610 * 610;
    static constexpr std::int32_t kPaletteBytes = 765;

    using Pixels = quarn::Ref<quarn::Array<OmbraEngine::Color32>>;

    bool Start(quarn::Ref<quarn::Stream> stream);
    bool StartFile(quarn::Ref<quarn::String> path);
    void SetSize(std::int32_t newWidth, std::int32_t newHeight);
    void SetDelay(std::int32_t milliseconds);
    void SetFrameRate(float framesPerSecond);
    void SetRepeat(std::int32_t count);
    bool AddFrame(quarn::Ref<OmbraEngine::Texture2D> texture);
    // A frame given as pixels, bottom row first, as GetPixels32 returns them.
    bool AddFramePixels(Pixels pixels, std::int32_t frameWidth, std::int32_t frameHeight);
    bool AddComment(quarn::Ref<quarn::Array<std::uint8_t>> bytes);
    bool Finish();

private:
    bool CheckFrameSize(std::int32_t frameWidth, std::int32_t frameHeight, const Pixels& pixels);
    void QuantizeFrame(const Pixels& pixels);
    bool WriteFrame(const Pixels& pixels);
    void WriteShort(std::int32_t value);
    void WritePalette();

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t repeat = -1;
    std::int32_t delay = 0;
    bool started = false;
    quarn::Ref<quarn::Stream> output;
    quarn::Ref<OmbraEngine::Texture2D> frame;
    std::int32_t colorDepth = 0;
    std::int32_t paletteSizeCode = 7;
    bool closeStream = false;
    bool firstFrame = true;
    bool sizeSet = false;
    // The current frame's palette indices and colours, allocated by the first
    // frame and reused by every later one.
    quarn::Ref<quarn::Array<std::uint8_t>> indexBuffer;
    quarn::Ref<quarn::Array<std::uint8_t>> colourTable;

public:
    QUARN_CLASS("Game", GifEncoder, quarn::Object)
    {
        QUARN_FIELD(width, quarn::FieldFlags::Private);
        QUARN_FIELD(height, quarn::FieldFlags::Private);
        QUARN_FIELD(repeat, quarn::FieldFlags::Private);
        QUARN_FIELD(delay, quarn::FieldFlags::Private);
        QUARN_FIELD(started, quarn::FieldFlags::Private);
        QUARN_FIELD(output, quarn::FieldFlags::Private);
        QUARN_FIELD(frame, quarn::FieldFlags::Private);
        QUARN_FIELD(colorDepth, quarn::FieldFlags::Private);
        QUARN_FIELD(paletteSizeCode, quarn::FieldFlags::Private);
        QUARN_FIELD(closeStream, quarn::FieldFlags::Private);
        QUARN_FIELD(firstFrame, quarn::FieldFlags::Private);
        QUARN_FIELD(sizeSet, quarn::FieldFlags::Private);
        QUARN_FIELD(indexBuffer, quarn::FieldFlags::Private);
        QUARN_FIELD(colourTable, quarn::FieldFlags::Private);
        QUARN_METHOD(Start);
        QUARN_METHOD(StartFile);
        QUARN_METHOD(SetSize);
        QUARN_METHOD(SetDelay);
        QUARN_METHOD(SetFrameRate);
        QUARN_METHOD(SetRepeat);
        QUARN_METHOD(AddFrame);
        QUARN_METHOD(AddComment);
        QUARN_METHOD(Finish);
    }
};

}  // namespace Game
