// The image "OmbraEngine.dll": every namespace from OmbraEngine down belongs
// to it. The class headers are compiled here so that their registrations are
// part of the library.
#include "ScriptingApi/Core/Attributes.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Core/EngineString.h"
#include "ScriptingApi/Core/Exceptions.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/InternalCallFrame.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Core/PlayerPrefs.h"
#include "ScriptingApi/Core/Resources.h"
#include "ScriptingApi/Core/SceneManagement.h"
#include "ScriptingApi/Core/Screen.h"
#include "ScriptingApi/Core/SocialPlatform.h"
#include "ScriptingApi/Core/Time.h"
#include "ScriptingApi/Core/YieldInstructions.h"
#include "ScriptingApi/Math/Mathf.h"
#include "ScriptingApi/Math/ValueTypes.h"
#include "ScriptingApi/Math/Vectors.h"

QUARN_IMAGE("OmbraEngine.dll", "OmbraEngine");
