#include "Platform/Quarn/EqualityComparer.h"

namespace quarn
{

Ref<StringComparer> StringComparer::get_OrdinalIgnoreCase()
{
    // Kept alive by the static (statics are roots).
    static OrdinalIgnoreCaseComparer* const instance = New<OrdinalIgnoreCaseComparer>().Get();
    return instance;
}

}  // namespace quarn

QUARN_DEFINE(quarn::StringComparer);
QUARN_DEFINE(quarn::OrdinalIgnoreCaseComparer);
