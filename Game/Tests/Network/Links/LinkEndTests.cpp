// Link ends and joints on a test world's stations: slots, lanes and anchor
// points, attaching (accepted and refused), detaching, joining links,
// joints exchanged when a link's kind changes, and continuation at a
// station. After every step of a chain each joint is held by each of its
// ends exactly once.

#include <cmath>
#include <string>

#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkJoint.h"
#include "Game/Network/Links/LinkKind.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"

namespace GameTests::link_end_tests
{
namespace
{

using Game::Link;
using Game::LinkEnd;
using Game::LinkJoint;
using Game::LinkKind;
using Game::SlotAndLane;
using Game::Station;
using Game::TransitLine;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

// A link whose router refuses every placement, to see SetStation undo one.
class RefusingLink final : public Link
{
public:
    // The owner and id go straight to Link, so a RefusingLink starts like an ordinary link and
    // differs only in how its routing ends.
    RefusingLink(Ref<TransitLine> owner, std::int32_t linkId) : Link(owner, linkId) {}
    bool TryRoute() override { return false; }

    QUARN_CLASS("GameTests", RefusingLink, Link) {}
};

// GoogleTest builds this fixture anew for each test, so links and joints of one test never reach
// the next. Stations a, b and c stand 100 apart on the line y = 0; d lies off that line at (300,
// 100), so a link to d can be told from the others by its y.
class LinkEndTest : public ::testing::Test
{
protected:
    // Declared ahead of the stations because their initialisers call it, and members are
    // initialised in the order of declaration.
    NetworkScope net;
    quarn::Handle<Station> a = net.AddStation(0, 0);
    quarn::Handle<Station> b = net.AddStation(100, 0);
    quarn::Handle<Station> c = net.AddStation(200, 0);
    quarn::Handle<Station> d = net.AddStation(300, 100);
};

// ---- Slots, lanes and anchor points ----

TEST_F(LinkEndTest, SetSlotKeepsTheLaneOnlyForTheSameSlot)
{
    // End 0 of a new line's first link is already attached to the station the line starts from.
    Ref<LinkEnd> end = net.NewLine(a)->GetLink(0)->GetEnd0();
    end->SetSlotAndLane(SlotAndLane(2, 1));
    ASSERT_TRUE(end->IsPlaced());

    // Slot 2 is the slot the end already has, so this call must change nothing: lane 1 and the
    // placed state survive.
    end->SetSlot(2);
    EXPECT_EQ(end->GetLane(), 1) << "the same slot keeps the lane";
    EXPECT_TRUE(end->IsPlaced());

    // A lane only has meaning within its slot, so going from 2 to 3 drops lane 1. Code that sets
    // both one by one has to set the slot first and the lane second.
    end->SetSlot(3);
    EXPECT_EQ(end->GetSlot(), 3);
    EXPECT_EQ(end->GetLane(), 0) << "another slot starts on lane 0";
    EXPECT_FALSE(end->IsPlaced()) << "and is not placed until a lane is set";
    // The end moved on its station, so its link has to recompute both the path and the tracks; the
    // end passes that on by itself.
    EXPECT_TRUE(end->GetLink()->NeedsLayout());
    EXPECT_TRUE(end->GetLink()->IsPathStale());
}

// A lane shifts the anchor 12 units per lane to the right of the slot's direction, seen from the
// station outwards. East is (1, 0) and its right is (0, -1), so lane 2 gives (0, -24). West faces
// the other way, so lane -1 there also lands below the station, at (0, -12).
TEST_F(LinkEndTest, AnchorPointsLieOnTheLaneAcrossTheSlot)
{
    struct Row
    {
        const char* name;
        std::int32_t slot;
        std::int32_t lane;
        Vector2 offset;
    };
    // One lane along a diagonal: 12 / sqrt(2), about 8.485 in x and in y.
    const float k = 0.70710677f * 12.0f;
    const Row rows[] = {
        {"lane 0 is the position", 5, 0, Vector2(0, 0)}, {"east, lane 2", 2, 2, Vector2(0, -24)},
        {"north, lane 1", 0, 1, Vector2(12, 0)},         {"west, lane -1", 6, -1, Vector2(0, -12)},
        {"north-east, lane -1", 1, -1, Vector2(-k, k)},
    };
    Ref<LinkEnd> end = net.NewLine(b)->GetLink(0)->GetEnd0();
    for (const Row& row : rows)
    {
        // The same end serves every row; slot and lane are both overwritten, so no row depends on
        // the one before.
        end->SetSlotAndLane(SlotAndLane(row.slot, row.lane));
        const Vector2 p = end->GetAnchorPoint();
        // Station b is at (100, 0), hence the 100 in x and nothing added in y.
        EXPECT_NEAR(p.x, 100 + row.offset.x, 1e-4f) << row.name;
        EXPECT_NEAR(p.y, row.offset.y, 1e-4f) << row.name;
    }
}

// ---- Attaching and detaching ----

TEST_F(LinkEndTest, AttachingBothEndsMakesALinkPending)
{
    // The frame counter is a static of the engine double; it is set here so that the attach frame
    // has a known value to be compared with.
    EngineDouble::s_FrameCount = 41;
    Ref<Link> link = net.NewLine(a)->GetLink(0);
    Ref<LinkEnd> end1 = link->GetEnd1();
    // A free position gives the end a place but no station, so the link stays Dangling and the
    // attach frame keeps -1, its value for an end that was never attached.
    end1->SetFreePosition(60, 20);
    EXPECT_EQ(link->GetKind(), LinkKind::Dangling);
    EXPECT_EQ(end1->GetAttachFrame(), -1);

    // Attaching routes the link, moves the end from (60, 20) onto b at (100, 0), notes the frame
    // and enters the end in b's list. The link turns Pending because both of its ends now have a
    // station.
    end1->SetStation(b);
    EXPECT_EQ(link->GetKind(), LinkKind::Pending);
    EXPECT_EQ(end1->GetStation(), b);
    EXPECT_EQ(end1->GetPosition().x, 100.0f);
    EXPECT_EQ(end1->GetAttachFrame(), 41);
    ASSERT_EQ(b->GetLinkEnds()->Count(), 1);
    EXPECT_EQ((*b->GetLinkEnds())[0], end1);
    EXPECT_EQ(a->GetLinkEnds()->Count(), 1) << "end 0 was attached when the line started";
    // Null is refused with an exception; it is no way to detach an end.
    EXPECT_TRUE(Raises<quarn::ArgumentNullException>([&] { end1->SetStation(nullptr); }));
}

TEST_F(LinkEndTest, ARefusedAttachmentFloatsAtTheOldPosition)
{
    Ref<TransitLine> line = net.NewLine(a);
    // Created directly with an id from the world, since a link the line makes itself would use the
    // real router and be accepted.
    auto link = New<RefusingLink>(line, net.world->TakeLinkId());
    Ref<LinkEnd> end = link->GetEnd1();
    Ref<LinkEnd> other = link->GetEnd0();
    // Written as fields to fix the state before the attachment; SetSlot would put the lane back to
    // 0.
    other->slot = 6;
    other->lane = -1;
    // Attached to b before, as a drag over b had it.
    end->station = b;
    // Station, position and b's list are set by hand and have to agree: SetStation later takes the
    // end out of the list of the station it leaves.
    end->x = 100;
    end->y = 0;
    end->hasPosition = true;
    end->slot = 3;
    b->AddLinkEnd(end);

    // Station c is at (200, 0). Position, slot and lane go back to what they were, so x is 100
    // again, but the old station does not: the end floats at b's place without belonging to b.
    end->SetStation(c);
    EXPECT_FALSE(end->GetStation()) << "the end floats again";
    EXPECT_EQ(end->GetPosition().x, 100.0f) << "where it was";
    EXPECT_EQ(end->GetSlot(), 3);
    EXPECT_EQ(end->GetLane(), 0);
    EXPECT_TRUE(end->IsPlaced());
    // Routing may choose slots for both ends, so undoing it covers the other end too, here back to
    // 6/-1.
    EXPECT_EQ(other->GetSlot(), 6) << "the other end takes back its slot";
    EXPECT_EQ(other->GetLane(), -1);
    EXPECT_EQ(b->GetLinkEnds()->Count(), 0) << "the station it left no longer lists it";
    EXPECT_EQ(c->GetLinkEnds()->Count(), 0);
    EXPECT_EQ(link->GetKind(), LinkKind::Dangling);
}

TEST_F(LinkEndTest, AttachTakesTheStoredSlotAndLane)
{
    EngineDouble::s_FrameCount = 7;
    Ref<LinkEnd> end = net.NewLine(a)->GetLink(0)->GetEnd1();
    // Unlike SetStation, Attach is given the slot and the lane and uses them as they are. The end
    // counts as placed at once, and the position, the attach frame and the station's list are
    // filled in the same call.
    end->Attach(d, SlotAndLane(5, -1));
    EXPECT_EQ(end->GetStation(), d);
    EXPECT_EQ(end->GetPosition().y, 100.0f);
    EXPECT_EQ(end->GetSlotAndLane(), SlotAndLane(5, -1));
    EXPECT_TRUE(end->IsPlaced());
    EXPECT_EQ(end->GetAttachFrame(), 7);
    EXPECT_EQ(d->GetLinkEnds()->Count(), 1);
}

TEST_F(LinkEndTest, DetachLeavesEveryJointWithoutTheEnd)
{
    // Four links meet at b: hub and third with their end 1, first and second with their end 0.
    // That gives hub's end one own joint and two secondary ones to let go of.
    Ref<Link> hub = NetworkScope::Finish(net.NewLine(a)->GetLink(0), b);
    Ref<Link> first = NetworkScope::Finish(net.NewLine(b, 1)->GetLink(0), c);
    Ref<Link> second = NetworkScope::Finish(net.NewLine(b, 2)->GetLink(0), d);
    Ref<Link> third = NetworkScope::Finish(net.NewLine(c, 3)->GetLink(0), b);
    Ref<LinkEnd> end = hub->GetEnd1();
    // Held as own joint by both ends, which makes it mutual. The end under test is at index 0 here
    // and at index 1 in the two extra joints, so both places in a joint are covered.
    auto own = New<LinkJoint>(end, first->GetEnd0());
    end->SetJoint(own);
    first->GetEnd0()->SetJoint(own);
    auto extra1 = New<LinkJoint>(second->GetEnd0(), end);
    second->GetEnd0()->SetJoint(extra1);
    end->AddSecondaryJoint(extra1);
    auto extra2 = New<LinkJoint>(third->GetEnd1(), end);
    third->GetEnd1()->SetJoint(extra2);
    end->AddSecondaryJoint(extra2);
    // An empty string means no faults. Checked before the detach, so that a mistake in this
    // hand-made setup is not taken for one in Detach.
    ASSERT_EQ(JointHoldingFaults({hub, first, second, third}), "");

    // Detach has to clear both directions: the joints forget the end, and the ends across them
    // drop the joints. Otherwise first, second and third would keep joints that lead nowhere.
    end->Detach();
    for (const Ref<LinkJoint>& joint : {own, extra1, extra2})
        EXPECT_EQ(joint->IndexOf(end), -1) << Utf8(joint->ToString());
    EXPECT_FALSE(end->GetJoint());
    EXPECT_EQ(end->GetSecondaryJointCount(), 0);
    EXPECT_FALSE(first->GetEnd0()->GetJoint());
    EXPECT_FALSE(second->GetEnd0()->GetJoint());
    EXPECT_FALSE(third->GetEnd1()->GetJoint());
    // The end lets go of its link as well as its station, so it is of no further use to hub.
    EXPECT_FALSE(end->GetLink());
    EXPECT_FALSE(end->GetStation());
    // Four ends were listed at b, and only the detached one leaves.
    EXPECT_EQ(b->GetLinkEnds()->Count(), 3) << "the other links' ends stay";
}

// ---- Joining links ----

TEST_F(LinkEndTest, JoinLinksHandsOutOwnAndSecondaryJoints)
{
    struct Row
    {
        const char* name;
        LinkKind first;
        LinkKind second;
        // True when that link's end holds the joint as its own, false when it only keeps it as a
        // secondary one. Two links of the same kind both own it; in a mixed pair the pending link
        // owns it and the built one keeps it aside.
        bool firstOwns;
        bool secondOwns;
    };
    const Row rows[] = {
        {"two pending links", LinkKind::Pending, LinkKind::Pending, true, true},
        {"a built link before a pending one", LinkKind::Built, LinkKind::Pending, false, true},
        {"a pending link before a built one", LinkKind::Pending, LinkKind::Built, true, false},
        {"two built links", LinkKind::Built, LinkKind::Built, true, true},
    };
    for (const Row& row : rows)
    {
        Ref<TransitLine> line = net.NewLine(a);
        Ref<Link> before = NetworkScope::Finish(line->GetLink(0), b);
        Ref<Link> after = NetworkScope::Finish(line->CreateLinkAt(b, 0), c);
        // Set as fields, so that JoinLinks alone decides who holds the joint; SetKind exchanges
        // joints itself.
        before->kind = row.first;
        after->kind = row.second;
        // linkA's end 1 meets linkB's end 0 at b.
        ASSERT_TRUE(LinkJoint::JoinLinks(before, after)) << row.name;
        Ref<LinkEnd> x = before->GetEnd1();
        Ref<LinkEnd> y = after->GetEnd0();
        // In the mixed rows only one end has an own joint, so it is taken from whichever end has
        // it.
        Ref<LinkJoint> joint = x->GetJoint() ? x->GetJoint() : y->GetJoint();
        ASSERT_TRUE(joint) << row.name;
        EXPECT_EQ(x->GetJoint() == joint, row.firstOwns) << row.name;
        EXPECT_EQ(y->GetJoint() == joint, row.secondOwns) << row.name;
        EXPECT_EQ(joint->IsMutual(), row.firstOwns && row.secondOwns) << row.name;
        EXPECT_EQ(JointHoldingFaults({before, after}), "") << row.name;
        // PrevLink and NextLink follow own joints only. A pending link after a built one finds its
        // predecessor, while the built link reports no next link.
        EXPECT_EQ(after->PrevLink(), row.secondOwns ? before : Ref<Link>()) << row.name;
        EXPECT_EQ(before->NextLink(), row.firstOwns ? after : Ref<Link>()) << row.name;
        // The stations' slots are free again for the next row.
        before->RemoveFromLine(false);
        after->RemoveFromLine(false);
    }
}

TEST_F(LinkEndTest, JoinLinksNeedsAStationTheLinksShare)
{
    Ref<Link> ab = NetworkScope::Finish(net.NewLine(a)->GetLink(0), b);
    Ref<Link> cd = NetworkScope::Finish(net.NewLine(c)->GetLink(0), d);
    // Stations a, b and c, d have nothing in common. The failed call must leave no trace, neither
    // an own nor a secondary joint on any of the four ends.
    EXPECT_FALSE(LinkJoint::JoinLinks(ab, cd));
    for (const Ref<Link>& link : {ab, cd})
        for (std::int32_t i = 0; i < 2; ++i)
        {
            EXPECT_FALSE(link->GetEnd(i)->GetJoint());
            EXPECT_EQ(link->GetEnd(i)->GetSecondaryJointCount(), 0);
        }

    // End 0 of linkA with end 1 of linkB is tried first.
    Ref<Link> ba = NetworkScope::Finish(net.NewLine(b)->GetLink(0), a);
    Ref<Link> ca = NetworkScope::Finish(net.NewLine(c)->GetLink(0), a);
    ASSERT_FALSE(LinkJoint::JoinLinks(ba, ca)) << "end 0 at b, end 1 at a: no shared end pair";
    // Link ab starts at a and ca ends there, so an end 0 meets an end 1. Above, ba and ca also
    // share a, but both by their end 1, and that pair is not joined.
    ASSERT_TRUE(LinkJoint::JoinLinks(ab, ca));
    EXPECT_EQ(ab->GetEnd0()->GetJoinedEnd(), ca->GetEnd1());
}

TEST_F(LinkEndTest, AttachJointFollowsTheKindOfTheLink)
{
    Ref<Link> link = NetworkScope::Finish(net.NewLine(a)->GetLink(0), b);
    auto joint = New<LinkJoint>(link->GetEnd1(), nullptr);
    // The kind passed in decides, not the kind of the link, which stays as it is through both
    // calls: Built files the joint as secondary, Pending makes it the own joint.
    link->GetEnd1()->AttachJoint(joint, LinkKind::Built);
    EXPECT_FALSE(link->GetEnd1()->GetJoint());
    EXPECT_EQ(link->GetEnd1()->GetSecondaryJointCount(), 1);
    link->GetEnd1()->AttachJoint(joint, LinkKind::Pending);
    EXPECT_EQ(link->GetEnd1()->GetJoint(), joint);
    EXPECT_EQ(link->GetEnd1()->GetSecondaryJointCount(), 0) << "SetJoint takes it out of the secondary list";
}

TEST_F(LinkEndTest, JointsNeedABendWhenTheLineTurnsMoreThanOneStep)
{
    struct Row
    {
        std::int32_t slotA;
        std::int32_t slotB;
        bool bendAllowed;
        bool needsBend;
    };
    // Steps are counted around the circle of eight slots: 2 and 5 are three apart and need a bend,
    // 0 and 7 are neighbours and need none. The last row repeats the slots of the first with bends
    // forbidden, which wins over the distance.
    const Row rows[] = {{2, 6, true, true},  {2, 5, true, true},  {2, 3, true, false},
                        {2, 2, true, false}, {0, 7, true, false}, {2, 6, false, false}};
    Ref<Link> link = NetworkScope::Finish(net.NewLine(a)->GetLink(0), b);
    Ref<Link> next = NetworkScope::Finish(net.NewLine(b)->GetLink(0), c);
    auto joint = New<LinkJoint>(link->GetEnd1(), next->GetEnd0());
    for (const Row& row : rows)
    {
        // The joint is made once; it reads the slots of its ends at each call, so moving the ends
        // is enough to change the answer.
        link->GetEnd1()->SetSlot(row.slotA);
        next->GetEnd0()->SetSlot(row.slotB);
        joint->SetBendAllowed(row.bendAllowed);
        EXPECT_EQ(joint->NeedsBend(), row.needsBend) << row.slotA << " to " << row.slotB;
    }
    // The constructor's second end has index 1. An end that is not part of the joint has no other
    // end, and an index past 1 raises.
    EXPECT_EQ(joint->IndexOf(next->GetEnd0()), 1);
    EXPECT_EQ(joint->GetOther(link->GetEnd1()), next->GetEnd0());
    EXPECT_FALSE(joint->GetOther(link->GetEnd0()));
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { joint->GetEnd(2); }));
}

