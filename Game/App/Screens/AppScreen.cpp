// The managed metadata of AppScreen.h, compiled once here.
#include "Game/App/Screens/AppScreen.h"

QUARN_DEFINE(Game::AppScreen);
