// SymbolOrder: the atlas cell of each station-type kind, -1 for anything that
// is not one kind, and the kind of each cell, 0 outside the order.

#include "Game/Scene2D/Drawables/SymbolOrder.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::symbol_order_tests
{

TEST(SymbolOrder, GivesEachKindItsPositionAndMinusOneForAnythingElse)
{
    struct Case
    {
        std::int32_t kind;
        std::int32_t index;
    };
    auto order = quarn::New<Game::SymbolOrder>();
    EXPECT_EQ(order->get_Count(), 10);
    for (const Case& row :
         {Case{1, 0}, Case{4, 1}, Case{2, 2}, Case{8, 3}, Case{16, 4}, Case{32, 5}, Case{64, 6}, Case{128, 7},
          Case{512, 8}, Case{256, 9}, Case{0, -1}, Case{3, -1}, Case{1024, -1}, Case{-1, -1}, Case{6, -1}})
        EXPECT_EQ(order->IndexOf(row.kind), row.index) << "kind " << row.kind;
}

TEST(SymbolOrder, GetAtGivesTheKindOfACellAndZeroOutsideTheOrder)
{
    struct Case
    {
        std::int32_t index;
        std::int32_t kind;
    };
    auto order = quarn::New<Game::SymbolOrder>();
    for (const Case& row :
         {Case{0, 1}, Case{1, 4}, Case{2, 2}, Case{8, 512}, Case{9, 256}, Case{10, 0}, Case{11, 0}, Case{-1, 0}})
        EXPECT_EQ(order->GetAt(row.index), row.kind) << "index " << row.index;
}

}  // namespace GameTests::symbol_order_tests
