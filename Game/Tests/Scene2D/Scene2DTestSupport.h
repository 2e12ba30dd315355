#pragma once
// What the scene-graph tests share: the framework's class-wide state for one
// test, nodes that carry a label and count their matrix updates, a stage hook
// kind that writes its activations into a log, a touch target node, and
// helpers that print a container's child order and check its links.

#include <string>
#include <vector>

#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Input/TouchManager.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Scene2D/Nodes/Stage.h"
#include "Game/Scene2D/Nodes/StageHook.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::scene2d
{

using quarn::New;
using quarn::Ref;

// The six values of two matrices equal to the bit.
inline void ExpectSame(const Ref<Game::Matrix2D>& m, const Ref<Game::Matrix2D>& n)
{
    EXPECT_EQ(m->a, n->a);
    EXPECT_EQ(m->b, n->b);
    EXPECT_EQ(m->c, n->c);
    EXPECT_EQ(m->d, n->d);
    EXPECT_EQ(m->tx, n->tx);
    EXPECT_EQ(m->ty, n->ty);
}

// A running framework for the length of a test: the behaviour instance, its
// screen manager (origin at the centre of a 1024 × 768 screen) and touch
// manager, two pixels per point. Everything is cleared again at the end.
class FrameworkScope
{
public:
    FrameworkScope()
    {
        Game::SceneFramework::instance = New<Game::SceneFramework>();
        Game::SceneFramework::ScreenManager = New<Game::SceneScreenManager>();
        Game::SceneFramework::ScreenManager->originX = 0.5f;
        Game::SceneFramework::ScreenManager->originY = 0.5f;
        Game::SceneFramework::ScreenManager->pixelWidth = 1024.0f;
        Game::SceneFramework::ScreenManager->pixelHeight = 768.0f;
        Game::SceneFramework::Touches = New<Game::TouchManager>();
        Game::SceneFramework::pixelsPerPoint = 2.0f;
        Game::SceneFramework::pointsPerPixel = 0.5f;
    }
    ~FrameworkScope()
    {
        Game::SceneFramework::instance = nullptr;
        Game::SceneFramework::ScreenManager = nullptr;
        Game::SceneFramework::Touches = nullptr;
        Game::SceneFramework::pixelsPerPoint = 0.0f;
        Game::SceneFramework::pointsPerPixel = 0.0f;
        EngineDouble::Reset();
    }
    FrameworkScope(const FrameworkScope&) = delete;
    FrameworkScope& operator=(const FrameworkScope&) = delete;
};

// A leaf node with a label that counts its matrix recomputations.
class Scene2DLeaf : public Game::SceneNode
{
public:
    explicit Scene2DLeaf(char label = '?') : label(label) {}
    void HandleMatrixUpdated() override { ++matrixUpdates; }

    char label;
    std::int32_t matrixUpdates = 0;

    QUARN_CLASS("GameTests", Scene2DLeaf, Game::SceneNode) {}
};

// The same for a container.
class Scene2DBox : public Game::SceneContainer
{
public:
    explicit Scene2DBox(char label = '?') : label(label) {}
    void HandleMatrixUpdated() override { ++matrixUpdates; }

    char label;
    std::int32_t matrixUpdates = 0;

    QUARN_CLASS("GameTests", Scene2DBox, Game::SceneContainer) {}
};

// A node that takes single touches and receives multi-touch arrays.
class Scene2DTouchLeaf final : public Game::SceneNode, public Game::SingleTouchTarget, public Game::MultiTouchTarget
{
public:
    bool TouchBegan(Ref<Game::SceneTouch>) override { return true; }
    void TouchMoved(Ref<Game::SceneTouch>) override {}
    void TouchEnded(Ref<Game::SceneTouch>) override {}
    void TouchCanceled(Ref<Game::SceneTouch>) override {}
    void ReceiveTouches(Ref<quarn::Array<Ref<Game::SceneTouch>>>) override {}

    QUARN_CLASS("GameTests", Scene2DTouchLeaf, Game::SceneNode)
    {
        QUARN_IMPLEMENTS(Game::SingleTouchTarget);
        QUARN_IMPLEMENTS(Game::MultiTouchTarget);
    }
};

// A count a delegate can capture.
class Scene2DCounter final : public quarn::Object
{
public:
    std::int32_t value = 0;
    QUARN_CLASS("GameTests", Scene2DCounter, quarn::Object) { QUARN_FIELD(value); }
};

using HookLog = quarn::List<std::int32_t>;

// A hook kind that writes +id into its log when activated and -id when
// deactivated.
class Scene2DProbeHook : public Game::StageHook
{
public:
    Scene2DProbeHook(Ref<HookLog> log, std::int32_t id) : log(log), id(id) {}
    void Activate() override { log->Add(id); }
    void Deactivate() override { log->Add(-id); }

    Ref<HookLog> log;
    std::int32_t id;

    QUARN_CLASS("GameTests", Scene2DProbeHook, Game::StageHook) {}
};

// A kind derived from it: a class of its own for RemoveHooksOfType.
class Scene2DOtherProbeHook final : public Scene2DProbeHook
{
public:
    using Scene2DProbeHook::Scene2DProbeHook;
    QUARN_CLASS("GameTests", Scene2DOtherProbeHook, Scene2DProbeHook) {}
};

inline std::vector<std::int32_t> Entries(const Ref<HookLog>& log)
{
    std::vector<std::int32_t> entries;
    for (std::int32_t i = 0; i < log->Count(); ++i)
        entries.push_back((*log)[i]);
    return entries;
}

inline char LabelOf(const Ref<Game::SceneNode>& node)
{
    if (auto leaf = quarn::As<Scene2DLeaf>(node))
        return leaf->label;
    if (auto box = quarn::As<Scene2DBox>(node))
        return box->label;
    return '?';
}

// The labels of the children, bottom to top, after checking that the list is
// consistent both ways (each child's container, the ends' outer links, the
// below links mirroring the above links); a broken list prints as such.
inline std::string Order(const Ref<Game::SceneContainer>& container)
{
    std::string order;
    Ref<Game::SceneNode> previous;
    for (Ref<Game::SceneNode> child = container->bottomChild; child; child = child->above)
    {
        if (child->below != previous || child->container != container)
            return "broken at " + order + LabelOf(child);
        order += LabelOf(child);
        previous = child;
    }
    if (container->topChild != previous)
        return "broken top after " + order;
    return order;
}

// A stage that is on the framework, as the framework's AddStage leaves it.
inline Ref<Game::Stage> StageOnFramework()
{
    Ref<Game::Stage> stage = New<Game::Stage>(quarn::Str("main"));
    stage->HandleAddedToStage();
    return stage;
}

}  // namespace GameTests::scene2d

QUARN_DEFINE_INLINE(GameTests::scene2d::Scene2DLeaf);
QUARN_DEFINE_INLINE(GameTests::scene2d::Scene2DBox);
QUARN_DEFINE_INLINE(GameTests::scene2d::Scene2DTouchLeaf);
QUARN_DEFINE_INLINE(GameTests::scene2d::Scene2DCounter);
QUARN_DEFINE_INLINE(GameTests::scene2d::Scene2DProbeHook);
QUARN_DEFINE_INLINE(GameTests::scene2d::Scene2DOtherProbeHook);
