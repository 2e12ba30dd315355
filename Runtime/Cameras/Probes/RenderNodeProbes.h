#pragma once
// The probe data of a renderer's node: the probe anchor (the reflection probe
// it selects and the bounds the reflection probes are blended over), the
// light-probe proxy volume and the interpolated light probes.
//
// Contract: runs on the job that prepares the node (or the main thread for
// deferred renderers); it writes only the node, the renderer's light-probe
// search hint and `nodeMemory` (the build job's own). The interpolated light
// probes the node points at are copied into `nodeMemory`, so they live as
// long as the node and never change under a render that reads them. The
// proxy-volume lookup answers "none": no proxy volume component exists in
// this program.

class BaseRenderer;
struct PageBlock;
struct RenderNode;

void FillRendererNodeProbes(BaseRenderer& renderer, RenderNode& node, PageBlock& nodeMemory);