// ---- Kinds exchange joints ----

TEST_F(LinkEndTest, BuildingAndRetiringExchangeOwnAndSecondaryJoints)
{
    Ref<TransitLine> line = net.NewLine(a);
    Ref<Link> built = NetworkScope::Finish(line->GetLink(0), b);
    built->SetKind(LinkKind::Built);
    // ExtendFrom already creates the joint at b; the pending edit owns it and the built link lists
    // it as secondary.
    Ref<Link> edit = line->ExtendFrom(built, false, true);
    NetworkScope::Finish(edit, c);
    ASSERT_EQ(edit->GetKind(), LinkKind::Pending);
    Ref<LinkJoint> joint = edit->GetEnd0()->GetJoint();
    ASSERT_TRUE(joint);
    EXPECT_EQ(built->GetEnd1()->GetSecondaryJointCount(), 1) << "a built link keeps an edit's joint aside";
    EXPECT_EQ(JointHoldingFaults({built, edit}), "");

    // Building the edit moves the joint from the secondary list of the other link to its own
    // place, so it is held there once and not twice.
    edit->SetKind(LinkKind::Built);
    EXPECT_TRUE(joint->IsMutual()) << "two built links own their joint both";
    EXPECT_EQ(built->GetEnd1()->GetSecondaryJointCount(), 0);
    EXPECT_EQ(JointHoldingFaults({built, edit}), "");

    // Retiring reverses this for the live link only, so the way back from edit to built still
    // works while the way forward is gone.
    edit->SetKind(LinkKind::Retired);
    EXPECT_EQ(edit->GetEnd0()->GetJoint(), joint) << "the retired link keeps its joint for the trains";
    EXPECT_FALSE(built->GetEnd1()->GetJoint()) << "the live link gives it up";
    EXPECT_EQ(built->GetEnd1()->GetSecondaryJointCount(), 1);
    EXPECT_EQ(built->NextLink(), Ref<Link>());
    EXPECT_EQ(edit->PrevLink(), built);
    EXPECT_EQ(JointHoldingFaults({built, edit}), "");

    // Now both links are retired and both own the joint again.
    built->SetKind(LinkKind::Retired);
    EXPECT_EQ(built->GetEnd1()->GetJoint(), joint) << "an end without its own joint takes back the last secondary";
    EXPECT_EQ(JointHoldingFaults({built, edit}), "");
}

