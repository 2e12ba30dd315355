/*
 * Holds the operation list of the graphics device against the class it describes. The list macro
 * is expanded into member pointers, VirtualSlot turns them into virtual table positions, and these
 * are compared with the list index. The name table and the state-change table are read with that
 * same index, so an operation inserted or moved in one place but not the others shows up as a
 * mismatch here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "Runtime/GfxDevice/GfxDevice.h"

namespace gfx_device_operations_tests
{
// The slot of a virtual member in the Itanium ABI: a pointer to a virtual
// member function holds 1 + its byte offset in the virtual table.
template <class Member>
std::ptrdiff_t VirtualSlot(Member member)
{
    // A member function pointer is two words in this ABI, the second being the adjustment of the
    // object pointer. The static_assert below stops the build where a member pointer has another
    // size.
    struct Representation
    {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    };
    static_assert(sizeof(Member) == sizeof(Representation));
    Representation representation;
    std::memcpy(&representation, &member, sizeof(member));
    // An even value is the plain address of a non-virtual function, hence -1. Slot 3 with 8-byte
    // pointers has offset 24 and is stored as 25, and (25 - 1) / 8 gives 3 again.
    if ((representation.pointer & 1) == 0)
        return -1;
    return static_cast<std::ptrdiff_t>((representation.pointer - 1) / sizeof(void*));
}

TEST(GfxDeviceOperations, TheInterfaceHas229SlotsInTheListedOrder)
{
    // That ABI gives a virtual destructor two entries, which leaves 227 interface operations with
    // the list indexes 0 to 226.
    EXPECT_EQ(kGfxDeviceDestructorSlots + kGfxDeviceInterfaceOperationCount, 229);
    // The virtual table holds the destructors first, then every operation in
    // the order of the list, the extension block after the interface's last.
    std::vector<std::ptrdiff_t> slots;
// The cast picks the overload by the listed return type and parameters, so an entry that matches
// no declaration fails to compile.
#define OMBRA_TEST_SLOT(Kind, Log, Ret, Name, Params, Args, Value) \
    slots.push_back(VirtualSlot(static_cast<Ret(GfxDevice::*) Params>(&GfxDevice::Name)));
    OMBRA_GFX_DEVICE_OPERATIONS(OMBRA_TEST_SLOT)
#undef OMBRA_TEST_SLOT
    ASSERT_EQ(slots.size(), static_cast<std::size_t>(kGfxDeviceOperationCount));
    for (std::size_t i = 0; i < slots.size(); ++i)
        EXPECT_EQ(slots[i], static_cast<std::ptrdiff_t>(i) + kGfxDeviceDestructorSlots) << kGfxDeviceOperationNames[i];
}

TEST(GfxDeviceOperations, NamesAreUniqueAndKeepTheGroupsInOrder)
{
    // The set drops duplicates, so a repeated name makes it smaller than the operation count.
    std::set<std::string> names(kGfxDeviceOperationNames, kGfxDeviceOperationNames + kGfxDeviceOperationCount);
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kGfxDeviceOperationCount));
    struct Landmark
    {
        int slot;
        const char* name;
    };
    // These numbers are list indexes, without the destructor entries: index 226 closes the
    // interface and 227 opens the extension block.
    const Landmark landmarks[] = {
        {0, "InvalidateState"},        {6, "Clear"},
        {26, "SetWorldMatrixAndType"}, {38, "SetViewport"},
        {54, "CreateBuffer"},          {78, "CreateRenderColorSurface"},
        {106, "CreateTextureID"},      {123, "IsReadyToRender"},
        {140, "ImmediateVertex"},      {179, "CreateComputeBufferID"},
        {206, "SetStereoTarget"},      {226, "SetRenderTargetsImpl"},
        {227, "SetStencilRef"},        {230, "GetDrawJobCount"},
    };
    for (const Landmark& landmark : landmarks)
        EXPECT_STREQ(kGfxDeviceOperationNames[landmark.slot], landmark.name) << landmark.slot;
}

TEST(GfxDeviceOperations, QueriesAreNotStateChanges)
{
    for (const char* query : {"GetViewport", "GetWorldViewMatrix", "GetSRGBWrite", "IsValidState", "GetFrameToken"})
    {
        const auto* found = std::find_if(kGfxDeviceOperationNames, kGfxDeviceOperationNames + kGfxDeviceOperationCount,
                                         [&](const char* name) { return std::strcmp(name, query) == 0; });
        // An unknown name yields the end pointer, which must not be used as an index below.
        ASSERT_NE(found, kGfxDeviceOperationNames + kGfxDeviceOperationCount) << query;
        EXPECT_FALSE(kGfxDeviceOperationChangesState[found - kGfxDeviceOperationNames]) << query;
    }
}
}  // namespace gfx_device_operations_tests
