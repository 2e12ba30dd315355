// A fixture that keeps managed objects in members gtest allocates with new.
#include <gtest/gtest.h>

class MenuTest : public ::testing::Test
{
protected:
    void SetUp() override { Ref<Menu> local = New<Menu>(); }

    Ref<Menu> m_Menu;
    quarn::Ref<Page> page = New<Page>();
};

class InPlayer : public GamePlayerTest
{
    Ref<Station> a, b;
    Ref<Map<int, Ref<Station>>> m_Stations;
};

class OnGLES : public GLESPlayerTest<HudPlayerTest>
{
    Ref<Theme> m_Theme;
};

// A shared map whose name does not end in "Test": TEST_F makes it a fixture,
// and a class deriving from it is one too.
class LineMap : public MapBase
{
    Ref<Line> line;
};

class EditScript : public LineMap
{
    Ref<Station> first;
};

TEST_F(LineMap, Draws) {}
