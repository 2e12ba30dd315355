/*
 * Locates a point in the probe mesh by walking from cell to cell, then blends the values of that
 * cell's probes. SetData must accept a mesh first, because the walk and the blends index probe
 * arrays without checking them again. Interpolate produces a cell and four weights, which
 * GetInterpolatedSH and GetOcclusion later turn into lighting and light occlusion. Outer cells
 * obtain their weights by solving a polynomial for how far the hull triangle must move along its
 * rays to reach the point. A process-wide pointer names the scene's probes, and replacing it
 * notifies listeners.
 */
#include "Runtime/Cameras/Probes/LightProbes.h"

#include <algorithm>
#include <cmath>

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"

namespace
{
// Borrowed, not owned: replacing the pointer destroys nothing, so the installer must pass null
// before its object goes away.
LightProbes* s_SceneLightProbes = nullptr;

// The sign is tested before the cast, since -1 converted to size_t would become a huge value.
bool IsIndexIn(int32_t index, size_t count)
{
    return index >= 0 && size_t(index) < count;
}

// Multiplies by the three columns only. The constant column matrix[3] is left out, and
// OuterCellWeights adds it itself.
Vector3f ApplyCellMatrix(const ProbeTetrahedron& cell, const Vector3f& v)
{
    return cell.matrix[0] * v.x + cell.matrix[1] * v.y + cell.matrix[2] * v.z;
}

// The four weights of `position` in one cell.
Vector4f CellWeights(const ProbeTetrahedralization& mesh, const ProbeTetrahedron& cell, const Vector3f& position,
                     float& t)
{
    t = 0.0f;
    if (cell.IsOuterCell())
        return OuterCellWeights(mesh, cell, position, t);
    // The matrix yields three weights relative to vertex 3, and the fourth is whatever brings the
    // sum to 1. At vertex 3 itself the offset is zero, giving (0, 0, 0, 1).
    const Vector3f w = ApplyCellMatrix(cell, position - mesh.positions[size_t(cell.indices[3])]);
    return Vector4f(w.x, w.y, w.z, 1.0f - w.x - w.y - w.z);
}

// The face to cross: the one opposite the smallest weight.
int SmallestWeightFace(const Vector4f& w)
{
    // Strict comparisons make ties fall to the later face: (0.5, -0.25, -0.25, 1) gives 2. The (0,
    // 0, 0, -1) of an outer cell's inner side gives 3, the neighbour across the hull triangle, so
    // the walk goes back inside.
    if (w.x < w.y && w.x < w.z && w.x < w.w)
        return 0;
    if (w.y < w.z && w.y < w.w)
        return 1;
    if (w.z < w.w)
        return 2;
    return 3;
}
}  // namespace

// --- validation --------------------------------------------------------------------------------

bool ValidateProbeTetrahedralization(const ProbeTetrahedralization& mesh, const char** reason)
{
    const char* fault = nullptr;
    const size_t probes = mesh.positions.size();
    const size_t cells = mesh.tetrahedra.size();
    for (const ProbeTetrahedron& cell : mesh.tetrahedra)
    {
        // An outer cell's fourth index is a negative marker for the kind of polynomial, so only
        // its first three are checked as probes.
        const int vertices = cell.IsOuterCell() ? 3 : 4;
        for (int i = 0; i < vertices && fault == nullptr; ++i)
            if (!IsIndexIn(cell.indices[i], probes))
                fault = "a cell names a probe that does not exist";
            else if (cell.IsOuterCell() && size_t(cell.indices[i]) >= mesh.hullRays.size())
                fault = "an outer cell names a probe without a hull ray";
        // Negative neighbours pass because they mean there is no cell across that face; the walk
        // ends there.
        for (int32_t neighbor : cell.neighbors)
            if (neighbor >= 0 && size_t(neighbor) >= cells && fault == nullptr)
                fault = "a cell names a neighbour that does not exist";
        if (fault != nullptr)
            break;
    }
    if (reason != nullptr)
        *reason = fault;
    return fault == nullptr;
}

// --- the walk ----------------------------------------------------------------------------------

