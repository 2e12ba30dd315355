#pragma once
// The probe data of a renderer's node: the probe anchor (the reflection probe
// it selects and the bounds the reflection probes are blended over), the
// light-probe proxy volume and the interpolated light probes.
//
// Contract: runs on the job that prepares the node (or the main thread for
// deferred renderers); it writes only the node and the renderer's
// light-probe search hint. The lookups it makes answer "none" while the
// scene has no probes of that kind (no proxy volume, reflection probe or
// light probe is ever created in this program).

class BaseRenderer;
struct RenderNode;

void FillRendererNodeProbes(BaseRenderer& renderer, RenderNode& node);
