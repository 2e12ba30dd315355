// The map selection's cards drawn by the running player on OpenGL ES
// (llvmpipe) and read back: a playable card, a locked one and one new in the
// mode (columns), each at fade distances 0, 20 and 40 (rows, top down), on
// the map theme's backdrop.
//
// The picture is Data/MapCards.png, compared within one level per channel.
// To draw it anew (after a deliberate change of what the cards draw), run
//   OMBRA_UPDATE_GOLDEN=1 ../../build/Game/GamePlayerTests --gtest_filter='MapCardsOnGLES.*'
// in Game/Tests, then look at the picture before committing it.

#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Network/Maps/MapCatalog.h"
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
        Game::ProfileStore::GetInstance()->SetMode(0);
    }
};

TEST_F(MapCardsOnGLES, PlayableLockedAndNewCardsAtThreeFadeDistances)
{
    Ref<MapDefinition> playable = Game::MapCatalog::LoadMap(quarn::Str("test-river"));
    Ref<MapDefinition> locked = Game::MapCatalog::LoadMap(quarn::Str("test-river"));
    (*locked->unlockLists)[0]->Add(quarn::Str("no-such-achievement"));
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
}

}  // namespace
}  // namespace GameTests::widget_kit_player::map_card_gles_tests
