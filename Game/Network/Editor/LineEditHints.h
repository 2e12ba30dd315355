#pragma once
// LineEditHints: the notes the line editor gives the game's hint element on
// the map, which the tutorial reads: a line was started, a line end was
// picked up, and an edit was refused (the element shows its hint for that
// when the tutorial asks for it). The hint controller stands above the
// model, so it installs these entries at start-up; until it does, the
// notes go nowhere and the edits are the same either way.
// Main thread only.

#include "Platform/Quarn/Quarn.h"

namespace Game
{

struct LineEditHints
{
    void (*NoteLineStarted)(quarn::Ref<quarn::Object> game);
    void (*NoteLineExtended)(quarn::Ref<quarn::Object> game);
    void (*ShowRefusalHint)(quarn::Ref<quarn::Object> game);
};

inline LineEditHints g_LineEditHints = {
    [](quarn::Ref<quarn::Object>) {},
    [](quarn::Ref<quarn::Object>) {},
    [](quarn::Ref<quarn::Object>) {},
};

}  // namespace Game
