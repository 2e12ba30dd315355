#include "Runtime/CoreServices/Memory/MemoryLabels.h"

namespace
{
// Label 110 is never allocated under; it prints as "Unused".
constexpr const char* kLabelNames[] = {
#define OMBRA_LABEL_NAME(name) #name,
    OMBRA_MEMORY_LABEL_TABLE(OMBRA_LABEL_NAME)
#undef OMBRA_LABEL_NAME
};
static_assert(sizeof(kLabelNames) / sizeof(kLabelNames[0]) == kMemLabelCount);
}  // namespace

const char* GetMemoryLabelName(MemoryLabel label)
{
    if (label < 0)
        return "Invalid";
    if (label >= kMemLabelCount)
        return "Custom";
    return kLabelNames[label];
}
