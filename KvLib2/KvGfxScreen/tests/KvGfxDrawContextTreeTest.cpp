// The draw-context tree: registration and z-order, visibility, transforms, dirty bits, the
// invalidation with occlusion, the occlusion pass of drawing, update modes and update nesting.
#include <gtest/gtest.h>

#include "KvGfxTreeTestObjects.h"

#include <functional>
#include <memory>

namespace {

// Fixture with a recording root group and helpers that hang leaves and groups below it. The child
// list runs from back to front: a larger z-order lies further back and is drawn earlier, and among
// equals the later entry is in front.
class Tree : public ::testing::Test {
protected:
    void SetUp() override { root = Keep(new RecordingGroup()); }
    void TearDown() override
    {
        // The tree is closed while the objects are still held, and only then are the references
        // dropped, so no child goes away while its parent is still taking the tree apart.
        root->Close();
        kept.clear();
    }
    // Stores a smart pointer to the object until TearDown, so a test can go on using the raw
    // pointer after the object was replaced in or closed out of the tree.
    template <class T>
    T* Keep(T* object)
    {
        kept.emplace_back(static_cast<IKvGfxDrawContext*>(object));
        return object;
    }
    // The leaf joins the parent in its constructor with z-order 100, so only another value needs
    // SetZOrder, which then moves it to its place without asking for an invalidation.
    TestLeaf* Leaf(KvGfxDrawContextGroup* parent, const KvRect& r, SHORT z = 100, DWORD flags = KvRenderOpaque,
                   DWORD kind = 0)
    {
        TestLeaf* leaf = Keep(new TestLeaf(AsParent(parent), r, flags, kind));
        if (z != 100)
            leaf->SetZOrder(z, false);
        return leaf;
    }
    RecordingGroup* Group(KvGfxDrawContextGroup* parent)
    {
        return Keep(new RecordingGroup(AsParent(parent)));
    }
    // Draws the group over the area as a parent would.
    void DrawOver(KvGfxDrawContextGroup* group, const KvRect& area)
    {
        // Brings the records of the group up to date before drawing, since the occlusion pass
        // relies on the bounds, flags and coverage of the children.
        group->GetRenderInfo(KvDirtyAll);
        KvGfxRegion clip(area);
        KvGfxDrawParams params(&clip);
        group->Draw(nullptr, params);
    }

