#include "Game/App/AppMain.h"

#include "Game/Audio/SoundDirector.h"
#include "Game/UI/Widgets/FocusGroup.h"
#include "ScriptingApi/Player/Time.h"

namespace Game
{

void AppMain::Update()
{
    float deltaTime = OmbraEngine::Time::get_deltaTime();
    SoundDirector::GetInstance()->Update(deltaTime);
    // Last: the frame's touches and keys have reached every focus group.
    FocusGroup::ResetHandledKeys();
}

}  // namespace Game
