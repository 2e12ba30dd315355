// The managed metadata of the classes of Enumerator.h, compiled once here rather
// than in every source that includes the header.
#include "Platform/Quarn/Enumerator.h"

QUARN_DEFINE(quarn::Enumerator);
