// The hosted draw context: drawing and the record handed to the hosted object, and queries passed
// on to it without recursing between the two.
#include <gtest/gtest.h>

#include "KvApp/KvApp.h"
#include "KvGfxScreen/KvGfxDrawContextHost.h"
#include "KvGfxTreeTestObjects.h"

namespace {

KV_DEFINE_GUID(IID_TestHostedExtra, 0x1B2C3D4E, 0x5F60, 0x4172, 0x83, 0x94, 0xA5, 0xB6, 0xC7, 0xD8, 0xE9, 0xF0);
KV_DEFINE_GUID(IID_TestNobody, 0x0F1E2D3C, 0x4B5A, 0x4968, 0x87, 0x76, 0x65, 0x54, 0x43, 0x32, 0x21, 0x10);

class IHostedExtra : public virtual IKvUnknown {
public:
    virtual int Value() = 0;

protected:
    ~IHostedExtra() = default;
};

// Stands in for a hosted object. It counts queries, draws and detaches and keeps the bounds and
// coverage it was handed, so the tests can see what the host passed on. Its host is a bare pointer
// that holds no reference, so the two objects do not keep each other alive.
class TestHosted : public virtual IKvGfxHostedObject, public virtual IHostedExtra, public virtual KvUnknown {
public:
    bool QueryInterface(const GUID& iid, void** out) override
    {
        ++queries;
        // The object's own interface is tried before the host, so a query it can answer does not
        // go back.
        if (KvAnswerInterface<IHostedExtra>(this, iid, IID_TestHostedExtra, out))
            return true;
        // Asks the host back, as a hosted object that forwards unknown IDs to its host does.
        if (host && host->QueryInterface(iid, out))
            return true;
        return KvUnknown::QueryInterface(iid, out);
    }
    int Value() override { return 42; }
    void GetBounds(KvRect* out) override { *out = KvRect(5, 5, 25, 15); }
    void Draw(IKvGfxDrawTarget*, KvGfxDrawParams&) override { ++draws; }
    void UpdateRenderInfo(KvGfxRenderInfo* record) override
    {
        // The incoming values are kept before the record is overwritten; after SetRect the
        // coverage would no longer show what the host had passed in.
        seenBounds = record->bounds;
        seenCoverageEmpty = record->coverage.IsEmpty();
        record->flags = KvRenderOpaque;
        record->coverage.SetRect(record->bounds);
    }
    void Detach() override { ++detaches; }
    void ReleaseSurfaces(DWORD) override {}
    void TransformChanged(DWORD kind) override { kinds.push_back(kind); }

    IKvUnknown* host = nullptr;
    int queries = 0, draws = 0, detaches = 0;
    KvRect seenBounds;
    bool seenCoverageEmpty = false;
    std::vector<DWORD> kinds;
};

TEST(KvGfxDrawContextHost, PassesQueriesOnWithoutRecursing)
{
    KvInterfacePtr<KvGfxDrawContextHost> host(new KvGfxDrawContextHost(nullptr));
    KvInterfacePtr<IKvUnknown> any;
    EXPECT_TRUE(host->QueryInterface(IID_IKvGfxDrawContextHost, &any));
    EXPECT_TRUE(host->QueryInterface(IID_IKvGfxInvalidate, &any));
    // With no hosted object yet, an ID the host does not know simply fails; the same query
    // succeeds once TestHosted is set.
    EXPECT_FALSE(host->QueryInterface(IID_TestHostedExtra, &any));

    KvInterfacePtr<TestHosted> hosted(new TestHosted());
    hosted->host = static_cast<IKvGfxDrawContext*>(host.Get());
    host->SetHostedObject(hosted);
    KvInterfacePtr<IHostedExtra> extra;
    ASSERT_TRUE(host->QueryInterface(IID_TestHostedExtra, &extra));
    EXPECT_EQ(extra->Value(), 42);
    // Neither answers: the hosted object's question back to the host ends with false.
    hosted->queries = 0;
    EXPECT_FALSE(host->QueryInterface(IID_TestNobody, &any));
    // One query means the host asked the hosted object once, and the question sent back did not
    // make it ask again; without that stop the two would call each other endlessly.
    EXPECT_EQ(hosted->queries, 1);

    hosted->host = nullptr;
    host->Close();
    EXPECT_EQ(hosted->detaches, 1);
    EXPECT_EQ(host->GetHostedObject(), nullptr);
}

TEST(KvGfxDrawContextHost, HandsDrawingBoundsAndTheRecordToTheHostedObject)
{
    KvInterfacePtr<RecordingGroup> group(new RecordingGroup());
    IKvGfxDrawContext* made = nullptr;
    ASSERT_TRUE(group->CreateChildObject(CLSID_KvGfxDrawContextHost, &made));
    KvInterfacePtr<IKvGfxDrawContext> child(made);
    KvGfxDrawContextHost* host = dynamic_cast<KvGfxDrawContextHost*>(made);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(group->GetChildCount(), 1);

    KvInterfacePtr<TestHosted> hosted(new TestHosted());
    KvInterfacePtr<TestHosted> other(new TestHosted());
    // Settles the dirty mask first, so that KvDirtyAll below can only come from SetHostedObject.
    host->GetRenderInfo(KvDirtyAll);
    host->SetHostedObject(hosted);
    EXPECT_EQ(host->Info().dirtyMask, KvDirtyAll);
    host->Info().dirtyMask = 0;
    // Removing an object that is not the hosted one does nothing: the mask stays 0 and the hosted
    // object stays in place.
    host->RemoveHostedObject(other);
    EXPECT_EQ(host->Info().dirtyMask, 0u);
    EXPECT_EQ(host->GetHostedObject(), hosted.Get());

    // Plants an old coverage of 100 by 100. Update has to empty it and fill in the hosted object's
    // bounds before handing the record over, and the final coverage is the one the hosted object
    // wrote.
    host->Info().coverage.SetRect(KvRect(0, 0, 100, 100));
    host->Update(6);
    EXPECT_TRUE(hosted->seenCoverageEmpty);
    EXPECT_EQ(hosted->seenBounds, KvRect(5, 5, 25, 15));
    EXPECT_EQ(*host->Info().coverage.GetBounds(), KvRect(5, 5, 25, 15));

    KvRect r(0, 0, 100, 100);
    KvGfxRegion clip(r);
    KvGfxDrawParams params(&clip);
    group->GetRenderInfo(KvDirtyAll);
    group->Draw(nullptr, params);
    EXPECT_EQ(hosted->draws, 1);

    host->MoveTo(KvFloatPoint(3.0f, 0.0f));
    // A pure move arrives as a single change of the offset kind.
    EXPECT_EQ(hosted->kinds, std::vector<DWORD>{KV_TRANSFORM_DIFFERS_OFFSET});
    // Closing the group closes its child host, which detaches the hosted object exactly once.
    group->Close();
    EXPECT_EQ(hosted->detaches, 1);
}

TEST(KvGfxDrawContextHost, RegistryCreatesAHostWithTheArgumentAsOwner)
{
    KvInterfacePtr<IKvUnknown> made(KvCreateDrawContextHost(0));
    ASSERT_TRUE(made.IsValid());
    KvInterfacePtr<IKvGfxDrawContextHost> host;
    EXPECT_TRUE(made->QueryInterface(IID_IKvGfxDrawContextHost, &host));
    KvInterfacePtr<IKvGfxDrawContextParent> parent;
    host->GetParent(parent);
    // The null argument leaves the host without a parent.
    EXPECT_FALSE(parent.IsValid());
}

} // namespace
