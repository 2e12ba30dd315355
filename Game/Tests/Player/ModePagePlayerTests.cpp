// The main menu's mode page in the running player, on the menu the start-up
// opens: the row and description a stored mode gives (a table), pressing
// the rows (the stored mode's row tells nobody, another recolours the demo
// lines through the profile's listeners), the page entered from the map
// selection and without a previous page (placement, the two stations, demo
// line 0 rebuilt), and the markers, read from the profile without adding to
// it.

#include <string>
#include <vector>

#include "Game/App/AppMain.h"
#include "Game/App/Menu/MainMenu.h"
#include "Game/App/Screens/MainMenuScreen.h"
#include "Game/App/Screens/ModePage.h"
#include "Game/Foundation/VectorMath.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Services/PlayerProfile.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Tests/Support/AppStartPlayer.h"

namespace GameTests::mode_page_player
{

// Counts the mode changes the profile tells it of.
class ModeCounter final : public quarn::Object, public Game::ProfileModeListener
{
public:
    std::vector<std::int32_t> modes;
    void OnModeChanged(std::int32_t mode) override { modes.push_back(mode); }

    QUARN_CLASS("GameTests", ModeCounter, quarn::Object) { QUARN_IMPLEMENTS(Game::ProfileModeListener); }
};

namespace
{

using Game::MainMenu;
using Game::ModePage;
using Game::ProfileStore;
using Game::TextId;
using OmbraEngine::Vector2;
using quarn::Ref;

class ModePageInPlayer : public AppStartPlayerTest
{
protected:
    // The menu the start-up opened (its demo network built).
    Ref<MainMenu> StartMenu()
    {
        Ref<Game::AppMain> app = StartApp({"ombra"});
        Ref<Game::MainMenuScreen> screen = quarn::As<Game::MainMenuScreen>(app->GetCurrentScreenObject());
        return screen ? screen->GetMenu() : nullptr;
    }
    static Ref<ProfileStore> Store() { return ProfileStore::GetInstance(); }
    // The row selected, -1 for none.
    static std::int32_t SelectedRow(const Ref<ModePage>& page)
    {
        for (std::int32_t mode = 0; mode < ModePage::kModeCount; ++mode)
            if ((*page->rows)[mode]->get_IsSelected())
                return mode;
        return -1;
    }
    // The description's text id, -1 for literal text (the empty one).
    static std::int32_t DescriptionId(const Ref<ModePage>& page)
    {
        return static_cast<std::int32_t>(page->GetDescription()->TextKey.key);
    }
    static std::int32_t Id(TextId id) { return static_cast<std::int32_t>(id); }
};

TEST_F(ModePageInPlayer, TheStoredModeSelectsItsRowAndDescription)
{
    Ref<MainMenu> menu = StartMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(quarn::As<ModePage>(menu->GetPage(MainMenu::kModePage))) << "the menu builds the page in slot 3";
    struct Case
    {
        std::int32_t stored;
        std::int32_t row;
        std::int32_t description;
    };
    const Case cases[] = {
        {0, 0, Id(TextId::ModeClassicInfo)},
        {1, 1, Id(TextId::ModeEndlessInfo)},
        {2, 2, Id(TextId::ModeExpertInfo)},
        {3, -1, -1},
        {-1, -1, -1},
    };
    for (const Case& c : cases)
    {
        Store()->SetMode(c.stored);
        auto page = quarn::New<ModePage>(menu);
        EXPECT_EQ(SelectedRow(page), c.row) << "stored mode " << c.stored;
        EXPECT_EQ(DescriptionId(page), c.description) << "stored mode " << c.stored;
        if (c.description < 0)
        {
            EXPECT_EQ(page->GetDescription()->get_Text()->ToUtf8(), "") << "stored mode " << c.stored;
        }
        const Ref<Game::ToggleTextButton> row = c.row < 0 ? Ref<Game::ToggleTextButton>() : (*page->rows)[c.row];
        EXPECT_EQ(page->GetRow(c.stored), row) << "stored mode " << c.stored;
        // A profile change to a mode outside 0-2 changes nothing.
        page->OnProfileChanged();
        EXPECT_EQ(SelectedRow(page), c.row) << "stored mode " << c.stored;
        page->Dispose();
    }
}

TEST_F(ModePageInPlayer, PressingARowStoresItsModeAndOnlyAChangeRecoloursTheDemoLines)
{
    Ref<MainMenu> menu = StartMenu();
    ASSERT_TRUE(menu);
    Store()->SetMode(0);
    Ref<ModePage> page = quarn::As<ModePage>(menu->GetPage(MainMenu::kModePage));
    ASSERT_TRUE(page);
    Ref<Game::MapPreview> preview = menu->GetPreview();
    auto counter = quarn::New<ModeCounter>();
    Store()->AddListener(counter);

    struct Press
    {
        std::int32_t row;
        std::vector<std::int32_t> heard;
        std::int32_t description;
    };
    const Press presses[] = {
        {0, {}, Id(TextId::ModeClassicInfo)},
        {2, {2}, Id(TextId::ModeExpertInfo)},
        {2, {2}, Id(TextId::ModeExpertInfo)},
        {1, {2, 1}, Id(TextId::ModeEndlessInfo)},
    };
    for (const Press& press : presses)
    {
        (*page->rows)[press.row]->Activate();
        EXPECT_EQ(counter->modes, press.heard) << "row " << press.row;
        EXPECT_EQ(Store()->GetMode(), press.row);
        EXPECT_EQ(SelectedRow(page), press.row);
        EXPECT_EQ(DescriptionId(page), press.description) << "row " << press.row;
        // Line 0 (this page) and line 3 (the preview) show the mode, lines 1
        // and 2 the other two in order.
        std::vector<std::int32_t> others;
        for (std::int32_t m = 0; m < 3; ++m)
            if (m != press.row)
                others.push_back(m);
        EXPECT_EQ(preview->GetDemoLine(0)->GetColorSlot(), press.row) << "row " << press.row;
        EXPECT_EQ(preview->GetDemoLine(3)->GetColorSlot(), press.row) << "row " << press.row;
        EXPECT_EQ(preview->GetDemoLine(1)->GetColorSlot(), others[0]) << "row " << press.row;
        EXPECT_EQ(preview->GetDemoLine(2)->GetColorSlot(), others[1]) << "row " << press.row;
    }
    Store()->RemoveListener(counter);
}

TEST_F(ModePageInPlayer, EnteringPlacesThePageMovesTheStationsAndRebuildsLineZero)
{
    Ref<MainMenu> menu = StartMenu();
    ASSERT_TRUE(menu);
    Ref<ModePage> page = quarn::As<ModePage>(menu->GetPage(MainMenu::kModePage));
    Ref<Game::MenuPage> select = menu->GetPage(MainMenu::kMapPage);
    ASSERT_TRUE(page && select);
    Ref<Game::TransitLine> line = menu->GetPreview()->GetDemoLine(0);
    ASSERT_TRUE(line);
    EXPECT_TRUE(page->GetStationA()->IsSpawningDisabled());
    EXPECT_TRUE(page->GetStationB()->IsSpawningDisabled());

    auto expectStationsAndLine = [&](const char* how) {
        const Vector2 at = page->GetPosition();
        const Vector2 a = page->LocalToMap(at.x, at.y, ModePage::kStationAOffset.x, ModePage::kStationAOffset.y);
        const Vector2 b = page->LocalToMap(at.x, at.y, ModePage::kStationBOffset.x, ModePage::kStationBOffset.y);
        EXPECT_NEAR(Vector2::Distance(page->GetStationA()->GetPosition(), a), 0.0f, 1e-3f) << how;
        EXPECT_NEAR(Vector2::Distance(page->GetStationB()->GetPosition(), b), 0.0f, 1e-3f) << how;
        ASSERT_EQ(line->GetLinkCount(), 1) << how;
        Ref<Game::Link> link = line->GetFirstLink();
        EXPECT_EQ(link->GetEnd0()->GetStation(), page->GetStationA()) << how;
        EXPECT_EQ(link->GetEnd1()->GetStation(), page->GetStationB()) << how;
        EXPECT_EQ(link->GetEnd0()->GetSlotAndLane().slot, ModePage::kSlotAtA) << how;
        EXPECT_EQ(link->GetEnd1()->GetSlotAndLane().slot, ModePage::kSlotAtB) << how;
        EXPECT_EQ(line->GetTrainCount(), 0) << how;
    };

    // From the map selection: beside it, turned 45 degrees further.
    menu->ShowPage(MainMenu::kMapPage, false, true);
    select->SetRotation(30.0f);
    menu->ShowPage(MainMenu::kModePage, false, true);
    const Vector2 expected =
        select->GetPosition() +
        Game::VectorMath::RotateDegrees(ModePage::kPlacementOffset.x, ModePage::kPlacementOffset.y, -30.0f);
    EXPECT_NEAR(Vector2::Distance(page->GetPosition(), expected), 0.0f, 1e-3f);
    EXPECT_NEAR(page->GetRotation(), 75.0f, 1e-4f);
    EXPECT_NEAR(page->GetScaleX(), ModePage::kPageScale, 1e-6f);
    expectStationsAndLine("from the map selection");

    // Without a previous page it keeps its place and still moves the
    // stations and rebuilds the line.
    page->SetPosition(100.0f, -50.0f);
    page->SetRotation(10.0f);
    page->Enter(nullptr);
    EXPECT_EQ(page->GetPosition(), Vector2(100.0f, -50.0f));
    EXPECT_NEAR(page->GetRotation(), 10.0f, 1e-4f);
    expectStationsAndLine("without a previous page");
}

TEST_F(ModePageInPlayer, MarkersShowTheModesAnyMapRecordsAndReadingThemAddsNoEntry)
{
    Ref<MainMenu> menu = StartMenu();
    ASSERT_TRUE(menu);
    Ref<ModePage> page = quarn::As<ModePage>(menu->GetPage(MainMenu::kModePage));
    ASSERT_TRUE(page);
    Ref<Game::PlayerProfile> profile = Store()->GetProfile();
    profile->maps->Clear();

    page->Enter(nullptr);
    for (std::int32_t mode = 0; mode < ModePage::kModeCount; ++mode)
        EXPECT_FALSE(page->IsMarkerShown(mode)) << "mode " << mode;
    EXPECT_EQ(profile->maps->Count(), 0) << "the markers add no progress entry";

    // A map whose progress records mode 1 (another, later map mode 2).
    Ref<Game::MapCatalog> catalogue = Game::MapCatalog::GetInstance();
    ASSERT_GE(catalogue->GetMapCount(), 2);
    Store()->GetOrCreateEntry(catalogue->GetMap(0)->GetId())->GetRecord(1);
    Store()->GetOrCreateEntry(catalogue->GetMap(catalogue->GetMapCount() - 1)->GetId())->GetRecord(2);
    // The selection has no say.
    (*page->rows)[0]->Activate();
    page->Enter(nullptr);
    EXPECT_FALSE(page->IsMarkerShown(0));
    EXPECT_TRUE(page->IsMarkerShown(1));
    EXPECT_TRUE(page->IsMarkerShown(2));
    EXPECT_EQ(profile->maps->Count(), 2);
}

}  // namespace
}  // namespace GameTests::mode_page_player

QUARN_DEFINE(GameTests::mode_page_player::ModeCounter);
