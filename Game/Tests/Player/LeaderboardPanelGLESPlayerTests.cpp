// The leaderboard panel drawn by the running player on OpenGL ES (llvmpipe)
// and read back through the scene graph's rendering: the header, a friend's
// band, three ranks, the dashed separator where the ranks jump, the local
// player's band with its percentile and one more row, in the engine font's
// faces.
//
// The picture is Data/LeaderboardPanel.png, compared within one level per
// channel. To draw it anew (after a deliberate change of what the panel
// draws), run
//   OMBRA_UPDATE_GOLDEN=1 ../../build/Game/GamePlayerTests --gtest_filter='LeaderboardPanelOnGLES.*'
// in Game/Tests, then look at the picture before committing it.

#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Scene2D/Text/FontFormat.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Scene2D/Text/FontSpec.h"
#include "Game/Services/LeaderboardPanel.h"
#include "Game/Services/Platform.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Tests/Support/GLESPlayer.h"
#include "Game/Tests/Support/ShapePlayer.h"
#include "Game/Tests/Support/TweenPlayerTest.h"

namespace GameTests::shape_player::leaderboard_panel_gles_tests
{
namespace
{

using Game::ColorPair;
using Game::FontSpec;
using Game::Leaderboard;
using Game::LeaderboardEntry;
using Game::LeaderboardPanel;
using Game::LocaleInfo;
using Game::MapTheme;
using Game::TextId;
using quarn::Str;

// A 512 x 384 screen: the stage's 1024 x 768 units at half a pixel each.
class LeaderboardPanelOnGLES : public GLESPlayerTest<ShapeLibraryInPlayer>
{
protected:
    static constexpr int kWidth = 512;
    static constexpr int kHeight = 384;

    LeaderboardPanelOnGLES() : GLESPlayerTest(kWidth, kHeight)
    {
        m_ScreenWidth = kWidth;
        m_ScreenHeight = kHeight;
    }
    void SetUp() override
    {
        ResetTweenManager();
        GLESPlayerTest::SetUp();
        Game::ProfileStore::ResetInstance();
        m_Slots = Game::FontSlots::specs;
    }
    void TearDown() override
    {
        Game::FontSlots::specs = m_Slots;
        Game::ProfileStore::ResetInstance();
        Game::LocalisationManager::GetInstance()->SetCurrentTable(
            Game::LocalisationManager::GetInstance()->GetDefaultLocale());
        GLESPlayerTest::TearDown();
        ResetTweenManager();
    }

    static Ref<FontSpec> EngineFont(const char* name, std::int32_t bold, std::int32_t size)
    {
        auto spec = New<FontSpec>(Str(name), Str(Game::FontFormat::kFixedFontResource), bold, size);
        spec->Load();
        return spec;
    }

    static Ref<LocaleInfo> TestLocale()
    {
        auto locale = New<LocaleInfo>(Str("test-ltr"));
        const std::pair<TextId, const char*> texts[] = {
            {TextId::BoardRank, "Rank"},
            {TextId::BoardPlayer, "Player"},
            {TextId::BoardScore, "Score"},
            {TextId::BoardYou, "You"},
            {TextId::BoardTopPercent, "top {Number}%"},
            {TextId::BoardBottomPercent, "bottom {Number}%"},
        };
        for (const auto& [id, text] : texts)
        {
            auto forms = New<LocaleInfo::TextForms>();
            forms->Add(Str(text));
            locale->texts->Set(static_cast<std::int32_t>(id), forms);
        }
        return locale;
    }

    quarn::Handle<Game::FontRegistry::SpecList> m_Slots;
};

TEST_F(LeaderboardPanelOnGLES, HeaderRanksGapAndTheLocalBand)
{
    auto theme = New<MapTheme>();
    theme->mainColour = New<ColorPair>(Color32(240, 238, 232, 255), Color32(240, 238, 232, 255));
    auto backdrop = New<MeshObjectNode>(Library()->GetUnitSquare(), Layers()->GetLayer19Index(), 0);
    backdrop->set_ScaleX(512.0f);
    backdrop->set_ScaleY(384.0f);
    backdrop->set_Color(theme->GetColour()->Resolve(theme));
    Layers()->GetMainStack()->AddChild(backdrop);

    // Every slot the body face; the header and the numbers their own.
    Ref<FontSpec> body = EngineFont("BoardBody", 0, 30);
    Game::FontSlots::specs = New<Game::FontRegistry::SpecList>();
    for (std::int32_t slot = 0; slot < Game::FontSlots::kCount; ++slot)
        Game::FontSlots::specs->Add(body);
    (*Game::FontSlots::specs)[LeaderboardPanel::kHeaderFontSlot] = EngineFont("BoardHeader", 1, 34);
    (*Game::FontSlots::specs)[LeaderboardPanel::kLocalFontSlot] = EngineFont("BoardLocal", 1, 30);
    (*Game::FontSlots::specs)[LeaderboardPanel::kNumberFontSlot] = EngineFont("BoardNumber", 0, 28);
    Game::LocalisationManager::GetInstance()->SetCurrentTable(TestLocale());

    auto platform = New<Game::Platform>();
    platform->set_State(Game::PlatformState::SignedIn);
    auto board = New<Leaderboard>(Str("board"), nullptr);
    const struct
    {
        const char* name;
        std::int32_t kind;
        std::int32_t score;
        std::int32_t rank;
    } rows[] = {
        {"Ada", 0, 2950, 1}, {"Grace", 2, 2731, 2}, {"Linus", 0, 2688, 3}, {"", 1, 1204, 41}, {"Ken", 0, 1190, 42},
    };
    for (const auto& row : rows)
        board->AddEntry(New<LeaderboardEntry>(Str(row.name), row.kind, row.score, row.rank));
    board->total = 200;
    auto panel = New<LeaderboardPanel>(theme, nullptr, false);
    panel->Bind(board);
    board->Finish(true);
    panel->UpdateContentPosition(0.5f, 0.5f);
    Layers()->GetMainStack()->AddChild(panel);
    // The engine font renders the glyphs its labels asked for; the labels
    // are laid out again at the next update.
    RunFrames(3);
    Image image;
    ReadBack(image);
    png_file_test_support::ExpectMatchesGoldenPNG(image, "Player/Data/LeaderboardPanel.png");
    platform->set_State(Game::PlatformState::None);
}

}  // namespace
}  // namespace GameTests::shape_player::leaderboard_panel_gles_tests
