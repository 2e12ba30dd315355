/*
 * Stores a saved game as a fixed head followed by opaque bytes, and reads it back with its length
 * checked before the body is allocated. Write needs a seekable stream, since it returns to fill in
 * the length; Read turns malformed data into null and does not rewind the stream.
 */
#include "Game/Services/GameRecord.h"

#include "Platform/Quarn/IO/Stream.h"

namespace Game
{

using quarn::Ref;

void GameRecord::QuarnDescribe(quarn::ClassBuilder<GameRecord>& quarnBuilder)
{
    QUARN_FIELD(GameMode);
    QUARN_FIELD(ModeDetail);
    QUARN_FIELD(Fields);
    QUARN_METHOD(Write);
    QUARN_METHOD(Read);
}

bool GameRecord::Write(Ref<GameRecord> record, Ref<quarn::BinaryWriter> writer)
{
    Ref<quarn::Stream> stream = writer->get_BaseStream();
    // Bytes still held by the writer would make the stream position too small, hence a flush
    // before each position is taken or moved.
    writer->Flush();
    const std::int64_t start = stream->get_Position();
    writer->Write(kVersion);
    writer->Flush();
    const std::int64_t lengthAt = stream->get_Position();
    writer->Write(std::int64_t{0});
    writer->Write(record->GameMode);
    writer->Write(record->ModeDetail);
    writer->Write(record->Fields);
    writer->Flush();
    const std::int64_t end = stream->get_Position();
    stream->set_Position(lengthAt);
    // The length counts the head as well: 10 bytes of Fields give 20 + 10 = 30.
    writer->Write(end - start);
    writer->Flush();
    stream->set_Position(end);
    return true;
}

Ref<GameRecord> GameRecord::Read(Ref<quarn::BinaryReader> reader)
{
    try
    {
        Ref<quarn::Stream> stream = reader->get_BaseStream();
        const std::int64_t start = stream->get_Position();
        if (reader->ReadInt32() != kVersion)
            return nullptr;
        const std::int64_t length = reader->ReadInt64();
        const std::int64_t left = stream->get_Length() - start;
        // Testing the lower bound first keeps the subtraction from going negative, and the last
        // test makes the cast to int32 below lossless.
        if (length < kFixedBytes || length > left || length - kFixedBytes > INT32_MAX)
            return nullptr;
        auto record = quarn::New<GameRecord>();
        record->GameMode = reader->ReadInt32();
        record->ModeDetail = reader->ReadInt32();
        record->Fields = reader->ReadBytes(static_cast<std::int32_t>(length - kFixedBytes));
        // ReadBytes can return fewer bytes than asked for at the end of a stream, so the distance
        // consumed is compared with the length.
        if (stream->get_Position() - start != length)
            return nullptr;
        return record;
    }
    catch (const quarn::ManagedException&)
    {
        return nullptr;
    }
}

}  // namespace Game

QUARN_DEFINE(Game::GameRecord);
