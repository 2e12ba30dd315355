#pragma once
// The mouse messages the engine sends by name to the game objects under the
// pointer: the one list of their names, for the dispatch and for the game's
// scripts that receive them (register a receiver under its name here, e.g.
// QUARN_METHOD_AS(kMouseMessageNames[int(MouseMessage::Down)], &Button::Press)).
//
// Order of one frame for one kind of hit: Down, or UpAsButton then Up, or
// Drag; then Exit, Enter, Over.

namespace OmbraEngine
{

enum class MouseMessage
{
    Down,        // the button went down over the object
    UpAsButton,  // released over the object that was pressed
    Up,          // released, wherever the pointer is, to the pressed object
    Drag,        // held since the press, every frame, to the pressed object
    Enter,       // the pointer came over the object
    Over,        // the pointer is over the object, every frame
    Exit,        // the pointer left the object (or it stopped being hit)
    Count,
};

inline constexpr const char* kMouseMessageNames[] = {
    "OnMouseDown", "OnMouseUpAsButton", "OnMouseUp", "OnMouseDrag", "OnMouseEnter", "OnMouseOver", "OnMouseExit",
};
static_assert(sizeof(kMouseMessageNames) / sizeof(kMouseMessageNames[0]) == int(MouseMessage::Count),
              "one name per mouse message");

}  // namespace OmbraEngine
