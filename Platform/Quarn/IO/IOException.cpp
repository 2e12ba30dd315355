// The managed metadata of the classes of IOException.h, compiled once here rather
// than in every source that includes the header.
#include "Platform/Quarn/IO/IOException.h"

QUARN_DEFINE(quarn::IOException);
QUARN_DEFINE(quarn::EndOfStreamException);
QUARN_DEFINE(quarn::FileNotFoundException);
QUARN_DEFINE(quarn::DirectoryNotFoundException);
QUARN_DEFINE(quarn::UnauthorizedAccessException);
QUARN_DEFINE(quarn::ObjectDisposedException);
