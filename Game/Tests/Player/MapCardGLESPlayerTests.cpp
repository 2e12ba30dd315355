// The map selection's cards drawn by the running player on OpenGL ES
// (llvmpipe) and read back: a playable card, a locked one and one new in the
// mode (columns), each at fade distances 0, 20 and 40 (rows, top down), on
// the map theme's backdrop.
//
// The map selection page drawn the same way over the menu map's preview
// world, once in a left-to-right and once in a right-to-left language, with
// its first card selected.
//
// The pictures are Data/MapCards.png, Data/MapSelectPage-en.png and
// Data/MapSelectPage-ar.png, compared within one level per channel.
// To draw them anew (after a deliberate change of what they show), run
//   OMBRA_UPDATE_GOLDEN=1 ../../build/Game/GamePlayerTests --gtest_filter='MapCardsOnGLES.*'
// in Game/Tests, then look at the picture before committing it.

#include <string>

#include "Game/App/Data/AchievementCatalogue.h"
#include "Game/App/Json/MapDataKeys.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Menu/MainMenu.h"
#include "Game/Hud/MapSelectPage.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Services/Platform.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Tests/Support/GLESPlayer.h"
#include "Game/Tests/Support/MapPlayerContent.h"
#include "Game/Tests/Support/WidgetKitPlayer.h"
#include "Game/UI/Widgets/Buttons/MapCard.h"

namespace GameTests::widget_kit_player::map_card_gles_tests
{
namespace
{

using Game::MapCard;
using Game::MapDefinition;

class CardsInPlayer : public WidgetKitPlayerTest
{
public:
    static player_test_data::ExtraContent SuiteContent() { return map_player_content::MapContent(); }
};

// A 512 x 384 screen: the stage's 1024 x 768 units at half a pixel each.
class MapCardsOnGLES : public GLESPlayerTest<CardsInPlayer>
{
protected:
    static constexpr int kWidth = 512;
    static constexpr int kHeight = 384;

    MapCardsOnGLES() : GLESPlayerTest(kWidth, kHeight)
    {
        m_ScreenWidth = kWidth;
        m_ScreenHeight = kHeight;
    }
    void SetUp() override
    {
        GLESPlayerTest::SetUp();
        if (IsSkipped())
            return;
        Game::LocalisationManager::GetInstance()->SetLocale(quarn::Str("en"));
        // A platform object of the process's own, not signed in (state 0):
        // the one an earlier test made stays current otherwise.
        m_Platform = New<Game::Platform>();
        Ref<Game::ProfileStore> store = Game::ProfileStore::GetInstance();
        store->SetMode(0);
        // The profile lives as long as the process: the pictures start from
        // a player without results and with nothing new.
        Ref<Game::MapCatalog> catalogue = Game::MapCatalog::GetInstance();
        for (std::int32_t i = 0; i < catalogue->GetMapCount(); ++i)
        {
            Ref<Game::MapProgress> progress = store->GetOrCreateEntry(catalogue->GetMap(i)->GetId());
            progress->ClearRecords();
            for (std::int32_t mode = 0; mode < 3; ++mode)
                progress->SetModeNew(mode, false);
        }
    }

