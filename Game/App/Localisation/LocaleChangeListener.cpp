// The managed metadata of the classes of LocaleChangeListener.h, compiled once here rather
// than in every source that includes the header.
#include "Game/App/Localisation/LocaleChangeListener.h"

QUARN_DEFINE(Game::LocaleChangeListener);
