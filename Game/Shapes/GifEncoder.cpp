/*
 * Writes an animated GIF to a stream piece by piece as frames arrive. A clip begins with Start or
 * StartFile, takes frames through AddFrame or AddFramePixels and ends with Finish; outside that
 * span frames are refused. A frame passes the size check, is reduced to palette indexes and goes
 * out at once. The first one also writes the clip's size, shared palette and loop count, so these
 * cannot change afterwards.
 */
#include "Game/Shapes/GifEncoder.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "Game/Foundation/NativeHelpers.h"
#include "Game/Shapes/LzwEncoder.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

namespace
{

constexpr std::uint8_t kHeader[] = {'G', 'I', 'F', '8', '9', 'a'};
constexpr std::uint8_t kLoopingIdentifier[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
constexpr std::int32_t kCommentBlock = 255;

// Runs `write`; a stream input/output error gives false, others propagate.
template <class Write>
bool CatchingStreamErrors(Write write)
{
    try
    {
        write();
        return true;
    }
    catch (const quarn::ManagedException& e)
    {
        if (!e.Is<quarn::IOException>())
            throw;
        return false;
    }
}

// Nearest integer with halves to the even neighbour, held inside int32.
std::int32_t RoundHalfEven(float value)
{
    // The limit is the largest float below 2^31; the next one up would overflow the cast. The
    // negated test also sends a NaN to the lower limit.
    if (!(value > -2147483520.0f))
        return value > 0.0f ? 2147483520 : -2147483520;
    if (value > 2147483520.0f)
        return 2147483520;
    return static_cast<std::int32_t>(std::nearbyint(value));
}

}  // namespace

bool GifEncoder::Start(quarn::Ref<quarn::Stream> stream)
{
    if (!stream)
        return false;
    // A stream passed in stays open after Finish; StartFile sets the flag once this call has
    // succeeded.
    closeStream = false;
    output = stream;
    started = CatchingStreamErrors([&] { output->Write(std::span<const std::uint8_t>(kHeader)); });
    return started;
}

bool GifEncoder::StartFile(quarn::Ref<quarn::String> path)
{
    quarn::Ref<quarn::Stream> stream;
    try
    {
        // Create truncates an existing file: a shorter clip leaves no old bytes.
        stream = quarn::New<quarn::FileStream>(path, quarn::FileMode::Create, quarn::FileAccess::Write,
                                               quarn::FileShare::None, 8192);
    }
    catch (const quarn::ManagedException& e)
    {
        if (!e.Is<quarn::IOException>() && !e.Is<quarn::UnauthorizedAccessException>())
            throw;
        started = false;
        return false;
    }
    if (!Start(stream))
    {
        // Finish does nothing for a clip that never started, so the file has to be closed here.
        CatchingStreamErrors([&] { stream->Close(); });
        output = nullptr;
        return false;
    }
    closeStream = true;
    return true;
}

void GifEncoder::SetSize(std::int32_t newWidth, std::int32_t newHeight)
{
    // The size is in the stream once the first frame is written, and later frames must match it.
    if (started && !firstFrame)
        return;
    width = newWidth > 0 ? newWidth : 320;
    height = newHeight > 0 ? newHeight : 240;
    sizeSet = true;
}

void GifEncoder::SetDelay(std::int32_t milliseconds)
{
    // GIF delays count hundredths of a second: 45 ms gives 4.5, which rounds to 4, and 55 ms gives
    // 5.5, which rounds to 6.
    delay = RoundHalfEven(static_cast<float>(milliseconds) / 10.0f);
}

void GifEncoder::SetFrameRate(float framesPerSecond)
{
    // A rate of 30 gives 3.33, stored as 3; a rate of 0 keeps the previous delay.
    if (framesPerSecond != 0.0f)
        delay = RoundHalfEven(100.0f / framesPerSecond);
}

void GifEncoder::SetRepeat(std::int32_t count)
{
    // In the file 0 means endless looping; a negative count is ignored. Set it before the first
    // frame, which carries it.
    if (count >= 0)
        repeat = count;
}

bool GifEncoder::AddFrame(quarn::Ref<OmbraEngine::Texture2D> texture)
{
    if (OmbraEngine::Object::op_Equality(texture, nullptr) || !started)
        return false;
    const std::int32_t frameWidth = texture->get_width();
    const std::int32_t frameHeight = texture->get_height();
    if (!sizeSet)
        SetSize(frameWidth, frameHeight);
    frame = texture;
    if (!CheckFrameSize(frameWidth, frameHeight, nullptr))
        return false;
    return WriteFrame(texture->GetPixels32());
}

bool GifEncoder::AddFramePixels(Pixels pixels, std::int32_t frameWidth, std::int32_t frameHeight)
{
    if (!pixels || !started)
        return false;
    if (!sizeSet)
        SetSize(frameWidth, frameHeight);
    if (!CheckFrameSize(frameWidth, frameHeight, pixels))
        return false;
    return WriteFrame(pixels);
}

bool GifEncoder::CheckFrameSize(std::int32_t frameWidth, std::int32_t frameHeight, const Pixels& pixels)
{
    if (frameWidth != width || frameHeight != height)
    {
        quarn::Report(quarn::LogSeverity::Error, "GifEncoder: a %d x %d frame in a %d x %d clip is refused", frameWidth,
                      frameHeight, width, height);
        return false;
    }
    // Multiplied in 64 bits, since 65536 x 65536 would not fit in 32.
    const std::int64_t area = std::int64_t{width} * height;
    if (area > kMaxFramePixels)
    {
        quarn::Report(quarn::LogSeverity::Error, "GifEncoder: a %d x %d frame is larger than %d pixels", width, height,
                      kMaxFramePixels);
        return false;
    }
    if (pixels && pixels->Length() < area)
    {
        quarn::Report(quarn::LogSeverity::Error, "GifEncoder: %d pixels given for a %d x %d frame", pixels->Length(),
                      width, height);
        return false;
    }
    return true;
}

void GifEncoder::QuantizeFrame(const Pixels& pixels)
{
    if (!indexBuffer)
    {
        // Made once at the largest allowed size and reused, so a frame has to be encoded before
        // the next is quantised.
        indexBuffer = quarn::Array<std::uint8_t>::New(kMaxFramePixels);
        colourTable = quarn::Array<std::uint8_t>::New(kPaletteBytes);
    }
    NativeHelpers::QuantiseFrameNeuQuant(indexBuffer, colourTable, pixels, width, height, firstFrame);
    colorDepth = 8;
    paletteSizeCode = 7;
}

bool GifEncoder::WriteFrame(const Pixels& pixels)
{
    QuantizeFrame(pixels);
    const bool written = CatchingStreamErrors([&] {
        quarn::Stream& stream = *output;
        if (firstFrame)
        {
            WriteShort(width);
            WriteShort(height);
            // The flags come to 0xF7: a global colour table of 2^(7+1) = 256 entries follows.
            const std::uint8_t screen[] = {static_cast<std::uint8_t>(0xF0 | paletteSizeCode), 0, 0};
            stream.Write(std::span<const std::uint8_t>(screen));
            WritePalette();
            if (repeat >= 0)
            {
                const std::uint8_t extension[] = {0x21, 0xFF, 0x0B};
                stream.Write(std::span<const std::uint8_t>(extension));
                stream.Write(std::span<const std::uint8_t>(kLoopingIdentifier));
                stream.WriteByte(0x03);
                stream.WriteByte(0x01);
                WriteShort(repeat);
                stream.WriteByte(0x00);
            }
        }

        // 0x05 leaves the previous picture in place and makes index 255, named below, transparent,
        // so such pixels show the earlier frame. The first frame has nothing beneath it and leaves
        // transparency off.
        const std::uint8_t control[] = {0x21, 0xF9, 0x04, static_cast<std::uint8_t>(firstFrame ? 0x00 : 0x05)};
        stream.Write(std::span<const std::uint8_t>(control));
        WriteShort(delay);
        stream.WriteByte(0xFF);
        stream.WriteByte(0x00);

        const std::uint8_t descriptor[] = {0x2C, 0, 0, 0, 0};
        stream.Write(std::span<const std::uint8_t>(descriptor));
        WriteShort(width);
        WriteShort(height);
        // The first frame uses the global table; later ones carry their own, announced by 0x87.
        stream.WriteByte(firstFrame ? 0x00 : static_cast<std::uint8_t>(0x80 | paletteSizeCode));
        if (!firstFrame)
            WritePalette();

        quarn::New<LzwEncoder>(width, height, indexBuffer, colorDepth)->Encode(output);
    });
    if (written)
        firstFrame = false;
    return written;
}

// Needs a frame written first, as the screen size has to come directly after the signature. Stream
// errors are not caught here and reach the caller.
bool GifEncoder::AddComment(quarn::Ref<quarn::Array<std::uint8_t>> bytes)
{
    if (!started)
        return false;
    const std::int32_t length = bytes->Length();
    quarn::Stream& stream = *output;
    stream.WriteByte(0x21);
    stream.WriteByte(0xFE);
    // 600 bytes go out as blocks of 255, 255 and 90, each behind its length byte; the zero after
    // the loop ends the comment.
    for (std::int32_t at = 0; at < length; at += kCommentBlock)
    {
        const std::int32_t count = std::min(kCommentBlock, length - at);
        stream.WriteByte(static_cast<std::uint8_t>(count));
        stream.Write(std::span<const std::uint8_t>(bytes->Data() + at, static_cast<std::size_t>(count)));
    }
    stream.WriteByte(0x00);
    return true;
}

bool GifEncoder::Finish()
{
    if (!started)
        return false;
    started = false;
    bool ok = CatchingStreamErrors([&] {
        output->WriteByte(0x3B);
        output->Flush();
        if (closeStream)
            output->Close();
    });
    // If the trailer or the flush failed, Close was not reached and the file would stay open.
    if (!ok && closeStream)
        CatchingStreamErrors([&] { output->Close(); });
    output = nullptr;
    frame = nullptr;
    closeStream = false;
    firstFrame = true;
    return ok;
}

// Low byte first: 320, which is 0x0140, goes out as 0x40, 0x01. Higher bits than these sixteen are
// dropped.
void GifEncoder::WriteShort(std::int32_t value)
{
    const std::uint8_t bytes[] = {static_cast<std::uint8_t>(value & 0xFF),
                                  static_cast<std::uint8_t>((value >> 8) & 0xFF)};
    output->Write(std::span<const std::uint8_t>(bytes));
}

void GifEncoder::WritePalette()
{
    // Size code 7 promises 256 colours, 768 bytes, so kPaletteBytes and the three black bytes must
    // add up to that. The black is the last entry, index 255.
    output->Write(std::span<const std::uint8_t>(colourTable->Data(), kPaletteBytes));
    const std::uint8_t black[] = {0, 0, 0};
    output->Write(std::span<const std::uint8_t>(black));
}

}  // namespace Game

QUARN_DEFINE(Game::GifEncoder);
