#pragma once
// Light-probe lookup: the scene's baked probes joined into a tetrahedral mesh
// that continues outside the probes' hull with open outer cells (a hull
// triangle extruded along per-probe rays); the walk that finds the cell
// holding a point and its blend weights; the interpolation of probe lighting
// at a point; and the index of the global-illumination module's probe sets
// by hash.
//
// Contract:
// - Probe data comes from files, so a mesh is validated once when it is set
//   (LightProbes::SetData, ValidateProbeTetrahedralization): every count and
//   index is bounded then. The walk itself only asserts, except that it
//   stops on a neighbour index outside the cell array, so a mesh that was
//   never validated cannot make it read out of bounds.
// - FindProbeTetrahedron keeps the last cell in its in/out index: the next
//   lookup for a nearby point starts there and takes a few steps only.
// - Read-only after set-up: any number of threads may look up at once, each
//   with its own hint.
// - No light-probes asset class is registered in this program, so
//   GetLightProbes answers null unless probes were installed with
//   SetSceneLightProbes (tests and the global-illumination module).

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Hashing/Hash128.h"
#include "Runtime/CoreServices/Math/SphericalHarmonics.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Math/Vector4.h"

// One cell. Inner cells: four probe indices, and the matrix maps
// (p - position of vertex 3) to the first three barycentric weights. Outer
// cells: three hull-triangle probes and a negative fourth index (-1: the
// extrusion polynomial is cubic and monic, any other negative value: it is
// quadratic); the matrix maps p to the coefficients (a, b, c) of that
// polynomial in t. Neighbour i lies across the face opposite vertex i.
struct ProbeTetrahedron
{
    int32_t indices[4] = {0, 0, 0, 0};
    int32_t neighbors[4] = {-1, -1, -1, -1};
    // Three columns of a 3x3 matrix, then a column of three constants.
    Vector3f matrix[4];

    bool IsOuterCell() const { return indices[3] < 0; }
    bool IsCubic() const { return indices[3] == -1; }
};

struct ProbeTetrahedralization
{
    ProbeTetrahedralization() : tetrahedra(kMemRenderer), hullRays(kMemRenderer), positions(kMemRenderer) {}

    dynamic_array<ProbeTetrahedron> tetrahedra;
    dynamic_array<Vector3f> hullRays;   // one per probe; read by outer cells only
    dynamic_array<Vector3f> positions;  // the probe count
};

// True when every cell names probes inside the position array (outer cells
// their first three, and then each of those has a hull ray) and every
// neighbour is a cell or negative (none). `reason` (may be null) receives
// the first fault.
bool ValidateProbeTetrahedralization(const ProbeTetrahedralization& mesh, const char** reason);

// Walks from `tetrahedron` (a value outside [0, count) starts at cell 0) to
// the cell that holds `position`, at most one step per cell. Writes the
// four weights (the fourth 0 in an outer cell) and, in an outer cell, the
// extrusion parameter t (0 otherwise). The walk stops when all weights are
// at least 0, when it oscillates between two cells, or on a neighbour outside
// the cell array; `tetrahedron` is the cell it stopped in. Nothing happens
// for a mesh without cells.
void FindProbeTetrahedron(const ProbeTetrahedralization& mesh, const Vector3f& position, int& tetrahedron,
                          Vector4f& weights, float& t);

// The weights of `position` in an outer cell: (0, 0, 0, -1) with t the
// signed distance measure when the point is on the inner side of the hull
// face; otherwise the barycentric weights in the hull triangle moved out
// along the rays to the root t of the cell's polynomial.
Vector4f OuterCellWeights(const ProbeTetrahedralization& mesh, const ProbeTetrahedron& cell, const Vector3f& position,
                          float& t);

// The extrusion parameter of t^3 + a t^2 + b t + c = 0: the smallest
// non-negative real root, or the largest root when none is non-negative.
double SolveOuterCellCubic(double a, double b, double c);
// The root (sqrt(b^2 - 4ac) - b) / 2a of a t^2 + b t + c = 0, -c / b when a
// is about 0, and 0 when there is no real root or b is about 0 too.
float SolveOuterCellQuadratic(float a, float b, float c);

// Barycentric weights of a point in the triangle (a, b, c), for the plane of
// the triangle; (1, 0, 0) for a degenerate triangle.
Vector3f BarycentricCoordinates(const Vector3f& point, const Vector3f& a, const Vector3f& b, const Vector3f& c);

