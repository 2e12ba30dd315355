#pragma once
// HintKinds: the profile keys of the game's hints. Each timed tip and each
// bubble class is one kind; the profile keeps one seen flag per key, so
// these names are part of the saved profile and never change with the
// classes' names. The profile reads back only the keys of its table
// (ProfileDataKeys::kHintKeys): every kind here is one of them.
// Main thread only.

namespace Game::HintKinds
{

// The timed tips: drawing a line, dragging a train onto a line, placing an
// item from the HUD.
inline constexpr const char* kTipA = "TipNodeA";
inline constexpr const char* kTipB = "TipNodeB";
inline constexpr const char* kTipC = "TipNodeC";
// Bubbles the game shows once: the shapes (D), the first two line lessons
// (E, keyed by its first bubble), the line editor's notes and a train
// dropped on a line that refused it.
inline constexpr const char* kHintD = "RendererTip";
inline constexpr const char* kHintE = "SecondaryTip";
inline constexpr const char* kLineStarted = "EditHintA";
inline constexpr const char* kLineExtended = "EditHintB";
inline constexpr const char* kEditRefused = "EditHintC";
inline constexpr const char* kItemDropped = "DropHint";

}  // namespace Game::HintKinds
