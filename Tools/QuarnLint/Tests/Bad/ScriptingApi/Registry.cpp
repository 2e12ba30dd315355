#include <memory>
#include <unordered_map>

#include "Platform/Quarn/Quarn.h"

namespace OmbraEngine {
// Native memory holding managed objects.
static std::unordered_map<int, quarn::Ref<quarn::String>> names;
static auto cache = std::make_shared<int>(1);
}  // namespace OmbraEngine
