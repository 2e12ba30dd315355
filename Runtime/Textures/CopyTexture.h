#pragma once
// Texture copy: texels between two textures on the GPU and, where both keep
// a readable CPU copy (2-D textures, 2-D arrays, volumes), between those
// copies too, so that both stay consistent. Three forms: whole textures, one
// element (every mip, or one mip), and a rectangle of one mip of one element.
//
// Contract:
// - Main thread. Every check failure is reported as an error for the source
//   texture (no object for the null checks) and answers false without
//   touching either texture; a CPU-side size mismatch fails before the GPU
//   copy is issued.
// - Sizes compared are the GPU sizes; the CPU copies are located by the data
//   sizes and formats.

class Texture;

bool CopyTexture(Texture* source, Texture* destination);
bool CopyTextureElement(Texture* source, int sourceElement, Texture* destination, int destinationElement);
bool CopyTextureElementMip(Texture* source, int sourceElement, int sourceMip, Texture* destination,
                           int destinationElement, int destinationMip);
bool CopyTextureRegion(Texture* source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width,
                       int height, Texture* destination, int destinationElement, int destinationMip, int destinationX,
                       int destinationY);
