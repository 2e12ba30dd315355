// libFuzzer target over the saved-game record (SavedGame::Read). Whatever
// the bytes, Read answers a record or null and never throws; a record it
// answers writes back to bytes that read again to a record writing the same
// bytes (nothing read is lost or changed by a second round). The seed in
// Corpus/SavedGameRead is the tiny game of the saved game's golden test
// (Game/Tests/Services/Data/tiny-game.hex), which checks the two are equal.

#include "Fuzz/Game/BinaryFormFuzzSupport.h"
#include "Game/Services/SavedGame.h"

namespace saved_game_read_fuzzer
{

constexpr const char* kTarget = "SavedGameReadFuzzer";

quarn::Ref<Game::SavedGame> ReadFrom(const quarn::Ref<quarn::Array<std::uint8_t>>& bytes)
{
    try
    {
        return Game::SavedGame::Read(quarn::New<quarn::BinaryReader>(quarn::New<quarn::MemoryStream>(bytes, false)));
    }
    catch (const quarn::ManagedException&)
    {
        GameFuzz::Fail(kTarget, "the reader threw instead of answering no saved game");
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GameFuzz::StartRuntime();
    quarn::Ref<Game::SavedGame> game = ReadFrom(GameFuzz::BytesOf(data, size));
    if (!game)
        return 0;
    quarn::Ref<quarn::Array<std::uint8_t>> written = GameFuzz::Written(game);
    quarn::Ref<Game::SavedGame> again = ReadFrom(written);
    if (!again)
        GameFuzz::Fail(kTarget, "a written record does not read back");
    if (!GameFuzz::SameBytes(GameFuzz::Written(again), written))
        GameFuzz::Fail(kTarget, "a record read back writes other bytes");
    return 0;
}

}  // namespace saved_game_read_fuzzer