TEST_F(LinkEndTest, DemoteAndPromoteMoveTheOwnJoint)
{
    Ref<Link> link = NetworkScope::Finish(net.NewLine(a)->GetLink(0), b);
    Ref<LinkEnd> end = link->GetEnd1();
    auto first = New<LinkJoint>(end, nullptr);
    auto second = New<LinkJoint>(end, nullptr);
    end->AddSecondaryJoint(first);
    end->SetJoint(second);
    // The own joint goes to the back of the secondary list, behind first, hence index 1. Promoting
    // takes from the back, so a demote followed by a promote gives the same joint again.
    end->DemoteJoint();
    EXPECT_FALSE(end->GetJoint());
    ASSERT_EQ(end->GetSecondaryJointCount(), 2);
    EXPECT_EQ(end->GetSecondaryJoint(1), second);
    end->PromoteJoint();
    EXPECT_EQ(end->GetJoint(), second) << "the last secondary joint";
    EXPECT_EQ(end->GetSecondaryJointCount(), 1);
    end->DemoteJoint();
    end->DemoteJoint();
    EXPECT_EQ(end->GetSecondaryJointCount(), 2) << "nothing to demote the second time";
}

// ---- Continuation ----

TEST_F(LinkEndTest, AnEndContinuesThroughAJointOrTheSameLineAtItsStation)
{
    Ref<TransitLine> line = net.NewLine(a);
    Ref<Link> first = NetworkScope::Finish(line->GetLink(0), b);
    EXPECT_FALSE(first->GetEnd1()->HasContinuation());
    // No joint is made between the two links; being on the same line and at the same station is
    // enough for a continuation.
    Ref<Link> second = NetworkScope::Finish(line->CreateLinkAt(b, 0), c);
    EXPECT_TRUE(first->GetEnd1()->HasContinuation()) << "the line's next link leaves b from its end 0";
    EXPECT_FALSE(first->GetEnd0()->HasContinuation());

    second->SetReplaced(true, false);
    EXPECT_FALSE(first->GetEnd1()->HasContinuation()) << "a replaced link does not continue the line";
    second->SetReplaced(false, false);

    Ref<Link> otherLine = NetworkScope::Finish(net.NewLine(b, 1)->GetLink(0), d);
    EXPECT_FALSE(otherLine->GetEnd0()->HasContinuation()) << "another line's end at b does not count";
    // End 0 of otherLine and end 1 of first meet at b. Both links are pending, so otherLine's end
    // gets an own joint, and that counts even though the links belong to different lines.
    ASSERT_TRUE(LinkJoint::JoinLinks(otherLine, first));
    EXPECT_TRUE(otherLine->GetEnd0()->HasContinuation()) << "an own joint always continues";
}

}  // namespace
}  // namespace GameTests::link_end_tests

// The macro stands outside the namespaces and so needs the full name; names in an unnamed
// namespace can be reached through the namespace around it.
QUARN_DEFINE(GameTests::link_end_tests::RefusingLink);
