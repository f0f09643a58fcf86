/*
 * Checks how scene files become AnimData, at two levels. Read is called directly on memory streams
 * to test parsing and the rejection of damaged bytes, while LoadFixture goes through a fake
 * renderer to test mesh binding, sharing and clean-up after failure. Loaded data and mesh
 * libraries are counted by the process-wide ResourceManager, so the fixture requires both counts
 * to be back at zero after each test.
 */
#include "Corvane/Core/Animation/AnimData.h"
#include "Corvane/Core/Animation/MeshLibrary.h"
#include "Corvane/Core/Resource/ResourceManager.h"

#include "AnimTestSupport.h"
#include "Support/FakeRender.h"

#include <gtest/gtest.h>

namespace animation::test
{
namespace
{

class AnimDataFiles : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(render.InitDefault(), CV_OK); }
    // Runs after the test body's own handles are gone, so a count above zero means something still
    // holds a resource, which would also disturb the next test.
    void TearDown() override
    {
        EXPECT_EQ(resource::ResourceManager::Instance()->GetCount<AnimData>(), 0u);
        EXPECT_EQ(resource::ResourceManager::Instance()->GetCount<lightwave::MeshLibrary>(), 0u);
    }

    render::test::FakeRender render;
};

TEST_F(AnimDataFiles, ReadsObjectsFlagsAndColourBlocks)
{
    const std::string bytes = FixtureBytes("plain.scn");
    base::MemoryStream s = StreamOf(bytes);
    AnimData data;
    ASSERT_EQ(data.Read(&s), CV_OK);
    EXPECT_EQ(data.GetSceneName(), "plain");
    EXPECT_EQ(data.GetStartTime(), 0.5f);
    EXPECT_EQ(data.GetEndTime(), 2.0f);
    // Fatal on a mismatch, because the lines below index into the objects.
    ASSERT_EQ(data.GetObjectCount(), 5u);

    const AnimObjectData* child = data.GetObject(0);
    EXPECT_EQ(child->owner, &data);
    EXPECT_TRUE(child->hasParent);
    // Object 0 names object 1 as its parent, so a parent may come later in the file and its index
    // can't be checked against the objects read so far.
    EXPECT_EQ(child->parentIndex, 1u);
    EXPECT_FALSE(data.GetObject(1)->hasParent);
    EXPECT_EQ(child->channels[CHANNEL_POSITION_X].Evaluate(0.5f), 5.0f);
    EXPECT_EQ(child->channels[CHANNEL_SCALE_Y].Evaluate(0.0f), 1.0f);

    const AnimObjectData* tinted = data.FindObject("tinted");
    ASSERT_NE(tinted, nullptr);
    ASSERT_NE(tinted->colorEnvelopes, nullptr);
    EXPECT_EQ((*tinted->colorEnvelopes)[3].Evaluate(0), 0.5f);
    EXPECT_TRUE(tinted->additive);
    EXPECT_TRUE(tinted->ownAlpha);

    const AnimObjectData* flags = data.FindObject("flags2");
    EXPECT_FALSE(flags->additive) << "a flag word of 2 is off";
    EXPECT_FALSE(flags->ownAlpha);
    EXPECT_EQ(flags->colorEnvelopes, nullptr);
    EXPECT_FALSE(flags->NamesMesh()) << "library \"null\"";
    EXPECT_FALSE(data.FindObject("screen")->NamesMesh()) << "\"screen_res\" names no mesh, whatever the mesh";
    EXPECT_EQ(data.FindObject("absent"), nullptr);
}

TEST_F(AnimDataFiles, EveryCutAndEveryImpossibleCountFails)
{
    for (const char* name : {"plain.scn", "cards.scn"})
    {
        const std::string bytes = FixtureBytes(name);
        // Every proper prefix, the empty one included, must fail: no trailing part of the file is
        // optional. The assertion is fatal so that a broken reader reports its first bad cut
        // rather than one failure per byte.
        for (size_t n = 0; n < bytes.size(); ++n)
        {
            base::MemoryStream s = StreamOf(bytes.substr(0, n));
            AnimData data;
            ASSERT_EQ(data.Read(&s), CV_FAIL) << name << " cut to " << n << " bytes";
        }
    }
    for (const char* name : {"huge_objects.scn", "huge_keys.scn", "huge_string.scn"})
    {
        const std::string bytes = FixtureBytes(name);
        base::MemoryStream s = StreamOf(bytes);
        AnimData data;
        EXPECT_EQ(data.Read(&s), CV_FAIL) << name;
        // Read may leave a partly read object behind, but it must not keep the impossible count as
        // its object count.
        EXPECT_LE(data.GetObjectCount(), 1u) << name;
    }
}

TEST_F(AnimDataFiles, LoadBindsMeshesAndSharesLibraries)
{
    CVResultEnum r;
    resource::ResPtr<AnimData> cards = LoadFixture<AnimData>("cards.scn", &render, &r);
    ASSERT_EQ(r, CV_OK);
    resource::ResPtr<AnimData> again = LoadFixture<AnimData>("cards.scn", &render, &r);
    // Loading the same file while the first handle is alive returns the same object, not an equal
    // copy.
    EXPECT_EQ(again.Get(), cards.Get());
    ASSERT_EQ(cards->GetLibraries().size(), 1u);
    const lightwave::MeshLibrary* library = cards->GetLibraries().begin()->second.Get();
    ASSERT_TRUE(library->IsLoaded());
    // Compared by address: an object points into its library's own mesh array, so the library has
    // to stay alive, and its array in place, as long as the data uses it.
    EXPECT_EQ(cards->FindObject("m1")->mesh, &library->GetMeshes()[0]);
    EXPECT_EQ(cards->FindObject("m3")->mesh, &library->GetMeshes()[1]);
    EXPECT_EQ(resource::ResourceManager::Instance()->GetCount<lightwave::MeshLibrary>(), 1u)
        << "six objects, one library";

    resource::ResPtr<AnimData> plain = LoadFixture<AnimData>("plain.scn", &render, &r);
    ASSERT_EQ(r, CV_OK);
    EXPECT_TRUE(plain->GetLibraries().empty());
    // Objects without a mesh are no error: the load succeeds and leaves their pointers null.
    for (uint32_t i = 0; i < plain->GetObjectCount(); ++i)
        EXPECT_EQ(plain->GetObject(i)->mesh, nullptr);
}

TEST_F(AnimDataFiles, LoadFailuresLeaveTheDataUnloadedAndEmpty)
{
    const char* names[] = {"missing_mesh.scn", "bad_library.scn", "no_library.scn", "absent.scn",
                           "huge_objects.scn"};
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        CVResultEnum r;
        resource::ResPtr<AnimData> data = LoadFixture<AnimData>(name, &render, &r);
        // Any failure code will do here, unlike the direct Read tests, which require CV_FAIL.
        EXPECT_NE(r, CV_OK);
        EXPECT_FALSE(data->IsLoaded());
        // Stricter than Read, which may leave one object after a failure: a failed load must leave
        // none.
        EXPECT_EQ(data->GetObjectCount(), 0u);
        EXPECT_TRUE(data->GetLibraries().empty());
        // Counted while data is still alive, so the failed load itself must have let go of the
        // library, not the handle's destructor.
        EXPECT_EQ(resource::ResourceManager::Instance()->GetCount<lightwave::MeshLibrary>(), 0u)
            << "the failed library is released with it";
    }
}

} // namespace
} // namespace animation::test
