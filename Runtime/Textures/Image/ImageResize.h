#pragma once
// Filtered resize of CPU images (ImageBlitMode::FilteredResize): the image
// resize library stb_image_resize, compiled privately, through an
// intermediate format it can read. Shrinking axes use the Mitchell filter
// (byte formats) or a non-negative Mitchell variant of our own (float
// formats); growing and equal axes use the cubic B-spline.
//
// Images of the same size are copied without filtering. Formats without an
// intermediate (half formats, R8, RG16, YUY2, RGB9e5Float) leave the
// destination unchanged.

#include "Runtime/Textures/Image/Image.h"

void FilteredResize(const ImageReference& source, const ImageReference& destination);

// The non-negative Mitchell kernel: Mitchell-Netravali with B = C = 1/3,
// raised by 2/27 and scaled by 27/35 for |x| < 2, 0 beyond (unit area).
float MitchellNonNegativeKernel(float x);
