// The managed metadata of the classes of CollectionInterfaces.h, compiled once here rather
// than in every source that includes the header.
#include "Platform/Quarn/CollectionInterfaces.h"

QUARN_DEFINE(quarn::IEnumerator);
QUARN_DEFINE(quarn::IEnumerable);
