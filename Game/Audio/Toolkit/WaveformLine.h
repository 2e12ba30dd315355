#pragma once
// WaveformLine and SpectrumLine: channel taps that draw the latest audio
// block of their stream as a line with the engine's LineRenderer, in the
// game object's local space: WaveformLine one point per sample, SpectrumLine
// (through a SpectrumAnalyzer) one point per bin of the analyser's range.
//
// Contract:
// - Start binds the tap when a source is set, adds the line renderer to the
//   game object (no shadows), sizes it (SetPointCount), sets its colours,
//   widths and material, and draws the flat line when flatAtStart is set.
//   SpectrumLine reads its bin range from the analyser first (a missing
//   analyser raises NullReferenceException).
// - Drawing runs on the main thread from the tap's update (OnBlock draws the
//   block, OnSilence the flat line), inside the window in which the tap's
//   sample block belongs to the main thread; it sets one point per sample or
//   bin and allocates nothing.
// - Waveform point i = (i x xSpacing, samples[i] x yScale, 0); the flat line
//   has 0 for every y.
// - Spectrum: with a live analyser, the block is analysed in place, point i
//   = (i x xSpacing, samples[firstBin + i] x yScale, 0) for i below binCount,
//   and the block is cleared; a destroyed analyser skips the drawing. A bin
//   range beyond the block stops at the first bin outside it, reads nothing
//   there and raises IndexOutOfRangeException.

#include <cstdint>

#include "Game/App/Audio/ChannelTap.h"
#include "Game/Audio/Toolkit/SpectrumAnalysis.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Rendering/LineRenderer.h"
#include "ScriptingApi/Rendering/Materials.h"

namespace Game
{

class WaveformLine : public ChannelTap
{
public:
    void Start();
    quarn::Ref<OmbraEngine::LineRenderer> GetLine() const { return line; }

    virtual void SetPointCount();
    virtual void DrawData();
    virtual void DrawFlat();
    void OnBlock() override { DrawData(); }
    void OnSilence() override { DrawFlat(); }

    OmbraEngine::Color startColor;
    OmbraEngine::Color endColor;
    float startWidth = 1.0f;
    float endWidth = 1.0f;
    float xSpacing = 0.01f;
    float yScale = 5.0f;
    quarn::Ref<OmbraEngine::Material> material;
    bool flatAtStart = false;
    quarn::Ref<OmbraEngine::LineRenderer> line;

    QUARN_CLASS("Game", WaveformLine, ChannelTap)
    {
        using quarn::FieldFlags;
        using quarn::MethodFlags;
        QUARN_FIELD(startColor);
        QUARN_FIELD(endColor);
        QUARN_FIELD(startWidth);
        QUARN_FIELD(endWidth);
        QUARN_FIELD(xSpacing);
        QUARN_FIELD(yScale);
        QUARN_FIELD(material);
        QUARN_FIELD(flatAtStart);
        QUARN_FIELD(line, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_METHOD(Start, MethodFlags::Virtual);
        QUARN_METHOD(GetLine);
        QUARN_METHOD(SetPointCount, MethodFlags::Virtual);
        QUARN_METHOD(DrawData, MethodFlags::Virtual);
        QUARN_METHOD(DrawFlat, MethodFlags::Virtual);
    }

protected:
    // The tap's binding and the line's set-up.
    void StartLine();
};

class SpectrumLine final : public WaveformLine
{
public:
    void Start();
    void SetPointCount() override;
    void DrawData() override;
    void DrawFlat() override;

    quarn::Ref<SpectrumAnalyzer> analyzer;
    std::int32_t firstBin = 0;
    std::int32_t lastBin = 0;
    std::int32_t binCount = 0;

    QUARN_CLASS("Game", SpectrumLine, WaveformLine)
    {
        using quarn::FieldFlags;
        using quarn::MethodFlags;
        QUARN_FIELD(analyzer);
        QUARN_FIELD(firstBin, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(lastBin, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(binCount, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_METHOD(Start, MethodFlags::Virtual);
        QUARN_METHOD(SetPointCount, MethodFlags::Virtual);
        QUARN_METHOD(DrawData, MethodFlags::Virtual);
        QUARN_METHOD(DrawFlat, MethodFlags::Virtual);
    }
};

}  // namespace Game
