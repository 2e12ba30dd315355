// The network history's animated-image export in the running player, on
// the playable map: five snapshots exported step by step and the shared GIF
// decoded back (frames, sizes, delays, the comment holding the saved game's
// bytes, the share text beside it), the export's sizes by screen, and the
// calls without an export.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Game/App/Control/GameController.h"
#include "Game/App/Control/NetworkHistory.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Services/Platform.h"
#include "Game/Services/SavedGame.h"
#include "Game/Simulation/Map/StationDefinition.h"
#include "Game/Tests/Support/MapPlayerContent.h"
#include "Game/Tests/Support/ShapePlayer.h"
#include "Game/Tests/Support/TweenPlayerTest.h"
#include "Platform/Host/ActivityViewController.h"
#include "Platform/Quarn/IO/BinaryReader.h"
#include "Platform/Quarn/IO/BinaryWriter.h"
#include "Platform/Quarn/IO/MemoryStream.h"

namespace GameTests::shape_player::network_history_export_tests
{
namespace
{

using Game::GameController;
using Game::NetworkHistory;
using Game::NetworkSnapshot;
using Bytes = std::vector<std::uint8_t>;

// What a GIF holds, block by block.
struct DecodedGif
{
    int width = 0;
    int height = 0;
    // In hundredths of a second, one entry per graphic control block in file order, so 33 is about
    // a third of a second and 100 is a whole one.
    std::vector<int> delays;
    std::vector<std::pair<int, int>> frameSizes;
    // The payload of the comment's sub-blocks joined together, without their length bytes, so it
    // can be compared with the saved game's bytes directly.
    Bytes comment;
    bool loops = false;
    // Set when the 0x3B end block is reached. It stays false when the data runs out first, which
    // tells a finished file from one whose writing stopped early.
    bool trailer = false;
};

// GIF numbers are little-endian 16-bit values: the bytes 0x62 0x02 give 0x62 + 0x200 = 610. Both
// bytes must lie within `b`.
int Short(const Bytes& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8);
}

// Sub-blocks from `at` up to the 0 terminator, appended to `out`.
std::size_t SubBlocks(const Bytes& b, std::size_t at, Bytes* out)
{
    while (at < b.size() && b[at] != 0)
    {
        // A sub-block is one length byte followed by that many data bytes, so a length of 0 can
        // only be the terminator.
        const std::size_t n = b[at];
        if (out)
            out->insert(out->end(), b.begin() + at + 1, b.begin() + at + 1 + n);
        at += n + 1;
    }
    // Steps over the terminator, so the caller gets the index of the next block. If the data ended
    // without a terminator the index lies past the end, and Decode's loop stops there with
    // `trailer` still false.
    return at + 1;
}

// Walks the blocks in file order and decodes no pixels: image data and colour tables are skipped
// by their lengths. Each branch must leave `at` exactly on the next block's first byte, or
// everything after it is misread.
DecodedGif Decode(const Bytes& b)
{
    DecodedGif gif;
    EXPECT_EQ(std::string(b.begin(), b.begin() + 6), "GIF89a");
    gif.width = Short(b, 6);
    gif.height = Short(b, 8);
    // The 6 signature bytes and the 7 bytes of the screen descriptor come first. If the top bit of
    // the flags at byte 10 is set, a global colour table follows, with 3 bytes for each of 2^(n+1)
    // colours, n being the low three bits: n = 7 gives 3 << 8 = 768 bytes.
    std::size_t at = 13;
    if (b[10] & 0x80)
        at += 3u << ((b[10] & 7) + 1);
    while (at < b.size())
    {
        const std::uint8_t block = b[at];
        if (block == 0x3B)
        {
            gif.trailer = true;
            break;
        }
        if (block == 0x21 && b[at + 1] == 0xF9)
        {
            // A graphic control block has a fixed length of 8 bytes: introducer, label, size,
            // flags, two bytes of delay, transparent index and terminator. That puts the delay at
            // offset 4 and lets the whole block be skipped without reading sub-blocks.
            gif.delays.push_back(Short(b, at + 4));
            at += 8;
        }
        else if (block == 0x21 && b[at + 1] == 0xFF)
        {
            // The 11-character application name starts after introducer, label and size byte, so
            // it fills offsets 3 to 13 and its sub-blocks begin at 14. This name marks the looping
            // extension; the repeat count inside is not read.
            gif.loops = std::string(b.begin() + at + 3, b.begin() + at + 14) == "NETSCAPE2.0";
            at = SubBlocks(b, at + 14, nullptr);
        }
        else if (block == 0x21 && b[at + 1] == 0xFE)
        {
            at = SubBlocks(b, at + 2, &gif.comment);
        }
        else if (block == 0x2C)
        {
            // The image descriptor holds left and top before the size, so width is at offset 5,
            // height at 7 and the flags at 9, ten bytes in all. A local colour table, if flagged,
            // sits between the descriptor and the image data.
            gif.frameSizes.emplace_back(Short(b, at + 5), Short(b, at + 7));
            const std::uint8_t flags = b[at + 9];
            at += 10;
            if (flags & 0x80)
                at += 3u << ((flags & 7) + 1);
            // The extra 1 skips the LZW minimum code size, a single byte ahead of the image's
            // sub-blocks.
            at = SubBlocks(b, at + 1, nullptr);
        }
        else
        {
            // The length of an unknown block can't be told, so decoding stops here instead of
            // reading the rest out of step.
            ADD_FAILURE() << "an unknown block " << int(block) << " at " << at;
            break;
        }
    }
    return gif;
}

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// result, not an error.
Bytes ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class HistoryExportInPlayer : public ShapeLibraryInPlayer
{
public:
    static player_test_data::ExtraContent SuiteContent() { return map_player_content::GameContent(); }
    static void SetUpTestSuite() { BuildSuiteData(SuiteContent()); }

protected:
    void SetUp() override
    {
        ResetTweenManager();
        ShapeLibraryInPlayer::SetUp();
        m_Platform = New<Game::Platform>();
        // Kept so that TearDown can put it back: some tests replace the source with Record, while
        // others need the installed one.
        m_InstalledSource = NetworkHistory::SavedRecordSource;
    }
    // The source is static state shared by the tests, so it is restored before anything else. The
    // static record handle is emptied too, or it would hold the record beyond the test, and a game
    // still in its world leaves it while the player is running.
    void TearDown() override
    {
        NetworkHistory::SavedRecordSource = m_InstalledSource;
        s_Record = quarn::Handle<Game::SavedGame>();
        if (m_Game.Get() && m_Game.Get()->GetWorld())
            m_Game.Get()->Leave();
        ShapeLibraryInPlayer::TearDown();
        ResetTweenManager();
    }

    // Builds a game on the playable map with a fixed random seed and the map's preset stations, so
    // a snapshot has something to draw. The world root goes on the main stack, giving the view a
    // parent that the export has to restore, and the handle lets TearDown find the game.
    Ref<GameController> NewGame(bool challenge)
    {
        Ref<Game::MapDefinition> map = Game::MapCatalog::LoadMap(quarn::Str("vessmouth"));
        auto world = New<Game::WorldController>(map, New<Game::SeededRandom>(4), 0, false);
        for (const Ref<Game::StationDefinition>& preset : *map->GetPresetStations())
            world->AddStation(preset->GetShape(), 0, false, -1, false, preset->GetPosition());
        Ref<GameController> game = New<GameController>(0, nullptr, world, nullptr, challenge, nullptr);
        m_Game = quarn::Handle<GameController>(game);
        Layers()->GetMainStack()->AddChild(game->GetWorldRoot());
        return game;
    }

    // The outbox's network images, oldest first.
    static std::vector<std::filesystem::path> Shared()
    {
        // Tries network-1.gif, network-2.gif and so on up to the first missing number, so back()
        // is the highest number in an unbroken run. Images from earlier tests may still be there,
        // which is why tests compare the count before and after an export.
        std::vector<std::filesystem::path> found;
        const std::string outbox = host::GetOutboxFolder();
        for (int n = 1; !outbox.empty(); ++n)
        {
            const std::filesystem::path path = outbox + "/network-" + std::to_string(n) + ".gif";
            if (!std::filesystem::exists(path))
                break;
            found.push_back(path);
        }
        return found;
    }

    // The record the export's source gives, held outside the collected heap.
    static Ref<Game::SavedGame> Record(Ref<GameController>) { return s_Record.Get(); }
    // Static because Record is a static function and has no fixture to read from. A test must fill
    // this before it installs Record as the source.
    static inline quarn::Handle<Game::SavedGame> s_Record;

    quarn::Handle<Game::Platform> m_Platform;
    quarn::Handle<GameController> m_Game;
    decltype(NetworkHistory::SavedRecordSource) m_InstalledSource = nullptr;
};

// Leaves the installed source in place, so the comment must come from the running game. A score of
// 31 and a clock of 47.5 are set first and must come back when the decoded comment is read as a
// saved game.
TEST_F(HistoryExportInPlayer, TheGamesOwnSavedRecordIsTheComment)
{
    Ref<GameController> game = NewGame(false);
    game->GetScoreCounter()->count = 31;
    game->GetWorld()->GetClock()->SetTime(47.5f);
    Ref<NetworkHistory> history = game->GetNetworkHistory();
    history->AddSnapshot(game->GetWorld(), 47.5f);
    ASSERT_GT(history->GetCount(), 0);
    ASSERT_TRUE(history->StartExport(game, quarn::Str("mine")));
    while (history->IsExporting())
        history->ExportStep(game);
    const DecodedGif gif = Decode(ReadFile(Shared().back()));
    ASSERT_FALSE(gif.comment.empty());
    auto bytes = quarn::Array<std::uint8_t>::New(static_cast<std::int32_t>(gif.comment.size()));
    std::copy(gif.comment.begin(), gif.comment.end(), bytes->begin());
    Ref<Game::SavedGame> record =
        Game::SavedGame::Read(New<quarn::BinaryReader>(New<quarn::MemoryStream>(bytes, false)));
    ASSERT_TRUE(record) << "the comment is a whole saved game";
    EXPECT_EQ(record->GetScore(), 31);
    EXPECT_EQ(record->GetGameMode(), 0);
    ASSERT_TRUE(record->GetWorld());
    EXPECT_FLOAT_EQ(record->GetWorld()->GetClockTime(), 47.5f);
}

TEST_F(HistoryExportInPlayer, FiveSnapshotsBecomeFiveFramesWithTheSavedGame)
{
    Ref<GameController> game = NewGame(false);
    // A history of its own, with snapshots put straight into the list, gives exactly five whatever
    // AddSnapshot would accept.
    auto history = New<NetworkHistory>(game->GetWorld()->GetMap());
    for (int i = 0; i < 5; ++i)
        history->snapshots->Add(New<NetworkSnapshot>(game->GetWorld(), static_cast<float>(i)));
    auto record = New<Game::SavedGame>();
    record->SetScore(77);
    s_Record = quarn::Handle<Game::SavedGame>(record);
    NetworkHistory::SavedRecordSource = &Record;
    // The same record is written here by hand to get the exact bytes that the comment must hold.
    auto expected = New<quarn::MemoryStream>();
    ASSERT_TRUE(record->Write(New<quarn::BinaryWriter>(expected)));
    Ref<quarn::Array<std::uint8_t>> recordBytes = expected->ToArray();

    EXPECT_FLOAT_EQ(history->ExportStep(game), 1.0f) << "no export runs";
    const std::size_t before = Shared().size();
    ASSERT_TRUE(history->StartExport(game, quarn::Str("Vessmouth: 77 passengers")));
    EXPECT_TRUE(history->IsExporting());
    std::vector<float> progress;
    // The limit of 10 calls keeps an export that never ends from hanging the test; five are
    // expected.
    for (int call = 0; call < 10 && history->IsExporting(); ++call)
        progress.push_back(history->ExportStep(game));
    // Each call handles one snapshot, so call 3 of 5 reports 0.6. The fifth reports 1.0 and also
    // ends the export.
    EXPECT_EQ(progress, (std::vector<float>{0.2f, 0.4f, 0.6f, 0.8f, 1.0f}));
    EXPECT_FALSE(history->IsExporting());
    EXPECT_FALSE(history->renderTarget) << "released";
    EXPECT_EQ(game->GetWorld()->GetView()->GetParent().Get(), game->GetWorldRoot().Get())
        << "the game's view is back in its place";

    const std::vector<std::filesystem::path> shared = Shared();
    ASSERT_EQ(shared.size(), before + 1);
    const DecodedGif gif = Decode(ReadFile(shared.back()));
    // The player's screen is 4:3: 610 / (4/3) is 457.5, to the even 458.
    EXPECT_EQ(gif.width, 610);
    EXPECT_EQ(gif.height, 458);
    EXPECT_EQ(gif.frameSizes.size(), 5u);
    EXPECT_EQ(gif.delays, (std::vector<int>{33, 33, 33, 33, 100})) << "3 a second, the last held 1 s";
    EXPECT_TRUE(gif.loops);
    EXPECT_TRUE(gif.trailer);
    EXPECT_EQ(gif.comment, Bytes(recordBytes->begin(), recordBytes->end()));
    // The caption shares the image's number and differs only in extension: network-3.gif goes with
    // network-3.txt.
    std::filesystem::path text = shared.back();
    text.replace_extension(".txt");
    const Bytes caption = ReadFile(text);
    EXPECT_EQ(std::string(caption.begin(), caption.end()), "Vessmouth: 77 passengers");
    // The first read takes the message away, so the order of these two checks matters.
    EXPECT_TRUE(m_Platform->GetPendingMessage().text) << "the saved-animation text";
    EXPECT_FALSE(m_Platform->GetPendingMessage().text) << "read once";
}

// With a single snapshot the first frame is also the last, so it gets the last frame's delay of
// 100 and not 33, and one step completes the export.
TEST_F(HistoryExportInPlayer, OneSnapshotIsOneFrameHeldASecondWithTheComment)
{
    Ref<GameController> game = NewGame(false);
    auto history = New<NetworkHistory>(game->GetWorld()->GetMap());
    history->snapshots->Add(New<NetworkSnapshot>(game->GetWorld(), 0.0f));
    s_Record = quarn::Handle<Game::SavedGame>(New<Game::SavedGame>());
    NetworkHistory::SavedRecordSource = &Record;
    history->StartExport(game, quarn::Str("one"));
    EXPECT_FLOAT_EQ(history->ExportStep(game), 1.0f);
    const DecodedGif gif = Decode(ReadFile(Shared().back()));
    EXPECT_EQ(gif.delays, (std::vector<int>{100}));
    EXPECT_FALSE(gif.comment.empty());
}

TEST_F(HistoryExportInPlayer, ASecondStartCancelsTheFirstCleanly)
{
    Ref<GameController> game = NewGame(false);
    auto history = New<NetworkHistory>(game->GetWorld()->GetMap());
    for (int i = 0; i < 3; ++i)
        history->snapshots->Add(New<NetworkSnapshot>(game->GetWorld(), static_cast<float>(i)));
    const std::size_t before = Shared().size();
    history->StartExport(game, quarn::Str("first"));
    history->ExportStep(game);
    // Holds on to the first export's target, so that the second start can be seen to get the same
    // object back from the pool.
    Ref<OmbraEngine::RenderTexture> first = history->renderTarget;
    history->StartExport(game, quarn::Str("second"));
    EXPECT_EQ(history->renderTarget.Get(), first.Get()) << "released, the pool hands the same target again";
    // The first export had already made one step of three; the second must begin again at the
    // first snapshot.
    EXPECT_EQ(history->exportIndex, 0);
    while (history->IsExporting())
        history->ExportStep(game);
    EXPECT_EQ(Shared().size(), before + 1) << "only the second is shared";
    // Cancelled before any step. Afterwards the history must look as if no export had been
    // started: no target held, and a step reports 1.0 at once.
    history->StartExport(game, quarn::Str("dropped"));
    history->CancelExport();
    EXPECT_FALSE(history->IsExporting());
    EXPECT_FALSE(history->renderTarget);
    EXPECT_FLOAT_EQ(history->ExportStep(game), 1.0f);
}

// Calls the size calculation alone, without a player. For a game on 16:9, 610 / 1.7777778 is about
// 343.1, giving 343; at aspect 0.5 the height is 610 / 0.5 = 1220. In these rows the frame equals
// the height except on the tall screen, where it is 458 for a challenge and 610 for a game.
TEST(NetworkHistoryExportSizes, ByScreenAndGame)
{
    struct Row
    {
        const char* name;
        bool challenge;
        float aspect;
        std::int32_t width;
        std::int32_t height;
        std::int32_t frame;
    };
    const Row rows[] = {
        {"a challenge on 16:9", true, 1.7777778f, 813, 457, 457},
        {"a challenge on 4:3", true, 1.3333334f, 610, 458, 458},
        {"a challenge on a tall screen", true, 0.5f, 610, 1220, 458},
        {"a game on 16:9", false, 1.7777778f, 610, 343, 343},
        {"a game on a tall screen", false, 0.5f, 610, 1220, 610},
    };
    for (const Row& row : rows)
    {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t frame = 0;
        NetworkHistory::ExportSizes(row.challenge, row.aspect, width, height, frame);
        EXPECT_EQ(width, row.width) << row.name;
        EXPECT_EQ(height, row.height) << row.name;
        EXPECT_EQ(frame, row.frame) << row.name;
    }
}

}  // namespace
}  // namespace GameTests::shape_player::network_history_export_tests
