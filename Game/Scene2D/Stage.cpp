#include "Game/Scene2D/Stage.h"

namespace Game
{

Stage::Stage(quarn::Ref<quarn::String> stageName) : name(stageName), identityMatrix(quarn::New<Matrix2D>())
{
    stage = this;
    inverseMatrix = quarn::New<Matrix2D>();
    globalMatrix = quarn::New<Matrix2D>();
    globalInverseMatrix = quarn::New<Matrix2D>();
}

}  // namespace Game
