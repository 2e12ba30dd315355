/*
 * Holds one cursor record in a function-local static, and writes both texture and hotspot pairs
 * together, raising the changed flag even when the values are equal.
 */
#include "Runtime/Player/Input/Cursor.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"

CursorRecord& GetCursorRecord()
{
    static CursorRecord s_Record;
    return s_Record;
}

void SetCursor(int32_t textureInstanceID, const Vector2f& hotspot)
{
    ASSERT_MAIN_THREAD();
    CursorRecord& record = GetCursorRecord();
    record.textureInstanceID = textureInstanceID;
    record.hotspot = hotspot;
    record.currentTextureInstanceID = textureInstanceID;
    record.currentHotspot = hotspot;
    record.changed = true;
}