    RecordingGroup* root = nullptr;
    std::vector<KvInterfacePtr<IKvGfxDrawContext>> kept;
};

TEST_F(Tree, NewContextRegistersWithDefaultsAndJoinsInFrontOfEqualZ)
{
    TestLeaf* a = Leaf(root, KvRect(0, 0, 10, 10));
    TestLeaf* b = Leaf(root, KvRect(0, 0, 10, 10));
    EXPECT_EQ(a->GetZOrder(), 100);
    EXPECT_TRUE(a->IsVisible());
    EXPECT_EQ(a->Info().dirtyMask, KvDirtyAll);
    // Both have z-order 100, so b, which came later, stands after a and thus in front of it.
    EXPECT_EQ(ChildOrder(root), (std::vector<IKvGfxDrawContext*>{a, b}));
    EXPECT_EQ(a->GetParent().Get(), AsParent(root));
}

TEST_F(Tree, ChildrenStayInDescendingZOrderWithEqualZByInsertionKind)
{
    TestLeaf* c = Leaf(root, KvRect(), 100);
    TestLeaf* a = Leaf(root, KvRect(), 300);
    TestLeaf* b = Leaf(root, KvRect(), 200);
    EXPECT_EQ(ChildOrder(root), (std::vector<IKvGfxDrawContext*>{a, b, c}));

    // A second 200: InsertChildLast after the first (in front), InsertChildFirst before it.
    TestLeaf* last = Leaf(root, KvRect(), 200);
    EXPECT_EQ(ChildOrder(root), (std::vector<IKvGfxDrawContext*>{a, b, last, c}));
    // The child is already in the list: it is moved, not added twice, and lands before b, the
    // other child with z-order 200.
    root->InsertChildFirst(last);
    EXPECT_EQ(ChildOrder(root), (std::vector<IKvGfxDrawContext*>{a, last, b, c}));

    // SetZOrder re-sorts: the middle child moves to the front end of the list.
    b->SetZOrder(50, true);
    EXPECT_EQ(ChildOrder(root), (std::vector<IKvGfxDrawContext*>{a, last, c, b}));
    // Negative z-orders are kept as given.
    b->SetZOrder(-5, false);
    EXPECT_EQ(b->GetZOrder(), -5);
    EXPECT_EQ(root->GetChildCount(), 4);
}

TEST_F(Tree, PlaceBeforeAndAfterMoveOnlyAmongEqualZ)
{
    TestLeaf* a = Leaf(root, KvRect(), 100);
    TestLeaf* b = Leaf(root, KvRect(), 100);
    TestLeaf* high = Leaf(root, KvRect(), 200);
    EXPECT_EQ(ChildOrder(root), (std::vector<IKvGfxDrawContext*>{high, a, b}));

    a->PlaceBefore(b);  // in front of b
    EXPECT_EQ(ChildOrder(root), (std::vector<IKvGfxDrawContext*>{high, b, a}));
    a->PlaceAfter(b);   // behind b
    EXPECT_EQ(ChildOrder(root), (std::vector<IKvGfxDrawContext*>{high, a, b}));

    root->Info().dirtyMask = 0;
    // The z-orders differ (100 and 200), so the order stays as it was, yet PlaceBefore still marks
    // the order dirty. PlaceAfter in the same situation leaves the mask at 0.
    a->PlaceBefore(high);
    EXPECT_EQ(ChildOrder(root), (std::vector<IKvGfxDrawContext*>{high, a, b}));
    EXPECT_EQ(root->Info().dirtyMask, KvDirtyOrder);
    root->Info().dirtyMask = 0;
    a->PlaceAfter(high);
    EXPECT_EQ(root->Info().dirtyMask, 0u);
}

TEST_F(Tree, ReplaceRemoveAndCreateChildren)
{
    TestLeaf* a = Leaf(root, KvRect(), 300);
    TestLeaf* b = Leaf(root, KvRect(), 100);
    KvInterfacePtr<IKvGfxDrawContext> loose(new TestLeaf(nullptr, KvRect(), KvRenderOpaque));
    KvInterfacePtr<IKvGfxDrawContext> stranger(new TestLeaf(nullptr, KvRect(), KvRenderOpaque));

    root->ReplaceChild(stranger, loose);  // not a child: nothing
    EXPECT_EQ(root->GetChildCount(), 2);

    // The new child keeps the old one's place whatever its z-order.
    loose->SetZOrder(500, false);
    root->ReplaceChild(b, loose);
    EXPECT_EQ(ChildOrder(root), (std::vector<IKvGfxDrawContext*>{a, loose.Get()}));
    EXPECT_EQ(loose->GetParent().Get(), AsParent(root));
    // The replaced child loses its parent link; it can still be asked because the fixture holds
    // it.
    EXPECT_FALSE(b->GetParent().IsValid());

    IKvGfxDrawContext* made = nullptr;
    // An interface ID names no class that can be created, so the call fails, leaves the pointer
    // null and adds no child.
    EXPECT_FALSE(root->CreateChildObject(IID_IKvGfxDrawContext, &made));
    EXPECT_EQ(made, nullptr);
    // The out pointer may be null: the group is still created and joins as the third child.
    EXPECT_TRUE(root->CreateChildObject(CLSID_KvGfxDrawContextGroup, nullptr));
    EXPECT_EQ(root->GetChildCount(), 3);
    KvInterfacePtr<IKvGfxDrawContextGroup> nested;
    EXPECT_TRUE(root->CreateChild(CLSID_KvGfxDrawContextGroup, IID_IKvGfxDrawContextGroup, &nested));
    EXPECT_TRUE(nested.IsValid());
    EXPECT_EQ(root->GetChildCount(), 4);

    // Closing a child takes it out of its parent's list and clears its own parent link.
    loose->Close();
    EXPECT_EQ(root->GetChildCount(), 3);
    EXPECT_FALSE(loose->GetParent().IsValid());
}

TEST_F(Tree, DirtyBitsTravelUpAndRecordsRecomputeOnlyWhenNeeded)
{
    RecordingGroup* middle = Group(root);
    TestLeaf* leaf = Leaf(middle, KvRect(0, 0, 10, 10));
    // All three records are settled from the leaf up, so the bits seen later can only come from
    // the SetDirty call.
    leaf->GetRenderInfo(KvDirtyAll);
    middle->GetRenderInfo(KvDirtyAll);
    root->GetRenderInfo(KvDirtyAll);
    ASSERT_EQ(root->Info().dirtyMask, 0u);

    leaf->SetDirty(KvDirtyCoverage);
    EXPECT_EQ(leaf->Info().dirtyMask, KvDirtyCoverage);
    EXPECT_EQ(middle->Info().dirtyMask, KvDirtyCoverage);
    EXPECT_EQ(root->Info().dirtyMask, KvDirtyCoverage);

    leaf->updates.clear();
    // 5 is 4 + 1 and lacks the bit asked for, so nothing is computed. 6 is 4 + 2 and has it, and
    // Update then receives the whole pending mask 6, not just the requested bit.
    leaf->Info().dirtyMask = 5;
    leaf->GetRenderInfo(KvDirtyBounds);
    EXPECT_TRUE(leaf->updates.empty());
    leaf->Info().dirtyMask = 6;
    leaf->GetRenderInfo(KvDirtyBounds);
    EXPECT_EQ(leaf->updates, std::vector<DWORD>{6});
}

TEST_F(Tree, ShowAndHideInvalidateTheParentOnlyWhenAsked)
{
    TestLeaf* leaf = Leaf(root, KvRect(0, 0, 10, 10));
    root->Forget();
    // Neither the silent calls nor showing a leaf that is already visible may send an area to the
    // parent.
    leaf->Hide(false);
    leaf->Show(false);
    leaf->Show(true);  // already visible
    EXPECT_TRUE(root->childAreas.empty());

    leaf->Hide(true);
    ASSERT_EQ(root->childAreas.size(), 1u);
    EXPECT_EQ(root->childAreas[0].flags, 1u);
    // Flag 1 lets the area through although the child is now hidden.
    EXPECT_EQ(*root->invalidated.GetBounds(), KvRect(0, 0, 10, 10));

    root->Forget();
    leaf->InvalidateRect(KvRect(0, 0, 10, 10));  // hidden, no flag: ignored
    EXPECT_TRUE(root->invalidated.IsEmpty());
    leaf->Show(true);
    // Showing needs no flag, unlike hiding, where the area must pass for a child that no longer
    // counts as visible.
    EXPECT_EQ(root->childAreas.back().flags, 0u);
}

TEST_F(Tree, LocalAndDeviceInvalidationReachTheParent)
{
    TestLeaf* leaf = Leaf(root, KvRect(0, 0, 10, 10));
    struct Case {
        std::function<void()> call;
        KvRect expected;
    };
    // A local rectangle has its corners taken as pixels that belong to it, so 10 becomes 11. A
    // device rectangle passes unchanged. A float rectangle grows outwards to whole pixels: 0.4 and
    // 0.6 go down to 0, 9.4 and 9.6 up to 10.
    const Case cases[] = {
        {[&] { leaf->InvalidateRect(KvRect(0, 0, 10, 10)); }, KvRect(0, 0, 11, 11)},  // points as pixels
        {[&] { leaf->InvalidateDeviceRect(KvRect(0, 0, 10, 10)); }, KvRect(0, 0, 10, 10)},
        {[&] { leaf->InvalidateDeviceFloatRect(KvFloatRect(0.4f, 0.6f, 9.4f, 9.6f)); }, KvRect(0, 0, 10, 10)},
    };
    for (const Case& c : cases) {
        // Empties the recorder, so the bounds compared below hold this case's area alone.
        root->Forget();
        c.call();
        EXPECT_EQ(*root->invalidated.GetBounds(), c.expected);
    }

    // No points: the device rectangle (0, 0, 0, 0), which has no area.
    root->Forget();
    leaf->InvalidatePoints(nullptr, 0);
    ASSERT_EQ(root->childAreas.size(), 1u);
    EXPECT_TRUE(root->childAreas[0].empty);

    // Local coordinates go through the draw transform.
    leaf->MoveTo(KvFloatPoint(100.0f, 50.0f));
    root->Forget();
    leaf->InvalidateRect(KvRect(0, 0, 10, 10));
    // The local rectangle first becomes (0, 0, 11, 11) and is then shifted by (100, 50).
    EXPECT_EQ(*root->invalidated.GetBounds(), KvRect(100, 50, 111, 61));
}

TEST_F(Tree, TransformsComposeThroughTheParentsDrawTransform)
{
    RecordingGroup* middle = Group(root);
    TestLeaf* leaf = Leaf(middle, KvRect(0, 0, 10, 10));
    middle->MoveTo(KvFloatPoint(20.0f, 0.0f));
    leaf->MoveTo(KvFloatPoint(0.0f, 5.0f));
    KvRect bounds;
    leaf->GetBounds(&bounds);
    // The leaf's own offset (0, 5) and the group's (20, 0) add up. GetPosition below still gives
    // the leaf's own offset alone.
    EXPECT_EQ(bounds, KvRect(20, 5, 30, 15));
    KvFloatPoint pos;
    leaf->GetPosition(&pos);
    EXPECT_EQ(pos, KvFloatPoint(0.0f, 5.0f));

    // Moving the group reaches the leaf's cache; moving to the same place sends nothing.
    leaf->transformChanges.clear();
    middle->MoveTo(KvFloatPoint(30.0f, 0.0f));
    // The leaf was not moved itself; its group passes the change down, which is what makes the
    // cached transform follow to x 30.
    EXPECT_EQ(leaf->transformChanges, std::vector<DWORD>{KV_TRANSFORM_DIFFERS_OFFSET});
    leaf->GetBounds(&bounds);
    EXPECT_EQ(bounds, KvRect(30, 5, 40, 15));
    leaf->transformChanges.clear();
    leaf->MoveTo(KvFloatPoint(0.0f, 5.0f));
    EXPECT_TRUE(leaf->transformChanges.empty());

    // A root has no parent transform to build on: its world stays the identity.
    root->MoveTo(KvFloatPoint(7.0f, 7.0f));
    KvFloatPoint origin(0.0f, 0.0f);
    root->GetWorldTransform()->TransformPoints(&origin, 1);
    EXPECT_EQ(origin, KvFloatPoint(0.0f, 0.0f));
}

TEST_F(Tree, InvalidationUnderAnOpaqueChildInFrontReachesNothing)
{
    TestLeaf* back = Leaf(root, KvRect(10, 10, 20, 20), 200);
    TestLeaf* front = Leaf(root, KvRect(0, 0, 50, 50), 100);
    TestLeaf* glass = Leaf(root, KvRect(0, 0, 50, 50), 50, 0, 1);  // coverage kind 1 hides nothing
    (void)front;
    (void)glass;
    root->Forget();
    back->InvalidateDeviceRect(KvRect(10, 10, 20, 20));
    // The area does reach the root, but the opaque child in front covers all of it, so no
    // invalidation follows.
    EXPECT_EQ(root->childAreas.size(), 1u);
    EXPECT_EQ(root->invalidations, 0);

    // Half outside the opaque child: only that half passes.
    back->InvalidateDeviceRect(KvRect(40, 10, 60, 20));
    // Subtracting the opaque (0, 0, 50, 50) from (40, 10, 60, 20) leaves x 50 to 60. The glass
    // leaf covers the same square in front of it and takes nothing away.
    EXPECT_EQ(*root->invalidated.GetBounds(), KvRect(50, 10, 60, 20));

    // A context in front with margins widens what passes on the opposite sides.
    front->margin = 3;
    front->SetFlags(KvRenderOpaque);
    root->Forget();
    back->InvalidateDeviceRect(KvRect(40, 10, 60, 20));
    // Occlusion comes first and leaves (50, 10, 60, 20); the margin of 3 is then added on each
    // side. In the other order the left edge would be cut back to 50.
    EXPECT_EQ(*root->invalidated.GetBounds(), KvRect(47, 7, 63, 23));
}

// Five leaves from back to front: one wholly hidden, one half hidden, a see-through one, the
// opaque one that hides them, and an excluded one that neither draws nor hides anything.
TEST_F(Tree, OcclusionPassDrawsNothingBehindAnOpaqueChild)
{
    TestLeaf* hidden = Leaf(root, KvRect(10, 10, 20, 20), 300);
    TestLeaf* partly = Leaf(root, KvRect(40, 0, 80, 20), 200);
    TestLeaf* glass = Leaf(root, KvRect(0, 0, 100, 100), 150, 0, 1);
    TestLeaf* front = Leaf(root, KvRect(0, 0, 50, 50), 100);
    TestLeaf* excluded = Leaf(root, KvRect(0, 0, 100, 100), 50, KvRenderExcluded);
    DrawOver(root, KvRect(0, 0, 100, 100));

    EXPECT_EQ(hidden->draws, 0);
    ASSERT_EQ(partly->draws, 1);
    // The leaf spans x 40 to 80, and the opaque child in front takes everything below 50.
    EXPECT_EQ(*partly->drawnClip.GetBounds(), KvRect(50, 0, 80, 20));
    // What an opaque child takes first becomes the primary region of those in front of it.
    ASSERT_EQ(glass->draws, 1);
    // The half-hidden opaque leaf behind took this part first, so the glass leaf receives it as
    // its primary region besides its own clip.
    EXPECT_EQ(*glass->drawnPrimary.GetBounds(), KvRect(50, 0, 80, 20));
    KvGfxRegion glassArea(KvRect(0, 0, 100, 100));
    glassArea.SubtractRect(KvRect(0, 0, 50, 50));
    // The clip is the full square without the front leaf's corner, an L shape, so whole regions
    // are compared and not just their bounds.
    EXPECT_TRUE(glass->drawnClip == glassArea);
    ASSERT_EQ(front->draws, 1);
    EXPECT_EQ(*front->drawnClip.GetBounds(), KvRect(0, 0, 50, 50));
    EXPECT_TRUE(front->drawnPrimary.IsEmpty());
    EXPECT_EQ(excluded->draws, 0);
    EXPECT_EQ(front->drawnOpacity, 255);
}

TEST_F(Tree, OpacityZeroAndClippedModes)
{
    RecordingGroup* group = Group(root);
    KvGfxObjectRect frame;
    TestLeaf* inside = Leaf(group, KvRect(0, 0, 30, 30));
    TestLeaf* wide = Leaf(group, KvRect(20, 0, 60, 10), 90, KvRenderOpaque | KvRenderFillsArea);

    // A group with opacity 0 skips its children altogether.
    group->SetOpacity(0);
    DrawOver(group, KvRect(0, 0, 100, 100));
    EXPECT_EQ(inside->draws + wide->draws, 0);

    // Mode 3 without a size source clips to nothing; the unclipped child draws in full and widens
    // the layout.
    group->SetOpacity(255);
    wide->unclipped = 1;
    // The field was set directly, which marks nothing, so the records must be made dirty by hand
    // for the change to count.
    wide->SetDirty(KvDirtyAll);
    group->SetUpdateMode(1);
    // Only the unclipped leaf contributes; with the other leaf, which starts at x 0, the left edge
    // would be 0 instead of 20.
    EXPECT_EQ(group->GetLayoutBounds(), KvRect(20, 0, 60, 10));
    DrawOver(group, KvRect(0, 0, 100, 100));
    EXPECT_EQ(inside->draws, 0);
    ASSERT_EQ(wide->draws, 1);
    EXPECT_EQ(*wide->drawnClip.GetBounds(), KvRect(20, 0, 60, 10));
    EXPECT_EQ(wide->drawnFill, 1);
}

TEST_F(Tree, UpdateComputesGroupFlagsCoverageAndDirectDrawing)
{
    RecordingGroup* group = Group(root);
    TestLeaf* a = Leaf(group, KvRect(0, 0, 100, 100), 100, KvRenderAnimated | KvRenderOpaque | KvRenderCached);
    group->SetUpdateMode(2);
    group->SetOpacity(128);
    group->GetRenderInfo(KvDirtyAll);
    EXPECT_TRUE(group->GetGroupFlags() & KvGfxDrawContextGroup::kGroupDrawsDirect);
    // The child's opaque flag is not passed on at opacity 128, while the animated and cached flags
    // are.
    EXPECT_EQ(group->Info().flags, (DWORD)(KvRenderAnimated | KvRenderCached));

    Leaf(group, KvRect(0, 0, 100, 100), 100, KvRenderAnimated | KvRenderOpaque | KvRenderCached);
    group->GetRenderInfo(KvDirtyAll);
    // Direct drawing held with a single child; a second one ends it.
    EXPECT_FALSE(group->GetGroupFlags() & KvGfxDrawContextGroup::kGroupDrawsDirect);

    group->SetUpdateMode(4);
    group->GetRenderInfo(KvDirtyAll);
    // In mode 4 the animated flag of the children no longer shows in the group's record.
    EXPECT_EQ(group->Info().flags, (DWORD)KvRenderCached);

    // Coverage: a child rectangle of at least a quarter of the group's area counts.
    RecordingGroup* opaque = Group(root);
    Leaf(opaque, KvRect(0, 0, 100, 100), 100, 0, 1);  // sets the bounds, adds no coverage
    TestLeaf* quarter = Leaf(opaque, KvRect(0, 0, 50, 50));
    opaque->GetRenderInfo(KvDirtyAll);
    // 50 by 50 is 2500, exactly a quarter of the group's 10000, and still counts. 49 by 50 is 2450
    // and falls below the limit, so the coverage ends up empty.
    EXPECT_EQ(*opaque->Info().coverage.GetBounds(), KvRect(0, 0, 50, 50));
    quarter->m_localRect = KvRect(0, 0, 49, 50);
    quarter->SetDirty(KvDirtyAll);
    opaque->GetRenderInfo(KvDirtyAll);
    EXPECT_TRUE(opaque->Info().coverage.IsEmpty());
    (void)a;
}

TEST_F(Tree, UpdateModeSwitchesTellChildrenWhenTheirDrawTransformChanges)
{
    RecordingGroup* group = Group(root);
    TestLeaf* leaf = Leaf(group, KvRect(0, 0, 10, 10));
    // Without this the new leaf would still have KvDirtyAll pending, and a full update after the
    // first switch could not be told from one the switch caused.
    root->GetRenderInfo(KvDirtyAll);
    leaf->transformChanges.clear();
    leaf->updates.clear();
    group->SetUpdateMode(2);
    EXPECT_TRUE(leaf->transformChanges.empty());
    // The list may be empty, which is fine: a switch to mode 2 may update the leaf but must not
    // force the whole record to be recomputed.
    for (DWORD mask : leaf->updates)
        EXPECT_NE(mask, KvDirtyAll);
    group->SetUpdateMode(4);
    // Here the full mask is passed as the kind of change, so the leaf drops everything that rests
    // on its draw transform.
    EXPECT_EQ(leaf->transformChanges, std::vector<DWORD>{KvDirtyAll});
    // The whole record is recomputed at its next use.
    ASSERT_FALSE(leaf->updates.empty());
    EXPECT_EQ(leaf->updates.back(), KvDirtyAll);
}

TEST_F(Tree, RedrawRequestsClimbUntilAClippedGroup)
{
    RecordingGroup* clipped = Group(root);
    TestLeaf* leaf = Leaf(clipped, KvRect(0, 0, 10, 10));
    clipped->SetUpdateMode(3);
    // Asking for the layout bounds settles both groups, so a dirty layout below comes from the
    // requests alone.
    clipped->GetLayoutBounds();
    root->GetLayoutBounds();
    // In mode 3 a request naming a child stops here and leaves the layout valid. The one without a
    // child marks this group and goes on to the root.
    clipped->ChildNeedsRedraw(leaf, true);
    EXPECT_FALSE(clipped->IsLayoutDirty());
    clipped->ChildNeedsRedraw(nullptr, true);
    EXPECT_TRUE(clipped->IsLayoutDirty());
    EXPECT_TRUE(root->IsLayoutDirty());
}

TEST_F(Tree, BeginAndEndUpdateReachEveryAncestorGroupAndCloseSettlesTheRest)
{
    RecordingGroup* middle = Group(root);
    RecordingGroup* inner = Group(middle);
    inner->BeginUpdate();
    inner->BeginUpdate();
    // Each BeginUpdate counts in the group and in every group above it, so the three counters stay
    // equal.
    EXPECT_EQ(inner->GetUpdateNesting(), 2);
    EXPECT_EQ(middle->GetUpdateNesting(), 2);
    EXPECT_EQ(root->GetUpdateNesting(), 2);

    inner->Forget();
    inner->EndUpdate();
    EXPECT_EQ(inner->GetUpdateNesting(), 1);
    EXPECT_EQ(inner->invalidations, 0);  // only the last End invalidates
    EXPECT_EQ(root->GetUpdateNesting(), 1);

    // One BeginUpdate is still open. If Close did not balance it, middle and root would stay at 1
    // and go on waiting for an end that cannot come any more.
    inner->Close();  // sends the outstanding End upwards
    EXPECT_EQ(middle->GetUpdateNesting(), 0);
    EXPECT_EQ(root->GetUpdateNesting(), 0);
    EXPECT_EQ(middle->GetChildCount(), 0);
}

TEST_F(Tree, ClearAnimationModeWithoutACountChangesNothing)
{
    // The count is already 0 and must not drop below it.
    root->ClearAnimationMode();
    EXPECT_EQ(root->GetAnimationCount(), 0);
}

} // namespace
