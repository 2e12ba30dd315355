#pragma once
// The exceptions of the class library's input and output: IOException and
// its kinds (System.IO), UnauthorizedAccessException for a path the process
// may not open, and ObjectDisposedException for a stream used after Close.

#include "Platform/Quarn/Exceptions.h"

namespace quarn
{

QUARN_EXCEPTION_CLASS("System.IO", IOException, SystemException, "I/O error occurred.");
QUARN_EXCEPTION_CLASS("System.IO", EndOfStreamException, IOException, "Unable to read beyond the end of the stream.");
QUARN_EXCEPTION_CLASS("System.IO", FileNotFoundException, IOException, "Unable to find the specified file.");
QUARN_EXCEPTION_CLASS("System.IO", DirectoryNotFoundException, IOException,
                      "Attempted to access a path that is not on the disk.");
QUARN_EXCEPTION_CLASS("System", UnauthorizedAccessException, SystemException,
                      "Attempted to perform an unauthorized operation.");
QUARN_EXCEPTION_CLASS("System", ObjectDisposedException, InvalidOperationException, "Cannot access a disposed object.");

}  // namespace quarn
