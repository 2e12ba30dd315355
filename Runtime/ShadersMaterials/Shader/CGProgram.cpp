#include "Runtime/ShadersMaterials/Shader/CGProgram.h"

// The stored form is the text asset's: its transfer slots serve this class.
OMBRA_BIND_OBJECT_CLASS(CGProgram, nullptr, nullptr, nullptr);
