#pragma once
// The process-wide cursor record: the cursor texture (an instance id, 0 for
// none) with its hotspot, the same pair as the current cursor, and whether
// it changed since a reader last cleared the flag.
//
// The player settings store the default cursor here when they load. Created
// on first use; main thread only.

#include <cstdint>

#include "Runtime/CoreServices/Math/Vector2.h"

struct CursorRecord
{
    int32_t textureInstanceID = 0;
    Vector2f hotspot;
    int32_t currentTextureInstanceID = 0;
    Vector2f currentHotspot;
    bool changed = false;
};

CursorRecord& GetCursorRecord();
// Sets the cursor and the current cursor, and marks the record changed.
void SetCursor(int32_t textureInstanceID, const Vector2f& hotspot);
