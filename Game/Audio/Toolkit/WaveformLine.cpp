/*
 * Turns an audio tap's sample block into line renderer points, either raw samples or a range of
 * spectrum bins. StartLine is the shared set-up and calls the virtual SetPointCount and DrawFlat,
 * so the spectrum version reuses it with its own sizes. The draw methods then move points whose
 * number was fixed during set-up.
 */
#include "Game/Audio/Toolkit/WaveformLine.h"

#include "ScriptingApi/Core/EngineObjectsGeneric.h"

namespace Game
{

using OmbraEngine::Vector3;
using quarn::Ref;

// ---- WaveformLine -----------------------------------------------------------------------

void WaveformLine::StartLine()
{
    // op_Implicit is the engine's liveness test, so a destroyed source counts as none.
    if (OmbraEngine::Object::op_Implicit(source))
        Bind();
    line = get_gameObject()->AddComponent<OmbraEngine::LineRenderer>();
    line->set_shadowCastingMode(OmbraEngine::Rendering::ShadowCastingMode::Off);
    line->set_receiveShadows(false);
    SetPointCount();
    line->set_startColor(startColor);
    line->set_endColor(endColor);
    line->set_startWidth(startWidth);
    line->set_endWidth(endWidth);
    line->set_material(material);
    line->set_useWorldSpace(false);
    if (flatAtStart)
        DrawFlat();
}

void WaveformLine::Start()
{
    StartLine();
}

void WaveformLine::SetPointCount()
{
    line->set_positionCount(samples->Length());
}

void WaveformLine::DrawData()
{
    const quarn::Array<float>& data = *samples;
    for (std::int32_t i = 0; i < data.Length(); ++i)
        line->SetPosition(i, Vector3(float(i) * xSpacing, data[i] * yScale, 0.0f));
}

void WaveformLine::DrawFlat()
{
    for (std::int32_t i = 0; i < samples->Length(); ++i)
        line->SetPosition(i, Vector3(float(i) * xSpacing, 0.0f, 0.0f));
}

// ---- SpectrumLine -----------------------------------------------------------------------

void SpectrumLine::Start()
{
    if (!analyzer)
        quarn::Throw<quarn::NullReferenceException>();
    // The bins must be read before StartLine, whose SetPointCount and DrawFlat calls use binCount.
    // lastBin is exclusive: a range of 4 to 20 gives 16 points, for bins 4 to 19.
    firstBin = analyzer->get_MinBin();
    lastBin = analyzer->get_MaxBin();
    binCount = lastBin - firstBin;
    StartLine();
}

void SpectrumLine::SetPointCount()
{
    line->set_positionCount(binCount);
}

void SpectrumLine::DrawData()
{
    // Leaving here also skips the clearing below, and the line keeps its previous points.
    if (!OmbraEngine::Object::op_Implicit(analyzer))
        return;
    analyzer->Analyze(samples);
    quarn::Array<float>& data = *samples;
    for (std::int32_t i = 0; i < binCount; ++i)
    {
        const std::int32_t bin = firstBin + i;
        if (bin < 0 || bin >= data.Length())
            quarn::Throw<quarn::IndexOutOfRangeException>();
        line->SetPosition(i, Vector3(float(i) * xSpacing, data[bin] * yScale, 0.0f));
    }
    // Clearing comes last because the points are read from the same block that was passed to
    // Analyze.
    for (float& sample : data)
        sample = 0.0f;
}

void SpectrumLine::DrawFlat()
{
    for (std::int32_t i = 0; i < binCount; ++i)
        line->SetPosition(i, Vector3(float(i) * xSpacing, 0.0f, 0.0f));
}

}  // namespace Game

QUARN_DEFINE(Game::WaveformLine);
QUARN_DEFINE(Game::SpectrumLine);
