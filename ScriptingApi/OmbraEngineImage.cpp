// The image "OmbraEngine.dll": every namespace from OmbraEngine down belongs
// to it. The class headers are compiled here so that their registrations are
// part of the library.
#include "ScriptingApi/Core/Attributes.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Core/EngineString.h"
#include "ScriptingApi/Core/Exceptions.h"
#include "ScriptingApi/Core/InternalCallFrame.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Core/ScriptingUtils.h"
#include "ScriptingApi/Core/WWW.h"
#include "ScriptingApi/Core/YieldInstructions.h"
#include "ScriptingApi/Graphics/Camera.h"
#include "ScriptingApi/Loading/AssetBundleRequests.h"
#include "ScriptingApi/Loading/Resources.h"
#include "ScriptingApi/Loading/SceneManagement.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/Mathf.h"
#include "ScriptingApi/Math/ValueTypes.h"
#include "ScriptingApi/Math/Vectors.h"
#include "ScriptingApi/Player/Input.h"
#include "ScriptingApi/Player/PlayerPrefs.h"
#include "ScriptingApi/Player/Screen.h"
#include "ScriptingApi/Player/SocialPlatform.h"
#include "ScriptingApi/Player/Time.h"

QUARN_IMAGE("OmbraEngine.dll", "OmbraEngine");
