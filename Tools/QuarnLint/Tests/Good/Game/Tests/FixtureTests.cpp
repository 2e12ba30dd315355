// A fixture that keeps managed objects in GC handles; locals, statics and
// plain structs may hold Refs.
#include <gtest/gtest.h>

struct Row
{
    Ref<Station> station;
};

class MenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Ref<Menu> local = New<Menu>();
        m_Menu = local;
    }
    static Ref<Menu> s_Shared;

    quarn::Handle<Menu> m_Menu;
    quarn::Handle<Map<int, Ref<Station>>> m_Stations;
};