    quarn::Handle<Game::Platform> m_Platform;
};

TEST_F(MapCardsOnGLES, PlayableLockedAndNewCardsAtThreeFadeDistances)
{
    Ref<MapDefinition> playable = Game::MapCatalog::LoadMap(quarn::Str("test-river"));
    Ref<MapDefinition> locked = Game::MapCatalog::LoadMap(quarn::Str("test-river"));
    // Locked behind an achievement of its own: the card names it.
    auto requirement = New<Game::AchievementDef>(Game::AchievementKind::Day, quarn::Str("test-river-day-30"));
    requirement->SetMapId(locked->GetId());
    requirement->SetDayTarget(30);
    Game::AchievementCatalogue::GetInstance()->definitions->Add(requirement);
    (*locked->unlockLists)[0]->Add(requirement->GetId());
    Ref<MapDefinition> fresh = Game::MapCatalog::LoadMap(quarn::Str("test-river"));
    fresh->id = quarn::Str("test-river-new");
    Game::ProfileStore::GetInstance()->GetOrCreateEntry(fresh->GetId())->SetModeNew(0, true);

    Ref<Game::Stage> stage = Stage();
    auto backdrop = New<MeshObjectNode>(Library()->GetUnitSquare(), Layers()->GetLayer19Index(), 1);
    backdrop->set_ScaleX(512.0f);
    backdrop->set_ScaleY(384.0f);
    backdrop->set_Color(playable->GetTheme()->GetColour()->Resolve(playable->GetTheme()));
    stage->AddChild(backdrop);

    const Ref<MapDefinition> columns[] = {playable, locked, fresh};
    const float distances[] = {0.0f, 20.0f, 40.0f};
    for (std::int32_t column = 0; column < 3; ++column)
        for (std::int32_t row = 0; row < 3; ++row)
        {
            Ref<MapCard> card = New<MapCard>(columns[column]->GetTheme(), columns[column], nullptr);
            card->set_Scale(0.36f);
            card->SetPosition(-420.0f + 320.0f * static_cast<float>(column), 300.0f - 250.0f * static_cast<float>(row));
            card->set_FocusBlend(1.0f);
            card->set_FadeDistance(distances[row]);
            stage->AddChild(card);
            card->Unsubscribe();
        }
    RunFrames(2);
    Image image;
    ReadBack(image);
    png_file_test_support::ExpectMatchesGoldenPNG(image, "Player/Data/MapCards.png");
    Game::ProfileStore::GetInstance()->GetOrCreateEntry(fresh->GetId())->SetModeNew(0, false);
    Game::AchievementCatalogue::GetInstance()->definitions->Remove(requirement);
}

TEST_F(MapCardsOnGLES, TheSelectionPageInBothDirections)
{
    for (const char* locale : {"en", "ar"})
    {
        SCOPED_TRACE(locale);
        Game::LocalisationManager::GetInstance()->SetLocale(quarn::Str(locale));
        Ref<MapDefinition> menuMap =
            Game::MapCatalog::GetInstance()->FindById(quarn::Str(Game::MapDataKeys::kMenuMapId));
        auto world = New<Game::WorldController>(menuMap, nullptr, 0, false);
        auto menu = New<Game::MainMenu>(New<Game::MapPreview>(world), nullptr);
        for (std::int32_t slot : {0, 3, 4})
            menu->SetPage(slot, New<Game::MenuPage>(menu));
        auto page = New<Game::MapSelectPage>(menu);
        menu->SetPage(2, page);
        menu->ShowPage(2, false, true);
        page->OnShown();
        auto backdrop = New<MeshObjectNode>(Library()->GetUnitSquare(), Layers()->GetLayer19Index(), 1);
        backdrop->set_ScaleX(512.0f);
        backdrop->set_ScaleY(384.0f);
        backdrop->set_Color(menuMap->GetTheme()->GetColour()->Resolve(menuMap->GetTheme()));
        Stage()->AddChild(backdrop);
        // The menu's camera on the page: the page's rotation undone, its
        // scale zoomed out, the page about the stage's centre.
        auto camera = New<Game::SceneContainer>();
        camera->set_Rotation(-page->GetRotation());
        camera->set_Scale(1.0f / page->GetScaleX());
        camera->AddChild(page->get_Back());
        camera->AddChild(page->get_Front());
        Stage()->AddChild(camera);
        page->Update(New<Game::TimeStep>());
        page->SetPosition(0.0f, 0.0f);
        RunFrames(4);
        page->Update(New<Game::TimeStep>());
        RunFrames(2);
        Image image;
        ReadBack(image);
        png_file_test_support::ExpectMatchesGoldenPNG(image,
                                                      "Player/Data/MapSelectPage-" + std::string(locale) + ".png");
        page->Dispose();
        Stage()->RemoveChild(backdrop);
        Stage()->RemoveChild(camera);
    }
}

}  // namespace
}  // namespace GameTests::widget_kit_player::map_card_gles_tests
