// ShapeKindTable: the position of each station-type kind in the order of the
// marker pictures, and -1 for anything that is not one kind.

#include "Game/Scene2D/Drawables/ShapeKindTable.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::shape_kind_table_tests
{

TEST(ShapeKindTable, GivesEachKindItsPositionAndMinusOneForAnythingElse)
{
    struct Case
    {
        std::int32_t kind;
        std::int32_t index;
    };
    auto table = quarn::New<Game::ShapeKindTable>();
    EXPECT_EQ(table->get_Count(), 10);
    for (const Case& row :
         {Case{1, 0}, Case{4, 1}, Case{2, 2}, Case{8, 3}, Case{16, 4}, Case{32, 5}, Case{64, 6}, Case{128, 7},
          Case{512, 8}, Case{256, 9}, Case{0, -1}, Case{3, -1}, Case{1024, -1}, Case{-1, -1}, Case{6, -1}})
        EXPECT_EQ(table->IndexOf(row.kind), row.index) << "kind " << row.kind;
}

}  // namespace GameTests::shape_kind_table_tests
