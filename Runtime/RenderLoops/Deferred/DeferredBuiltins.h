#pragma once
// The built-in shader values the deferred paths write straight into the
// device's block, by their index in the block (found once, by name; read
// only afterwards, from any thread).

struct DeferredBuiltinIndices
{
    DeferredBuiltinIndices();

    // Vectors.
    int ambient = 0;
    int lightmapFade = 0;
    int shadowFadeCenterAndType = 0;
    int lightShadowData = 0;
    int lightPositionRange = 0;
    int shadowOffsets0 = 0;  // the first of four in a row
    int lightmapST = 0;
    int dynamicLightmapST = 0;
    int lodFade = 0;
    int probesOcclusion = 0;
    int worldTransformParams = 0;
    // Matrices.
    int worldToLight = 0;
    int worldToShadow0 = 0;
};

const DeferredBuiltinIndices& GetDeferredBuiltins();
