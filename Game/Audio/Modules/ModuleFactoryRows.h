#pragma once
// The module factory's rows for the modules of this folder: kinds 1
// (EventSample: ModeSampleModule), 2 (EventLayer: BurstSampleModule), 7
// (StepSample: ChordModule), 13 (StepSequence: SequenceModule) and 14
// (IntervalSample: IntervalSampleModule), installed when the game library
// loads. Every row reads its node's parameters with the graph as variable
// context and the defaults below; its module's filter is the node's pattern.
//
// Kinds 1 and 2 are their own graph elements. The others are played by a
// ModuleStepTrigger on a game object of its own under the graph's container,
// on the library's pulse of the node's rate (of the second pulse's family
// with altPulse); a rate outside 1 to SoundGraph::kMaxRate has no pulse, and
// a trigger without pulse never steps. The graph hands every element its
// bank (SetBank): a trigger takes it as its player and does not subscribe
// without one.
//
// Main thread only; the director and its library exist when a graph builds.

#include "Game/Audio/SoundGraph.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

// The node keys these rows read besides the graph's own (SoundGraphKeys).
namespace ModuleKeys
{
inline constexpr const char* kSample = "sample";
inline constexpr const char* kVariant = "variant";
inline constexpr const char* kLevel = "level";
inline constexpr const char* kPan = "pan";
inline constexpr const char* kPitch = "pitch";
inline constexpr const char* kLayers = "layers";
inline constexpr const char* kDuration = "duration";
inline constexpr const char* kSamples = "samples";
inline constexpr const char* kMode = "mode";
inline constexpr const char* kAmount = "amount";
inline constexpr const char* kBaseValue = "baseValue";
inline constexpr const char* kJitter = "jitter";
// The chord (kind 7) once per bar, on the bar's first step.
inline constexpr const char* kPerBar = "perBar";
inline constexpr const char* kSequenceStep = "sequenceStep";
inline constexpr const char* kSequenceLevel = "sequenceLevel";
inline constexpr const char* kSequenceLevels = "sequenceLevels";
inline constexpr const char* kSequenceOrder = "sequenceOrder";
inline constexpr const char* kIntervalMode = "intervalMode";
inline constexpr const char* kIntervalThreshold = "intervalThreshold";
inline constexpr const char* kStepList = "stepList";
inline constexpr const char* kOtherIntervals = "otherIntervals";
// The game's line, station, train, pattern and cue modules (their rows sit
// beside each module): line voices (kind 4), train events and voices
// (5, 6), line colours (10), the overflow alarm (11), prefixed samples
// (12), cues (3) and patterns (15).
inline constexpr const char* kSubdivisions = "subdivisions";
inline constexpr const char* kLineGain = "lineGain";
inline constexpr const char* kLinePass = "linePass";
inline constexpr const char* kLineSetting = "lineSetting";
inline constexpr const char* kSpeedValues = "speedValues";
inline constexpr const char* kCurveRange = "curveRange";
inline constexpr const char* kCurveStep = "curveStep";
inline constexpr const char* kMaxEvents = "maxEvents";
inline constexpr const char* kExtraSamples = "extraSamples";
inline constexpr const char* kReleaseTime = "releaseTime";
inline constexpr const char* kSelector = "selector";
inline constexpr const char* kLevelTable = "levelTable";
inline constexpr const char* kQueueSample = "queueSample";
inline constexpr const char* kQueueVariant = "queueVariant";
inline constexpr const char* kShift = "shift";
inline constexpr const char* kEffect = "effect";
inline constexpr const char* kEffectRange = "effectRange";
inline constexpr const char* kEffectMinimum = "effectMinimum";
inline constexpr const char* kEffectMaximum = "effectMaximum";
inline constexpr const char* kEffectIndex = "effectIndex";
inline constexpr const char* kSampleIndex = "sampleIndex";
inline constexpr const char* kVariantIndex = "variantIndex";
}  // namespace ModuleKeys

// Installs the rows (done once when the library loads; again is harmless).
void InstallModuleRows();

}  // namespace Game
