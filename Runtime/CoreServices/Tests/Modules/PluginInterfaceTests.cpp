// The native plug-in interface registry: lookup by id (both halves count),
// the first registration of an id stays, and the function table plug-ins get.

#include "Runtime/CoreServices/Modules/PluginInterfaces.h"

namespace plugin_interface_tests
{
TEST(PluginInterfaces, AnIdKeepsItsFirstPointer)
{
    int first = 1;
    int second = 2;
    const PluginInterfaceGUID id{0x1122334455667788ull, 0x99AABBCCDDEEFF00ull};
    EXPECT_EQ(GetPluginInterface(id), nullptr);
    EXPECT_TRUE(RegisterPluginInterface(id, &first));
    EXPECT_FALSE(RegisterPluginInterface(id, &second));
    EXPECT_EQ(GetPluginInterface(id), &first);

    // Ids that share one half are different ids.
    EXPECT_EQ(GetPluginInterface(PluginInterfaceGUID{id.high, id.low + 1}), nullptr);
    EXPECT_EQ(GetPluginInterface(PluginInterfaceGUID{id.high + 1, id.low}), nullptr);
}

TEST(PluginInterfaces, ThePluginFunctionTableUsesTheSameRegistry)
{
    int pointer = 3;
    int other = 4;
    const PluginInterfaces& table = GetPluginInterfaces();
    table.registerInterfaceSplit(0xA1, 0xB2, &pointer);
    table.registerInterface(PluginInterfaceGUID{0xA1, 0xB2}, &other);
    EXPECT_EQ(table.getInterface(PluginInterfaceGUID{0xA1, 0xB2}), &pointer);
    EXPECT_EQ(table.getInterfaceSplit(0xA1, 0xB2), &pointer);
    EXPECT_EQ(GetPluginInterface(PluginInterfaceGUID{0xA1, 0xB2}), &pointer);
}
}  // namespace plugin_interface_tests
