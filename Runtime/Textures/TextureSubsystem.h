#pragma once
// Start-up row of the texture objects (StartupStep::TextureObjects, near the
// end: only programs that link the textures install through it). Install
// creates the temporary render-texture pool and installs the device's seam
// into the textures (GfxTextureHooks); remove destroys the pool's textures
// and the pool and puts the previous seam back. Tests whose binaries do not
// link every row before it install the rows they need (through the persistent
// manager) and call the pair directly.

bool InstallTextureObjects();
void RemoveTextureObjects();