// --- the probe-set index ---------------------------------------------------------------------

// One probe set of the global-illumination module as it lists them.
struct ProbeSetRange
{
    Hash128 hash;
    int32_t firstIndex = 0;
    int32_t count = 0;
};

struct ProbeSetIndexEntry
{
    Hash128 hash;
    Hash128 hashCopy;
    int32_t firstIndex = 0;
};

// Entries sorted by hash (two unsigned 64-bit halves, the first half first).
struct ProbeSetIndex
{
    ProbeSetIndex() : entries(kMemGI) {}
    dynamic_array<ProbeSetIndexEntry> entries;
};

void RebuildProbeSetIndex(const dynamic_array<ProbeSetRange>& sets, ProbeSetIndex& index);
// The first probe index of the set with that hash, or -1.
int FindProbeSetFirstIndex(const ProbeSetIndex& index, const Hash128& hash);

// --- the scene's probes -----------------------------------------------------------------------

// Per-probe occlusion of up to four lights: the light index of each entry
// (-1 none) and its occlusion.
struct LightProbeOcclusion
{
    int32_t lightIndex[4] = {-1, -1, -1, -1};
    float occlusion[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

// Where a lookup landed: the cell and the four weights.
struct LightProbeInterpolation
{
    int32_t tetrahedron = -1;
    Vector4f weights;
};

class LightProbes
{
public:
    LightProbes() : m_Coefficients(kMemRenderer), m_Occlusion(kMemRenderer) {}

    // Takes the mesh and its probe values once they are valid: the mesh
    // passes ValidateProbeTetrahedralization, one value per probe, and the
    // occlusion array is empty or also one per probe. Otherwise reports why
    // and keeps the previous data (false).
    bool SetData(ProbeTetrahedralization mesh, const dynamic_array<SphericalHarmonicsL2>& coefficients,
                 const dynamic_array<LightProbeOcclusion>& occlusion);

    const ProbeTetrahedralization& GetTetrahedralization() const { return m_Mesh; }
    int GetProbeCount() const { return int(m_Mesh.positions.size()); }
    bool HasOcclusion() const { return !m_Occlusion.empty(); }

    // Finds the cell of `position` from the hint; false (cell -1) without
    // cells.
    bool Interpolate(const Vector3f& position, int hint, LightProbeInterpolation& result) const;
    // The blend of the cell's probes (an outer cell blends its three).
    void GetInterpolatedSH(const LightProbeInterpolation& at, SphericalHarmonicsL2& result) const;
    // The occlusion of the four lights' channels: from one probe when
    // `occlusionProbe` is a probe index, otherwise blended over the cell;
    // 1 for channels no probe names and without occlusion data.
    Vector4f GetOcclusion(const LightProbeInterpolation& at, int occlusionProbe) const;

    // The global-illumination module's probe sets among these probes (their
    // first probe and count, in the probes' order) and the index of them by
    // hash, which the module places each probe set's output by.
    void SetProbeSets(const dynamic_array<ProbeSetRange>& sets);
    const dynamic_array<ProbeSetRange>& GetProbeSets() const { return m_ProbeSets; }
    const ProbeSetIndex& GetProbeSetIndex() const { return m_ProbeSetIndex; }

    // The realtime GI lighting of every probe (one record per probe), which
    // the module keeps up to date while it holds it. Taken only when its
    // record count is the probe count; null detaches it (the owner hands null
    // before the array goes). Either runs the light-probes-changed callbacks.
    bool SetProbeOutput(const dynamic_array<SphericalHarmonicsL2>* output);
    const dynamic_array<SphericalHarmonicsL2>* GetProbeOutput() const { return m_ProbeOutput; }

private:
    ProbeTetrahedralization m_Mesh;
    dynamic_array<SphericalHarmonicsL2> m_Coefficients;
    dynamic_array<LightProbeOcclusion> m_Occlusion;
    dynamic_array<ProbeSetRange> m_ProbeSets{kMemRenderer};
    ProbeSetIndex m_ProbeSetIndex;
    const dynamic_array<SphericalHarmonicsL2>* m_ProbeOutput = nullptr;
};

// The probes of the active scene, or null (see the contract).
LightProbes* GetLightProbes();
// Installs the scene's probes (null removes them) and runs the engine's
// light-probes-changed callbacks when they changed.
void SetSceneLightProbes(LightProbes* probes);
int GetLightProbeCount(const LightProbes* probes);