void FindProbeTetrahedron(const ProbeTetrahedralization& mesh, const Vector3f& position, int& tetrahedron,
                          Vector4f& weights, float& t)
{
    const int count = int(mesh.tetrahedra.size());
    if (count == 0)
        return;
    if (tetrahedron < 0 || tetrahedron >= count)
        tetrahedron = 0;
    // The last two cells visited. For a walk A, B, A the third step finds A in beforePrevious and
    // stops, with the weights just computed for A.
    int previous = -1;
    int beforePrevious = -1;
    // Bounding the steps by the cell count ends the walk even when it circles through three or
    // more cells, which the two-step memory can't detect.
    for (int step = 0; step < count; ++step)
    {
        const ProbeTetrahedron& cell = mesh.tetrahedra[size_t(tetrahedron)];
        weights = CellWeights(mesh, cell, position, t);
        if (weights.x >= 0.0f && weights.y >= 0.0f && weights.z >= 0.0f && weights.w >= 0.0f)
            return;
        // Back where it was two steps ago: the point lies between the two
        // cells (on a shared face within rounding); either one will do.
        if (tetrahedron == beforePrevious)
            return;
        const int next = cell.neighbors[SmallestWeightFace(weights)];
        if (next < 0 || next >= count)
            return;
        beforePrevious = previous;
        previous = tetrahedron;
        tetrahedron = next;
    }
}

// Solves the 2x2 system of edge dot products by Cramer's rule. An offset perpendicular to the
// plane drops out of the products: with a = (0,0,0), b = (1,0,0), c = (0,1,0), the point (0.25,
// 0.5, 3) gives (0.25, 0.25, 0.5).
Vector3f BarycentricCoordinates(const Vector3f& point, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    const Vector3f v0 = b - a;
    const Vector3f v1 = c - a;
    const Vector3f v2 = point - a;
    const float d00 = Dot(v0, v0);
    const float d01 = Dot(v0, v1);
    const float d11 = Dot(v1, v1);
    const float d20 = Dot(v2, v0);
    const float d21 = Dot(v2, v1);
    const float denominator = d00 * d11 - d01 * d01;
    if (denominator == 0.0f)
        return Vector3f(1.0f, 0.0f, 0.0f);
    const float v = (d11 * d20 - d01 * d21) / denominator;
    const float w = (d00 * d21 - d01 * d20) / denominator;
    return Vector3f(1.0f - v - w, v, w);
}

double SolveOuterCellCubic(double a, double b, double c)
{
    // Substituting t = y - k removes the square term and leaves y^3 + 3m y + 2e = 0. The sign of
    // m^3 + e^2 then tells one real root from three, and every result subtracts k to return to t.
    const double k = a / 3.0;
    const double m = b / 3.0 - k * k;
    const double d = m * m * m;
    const double e = k * k * k - k * b / 2.0 + c / 2.0;
    const double discriminant = d + e * e;
    if (discriminant > 0.0)
    {
        // One real root, F + G - k with F G = -m. The cube root whose
        // argument adds two terms of one sign is taken directly and the
        // other derived from it, so nothing cancels and F = 0 (m = 0, e > 0)
        // gives -cbrt(c) rather than 0/0.
        const double s = std::sqrt(discriminant);
        const double big = e > 0.0 ? std::cbrt(-(s + e)) : std::cbrt(s - e);
        const double small = big != 0.0 ? -m / big : 0.0;
        return big + small - k;
    }
    const double r = std::sqrt(-d);
    if (r == 0.0)
        return -k;  // d = e = 0: the triple root
    // Three real roots by the trigonometric form. Rounding can push the ratio slightly past 1 in
    // magnitude, where acos would return NaN, hence the clamp.
    const double phi = std::acos(std::clamp(-e / r, -1.0, 1.0));
    const double rootOfR = std::cbrt(r);
    // Equals 2 * sqrt(-m), the amplitude shared by the three cosines. For t^3 - 7t + 6 it is about
    // 3.06 and the roots are 2, -3 and 1, so 1 is returned.
    const double s = rootOfR - m / rootOfR;
    const double roots[3] = {s * std::cos(phi / 3.0) - k, s * std::cos((phi + 6.2831854820251465) / 3.0) - k,
                             s * std::cos((phi + 12.566370964050293) / 3.0) - k};
    double smallestNonNegative = INFINITY;
    double largest = -INFINITY;
    for (double root : roots)
    {
        if (root >= 0.0)
            smallestNonNegative = std::min(smallestNonNegative, root);
        largest = std::max(largest, root);
    }
    return std::isfinite(smallestNonNegative) ? smallestNonNegative : largest;
}

