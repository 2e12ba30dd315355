#pragma once
// BuildSwitches: the constant predicates of this build that code branches on,
// from every floor of the game; what each selects is said where it is read.
// This table is their only statement: AppMain's managed BuildSwitchA to
// BuildSwitchH and IsMobileBuild answer from it.
//
// kIsMobileBuild is true in this build: every per-build value (PlatformValue)
// reads its mobile entry.
//
// Development builds are every build but Release (those with the engine's
// debug assertions): the developer's tools (ScreenshotKey) are compiled only
// into them, under OMBRA_DEVELOPMENT_BUILD.

#if !defined(OMBRA_DEVELOPMENT_BUILD)
#if defined(OMBRA_ASSERTS) && OMBRA_ASSERTS
#define OMBRA_DEVELOPMENT_BUILD 1
#else
#define OMBRA_DEVELOPMENT_BUILD 0
#endif
#endif

namespace Game::BuildSwitches
{
inline constexpr bool kA = false;
inline constexpr bool kB = false;
inline constexpr bool kC = false;
inline constexpr bool kD = false;
inline constexpr bool kE = true;
inline constexpr bool kF = true;
inline constexpr bool kG = false;
inline constexpr bool kH = false;
inline constexpr bool kIsMobileBuild = true;
inline constexpr bool kIsDevelopmentBuild = OMBRA_DEVELOPMENT_BUILD != 0;
}  // namespace Game::BuildSwitches
