#include "ScriptingApi/Player/QualitySettings.h"

#include "ScriptingApi/Core/InternalCallFrame.h"

namespace OmbraEngine
{

ColorSpace QualitySettings::get_activeColorSpace()
{
    OMBRA_INTERNAL_CALL(std::int32_t(), "OmbraEngine.QualitySettings::get_activeColorSpace()");
    return static_cast<ColorSpace>(call());
}

}  // namespace OmbraEngine

QUARN_DEFINE(OmbraEngine::QualitySettings);
