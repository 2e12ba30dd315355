/*
 * Instantiates the Renderer transfer template defined in the header, once per backend.
 */
#include "Runtime/MeshRendering/Renderer/RendererStoredForm.h"

#include "Runtime/Persistence/Transfer/TransferBackends.h"

OMBRA_INSTANTIATE_TRANSFER(Renderer);