float SolveOuterCellQuadratic(float a, float b, float c)
{
    // A nearly zero leading coefficient would make the division below blow up, so the equation is
    // treated as linear: (0, 2, -6) gives 3.
    if (std::fabs(a) < 1e-5f)
        return std::fabs(b) > 1e-5f ? -c / b : 0.0f;
    const float discriminant = b * b - 4.0f * a * c;
    if (discriminant < 0.0f)
        return 0.0f;
    return (std::sqrt(discriminant) - b) / (2.0f * a);
}

Vector4f OuterCellWeights(const ProbeTetrahedralization& mesh, const ProbeTetrahedron& cell, const Vector3f& position,
                          float& t)
{
    const size_t ia = size_t(cell.indices[0]), ib = size_t(cell.indices[1]), ic = size_t(cell.indices[2]);
    const Vector3f& a = mesh.positions[ia];
    const Vector3f& b = mesh.positions[ib];
    const Vector3f& c = mesh.positions[ic];
    // Sign of the distance from the hull triangle's plane, scaled by twice its area. It depends on
    // the winding of the three indices, so reordering them swaps inside and outside.
    const float side = Dot(position - a, Cross(c - a, b - a));
    if (side < 0.0f)
    {
        t = side;
        return Vector4f(0.0f, 0.0f, 0.0f, -1.0f);
    }
    // The polynomial's coefficients vary linearly with position, so each query gets its own
    // equation from the cell's precomputed matrix.
    const Vector3f coefficients = ApplyCellMatrix(cell, position) + cell.matrix[3];
    if (cell.IsCubic())
        t = float(SolveOuterCellCubic(coefficients.x, coefficients.y, coefficients.z));
    else
        t = SolveOuterCellQuadratic(coefficients.x, coefficients.y, coefficients.z);
    // At the root t the moved triangle's plane contains the position, so these weights describe it
    // within that triangle. A negative one sends the walk to the neighbouring cell on that side.
    const Vector3f w = BarycentricCoordinates(position, a + mesh.hullRays[ia] * t, b + mesh.hullRays[ib] * t,
                                              c + mesh.hullRays[ic] * t);
    return Vector4f(w.x, w.y, w.z, 0.0f);
}

// --- the scene's probes ------------------------------------------------------------------------

bool LightProbes::SetData(ProbeTetrahedralization mesh, const dynamic_array<SphericalHarmonicsL2>& coefficients,
                          const dynamic_array<LightProbeOcclusion>& occlusion)
{
    const char* reason = nullptr;
    if (!ValidateProbeTetrahedralization(mesh, &reason))
    {
        ErrorStringFormat("Light probe data is damaged: %s.", reason);
        return false;
    }
    if (coefficients.size() != mesh.positions.size() ||
        (!occlusion.empty() && occlusion.size() != mesh.positions.size()))
    {
        ErrorStringFormat("Light probe data is damaged: %zu probes with %zu values and %zu occlusion records.",
                          mesh.positions.size(), coefficients.size(), occlusion.size());
        return false;
    }
    // Members change only after both checks have passed, so a rejected call leaves the earlier
    // data whole.
    m_Mesh = std::move(mesh);
    m_Coefficients.assign(coefficients.begin(), coefficients.end());
    m_Occlusion.assign(occlusion.begin(), occlusion.end());
    return true;
}

bool LightProbes::Interpolate(const Vector3f& position, int hint, LightProbeInterpolation& result) const
{
    if (m_Mesh.tetrahedra.empty())
    {
        result.tetrahedron = -1;
        return false;
    }
    float t = 0.0f;
    // The result's cell doubles as the walk's in/out index: it starts as the hint and ends as the
    // cell found, which a caller can pass as its next hint.
    result.tetrahedron = hint;
    FindProbeTetrahedron(m_Mesh, position, result.tetrahedron, result.weights, t);
    return true;
}

void LightProbes::GetInterpolatedSH(const LightProbeInterpolation& at, SphericalHarmonicsL2& result) const
{
    // Clearing first means a result without a valid cell, such as -1, yields zero lighting rather
    // than stale values.
    result.Clear();
    if (!IsIndexIn(at.tetrahedron, m_Mesh.tetrahedra.size()))
        return;
    const ProbeTetrahedron& cell = m_Mesh.tetrahedra[size_t(at.tetrahedron)];
    const float weights[4] = {at.weights.x, at.weights.y, at.weights.z, at.weights.w};
    for (int i = 0; i < 4; ++i)
        if (cell.indices[i] >= 0)
            result.AddWeighted(m_Coefficients[size_t(cell.indices[i])], weights[i]);
}

