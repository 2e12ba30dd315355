/*
 * Looks up in a small constant table how many components a kit input type sends and whether they
 * go as integers, and tests by exact comparison whether an input name is one of the two linkable
 * constants.
 */
#include "Runtime/ShadersMaterials/Procedural/SubstanceInput.h"

namespace
{
struct KitTypeRow
{
    int32_t kitType;
    SubstanceKitTypeInfo info;
};
constexpr KitTypeRow kKitTypes[] = {
    {kSubstanceKitFloat, {1, false}},   {kSubstanceKitFloat2, {2, false}},  {kSubstanceKitFloat3, {3, false}},
    {kSubstanceKitFloat4, {4, false}},  {kSubstanceKitInteger, {1, true}},  {kSubstanceKitInteger2, {2, true}},
    {kSubstanceKitInteger3, {3, true}}, {kSubstanceKitInteger4, {4, true}},
};
}  // namespace

SubstanceKitTypeInfo GetSubstanceKitTypeInfo(int32_t kitType)
{
    for (const KitTypeRow& row : kKitTypes)
        if (row.kitType == kitType)
            return row.info;
    // The image type 5 and unsupported types such as 6 have no row and end here with zero
    // components.
    return SubstanceKitTypeInfo{0, false};
}

bool IsSubstanceConstantInputName(const core::string& name)
{
    return name == kSubstanceOutputSizeInput || name == kSubstanceRandomSeedInput;
}
