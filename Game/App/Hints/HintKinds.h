#pragma once
// HintKinds: the profile keys of the game's hints. Each timed tip and each
// bubble class is one kind; the profile keeps one seen flag per key, so
// these names are part of the saved profile and never change with the
// classes' names. Keys the game no longer knows (an older profile's) stay
// in the profile and are never asked for.
// Main thread only.

namespace Game::HintKinds
{

// The timed tips: drawing a line, dragging a train onto a line, placing an
// item from the HUD.
inline constexpr const char* kTipA = "TipDrawLine";
inline constexpr const char* kTipB = "TipPlaceTrain";
inline constexpr const char* kTipC = "TipPlaceItem";
// Bubbles the game shows once: the shapes (D), the first two line lessons
// (E, keyed by its first bubble), the line editor's notes and a train
// dropped on a line that refused it.
inline constexpr const char* kHintD = "HintShapes";
inline constexpr const char* kHintE = "HintFirstLine";
inline constexpr const char* kLineStarted = "HintLineStarted";
inline constexpr const char* kLineExtended = "HintLineExtended";
inline constexpr const char* kEditRefused = "HintEditRefused";
inline constexpr const char* kItemDropped = "HintItemDropped";

}  // namespace Game::HintKinds
