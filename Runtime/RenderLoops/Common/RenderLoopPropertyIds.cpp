#include "Runtime/RenderLoops/Common/RenderLoopPropertyIds.h"

// Static: the names are interned when the property names start up.
RenderLoopPropertyIds g_RenderLoopPropertyIds;