Vector4f LightProbes::GetOcclusion(const LightProbeInterpolation& at, int occlusionProbe) const
{
    Vector4f result(1.0f, 1.0f, 1.0f, 1.0f);
    if (m_Occlusion.empty())
        return result;
    // Adds one probe's entries into the channels they name. The first contribution replaces the
    // default 1 with 0 before adding, so weights 0.5 and 0.5 with occlusions 0.4 and 0.8 give 0.6,
    // not 1.6.
    const auto addProbe = [&](int probe, float weight, bool* touched) {
        const LightProbeOcclusion& record = m_Occlusion[size_t(probe)];
        for (int entry = 0; entry < 4; ++entry)
        {
            const int channel = record.lightIndex[entry];
            if (channel < 0 || channel > 3)
                continue;
            if (!touched[channel])
                result[channel] = 0.0f;
            touched[channel] = true;
            result[channel] += record.occlusion[entry] * weight;
        }
    };
    bool touched[4] = {false, false, false, false};
    // A valid probe index takes precedence over the cell and counts with full weight; any other
    // value, such as -1, falls through to the blend.
    if (IsIndexIn(occlusionProbe, m_Occlusion.size()))
    {
        addProbe(occlusionProbe, 1.0f, touched);
        return result;
    }
    if (!IsIndexIn(at.tetrahedron, m_Mesh.tetrahedra.size()))
        return result;
    const ProbeTetrahedron& cell = m_Mesh.tetrahedra[size_t(at.tetrahedron)];
    const float weights[4] = {at.weights.x, at.weights.y, at.weights.z, at.weights.w};
    for (int i = 0; i < 4; ++i)
        if (cell.indices[i] >= 0)
            addProbe(cell.indices[i], weights[i], touched);
    return result;
}

void LightProbes::SetProbeSets(const dynamic_array<ProbeSetRange>& sets)
{
    // The sets keep the order they were given in, while the index is a separate copy sorted by
    // hash; both must change together.
    m_ProbeSets = sets;
    RebuildProbeSetIndex(m_ProbeSets, m_ProbeSetIndex);
}

bool LightProbes::SetProbeOutput(const dynamic_array<SphericalHarmonicsL2>* output)
{
    // Null always detaches: the owner must be able to take its array back.
    if (output != nullptr && output->size() != size_t(GetProbeCount()))
        return false;
    // Keeps only the pointer, so the array must outlive its attachment. Callbacks run after the
    // assignment and already see the new output.
    m_ProbeOutput = output;
    GetGlobalCallbacks().lightProbesChanged.Invoke();
    return true;
}

LightProbes* GetLightProbes()
{
    return s_SceneLightProbes;
}

void SetSceneLightProbes(LightProbes* probes)
{
    // Reinstalling the same object runs no callbacks, even if its data has changed since.
    if (probes == s_SceneLightProbes)
        return;
    s_SceneLightProbes = probes;
    GetGlobalCallbacks().lightProbesChanged.Invoke();
}

int GetLightProbeCount(const LightProbes* probes)
{
    return probes != nullptr ? probes->GetProbeCount() : 0;
}

// --- the probe-set index -------------------------------------------------------------------------

void RebuildProbeSetIndex(const dynamic_array<ProbeSetRange>& sets, ProbeSetIndex& index)
{
    index.entries.clear();
    index.entries.reserve(sets.size());
    for (const ProbeSetRange& set : sets)
        index.entries.push_back(ProbeSetIndexEntry{set.hash, set.hash, set.firstIndex});
    // The lookup's binary search relies on this order. Sets with equal hashes end up in no defined
    // order among themselves.
    std::sort(index.entries.begin(), index.entries.end(),
              [](const ProbeSetIndexEntry& a, const ProbeSetIndexEntry& b) { return a.hash < b.hash; });
}

int FindProbeSetFirstIndex(const ProbeSetIndex& index, const Hash128& hash)
{
    const auto found =
        std::lower_bound(index.entries.begin(), index.entries.end(), hash,
                         [](const ProbeSetIndexEntry& entry, const Hash128& sought) { return entry.hash < sought; });
    // lower_bound yields the first entry not less than the hash, which may be a different one:
    // among 10, 20 and 30, seeking 25 lands on 30 and gives -1.
    return found != index.entries.end() && found->hash == hash ? found->firstIndex : -1;
}
