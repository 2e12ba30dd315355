#pragma once
// Image files on disk: the PNG writer the screenshot writer uses. It sits
// above the image library because it needs the file layer.

#include "Runtime/CoreServices/Strings/CoreString.h"

class ImageReference;

// Encodes the image as PNG (EncodeImageToPNG: RGB or RGBA by the format's
// alpha, the top row first) and writes the bytes to `path` through the file
// layer. False when encoding produced nothing or the file could not be
// written completely. Any thread.
bool WriteImageAsPNGFile(const ImageReference& image, const core::string& path);
