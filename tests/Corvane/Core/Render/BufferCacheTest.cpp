/*
 * Drives the renderer's vertex and index caches through frames of Lock, piece requests and UnLock,
 * on a fake device whose buffers expose their memory and lock state. A piece request yields a
 * pointer to write through and a BufferDrawInfo naming the buffer, first element and count, and
 * the tests check that the two agree. Requests are served from the primary buffer while it has
 * room, otherwise from an overflow buffer of the added size. The fixture initialises a new
 * renderer for each test, so fill levels do not carry over from one test to the next.
 */
#include "Support/FakeRender.h"

#include <gtest/gtest.h>

namespace render::test
{
namespace
{

class BufferCache : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so the bodies can use Cache()
    // without checking the init.
    void SetUp() override { ASSERT_EQ(render.InitDefault(), CV_OK); }
    VertexCache2D* Cache() { return render.GetVertexCache<SVertex2D>(); }

    FakeRender render;
};

TEST_F(BufferCache, InitMakesTheDocumentedCaches)
{
    ASSERT_NE(Cache(), nullptr);
    EXPECT_EQ(Cache()->GetPrimary()->GetImpl()->GetElementCount(), 40960u);
    EXPECT_EQ(Cache()->GetAddedSize(), 10240u);
    auto* geom = render.GetVertexCache<SVertexGeom>();
    ASSERT_NE(geom, nullptr);
    EXPECT_EQ(geom->GetPrimary()->GetImpl()->GetElementCount(), 5120u);
    EXPECT_EQ(geom->GetAddedSize(), 1024u);
    // A vertex type for which no cache was made is answered with null, not with an empty cache.
    EXPECT_EQ(render.GetVertexCache(SVertexRT::kTypeId), nullptr);
    EXPECT_EQ(render.GetIndexCache16()->GetPrimary()->GetImpl()->GetElementCount(), 10240u);
    EXPECT_EQ(render.GetIndexCache16()->GetPrimary()->GetImpl()->GetElementSize(), 2u);
    EXPECT_EQ(render.GetIndexCache16()->GetAddedSize(), 1024u);
    ASSERT_NE(render.GetIndexCache32(), nullptr);
    EXPECT_EQ(render.GetIndexCache32()->GetPrimary()->GetImpl()->GetElementCount(), 61440u);
    EXPECT_EQ(render.GetIndexCache32()->GetPrimary()->GetImpl()->GetElementSize(), 4u);
    EXPECT_EQ(render.GetIndexCache32()->GetAddedSize(), 10240u);
}

// Quad pieces start at a multiple of 4, and a piece taken "up to" a size fills what a buffer has
// left before a new one is begun. Each row takes one piece after a first piece of `before` vertices.
TEST_F(BufferCache, AlignedAndUpToPieces)
{
    struct Case
    {
        const char* name;
        uint32_t before;
        bool upTo;
        uint32_t n, align;
        uint32_t first, count;
        bool overflow;
    };
    // The primary holds 40960 vertices. After 40958 the next multiple of 4 is 40960, which leaves
    // no room for 2, so that piece starts at 0 of an overflow buffer. After 40001 the start moves
    // to 40004 and 40960 - 40004 = 956 remain. A request for 40000 against a full primary is cut
    // to the 10240 an overflow buffer holds.
    const Case cases[] = {
        {"aligned after 3", 3, false, 4, 4, 4, 4, false},
        {"aligned after 8 stays", 8, false, 4, 4, 8, 4, false},
        {"aligned piece that no longer fits the padded room", 40958, false, 2, 4, 0, 2, true},
        {"up to: the rest of the primary", 40000, true, 4000, 4, 40000, 960, false},
        {"up to: rounded down to the alignment", 40001, true, 4000, 4, 40004, 956, false},
        {"up to: a full primary begins an overflow buffer", 40960, true, 40000, 4, 0, 10240, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row is a frame of its own: filling begins at zero again, so `before` alone decides
        // where the second piece can start.
        ASSERT_EQ(Cache()->Lock(), CV_OK);
        SVertex2D* p = nullptr;
        BufferDrawInfo<VertexBuffer<SVertex2D>> info;
        ASSERT_EQ(Cache()->GetNextPointerOnePiece(c.before, &p, &info), CV_OK);
        ASSERT_EQ(c.upTo ? Cache()->GetNextPointerUpTo(c.n, c.align, &p, &info)
                         : Cache()->GetNextPointerOnePiece(c.n, &p, &info, c.align),
                  CV_OK);
        EXPECT_EQ(info.first, c.first);
        EXPECT_EQ(info.count, c.count);
        EXPECT_EQ(info.holder != Cache()->GetPrimary(), c.overflow);
        // The pointer already includes the offset of the first element, so the caller writes from
        // p[0] and draws from info.first.
        EXPECT_EQ(reinterpret_cast<uint8_t*>(p),
                  info.holder->GetImpl()->GetData() + size_t(c.first) * sizeof(SVertex2D));
        ASSERT_EQ(Cache()->UnLock(), CV_OK);
    }
}

// The 10240 pieces of 4 fill the primary exactly, the last one starting at 40956, so the next
// request has to overflow. The second frame again expects a single overflow buffer, which shows
// that they do not pile up from frame to frame.
TEST_F(BufferCache, FullPrimaryOverflowsOnceAndIsReusedNextFrame)
{
    SVertex2D* p = nullptr;
    BufferDrawInfo<VertexBuffer<SVertex2D>> info;
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        ASSERT_EQ(Cache()->Lock(), CV_OK);
        for (uint32_t i = 0; i < 40960 / 4; ++i)
        {
            ASSERT_EQ(Cache()->GetNextPointerOnePiece(4, &p, &info), CV_OK);
            ASSERT_EQ(info.first, i * 4);
            ASSERT_EQ(info.holder, Cache()->GetPrimary());
        }
        ASSERT_EQ(Cache()->GetNextPointerOnePiece(4, &p, &info), CV_OK);
        ASSERT_EQ(Cache()->GetOverflow().size(), 1u);
        EXPECT_EQ(info.holder, Cache()->GetOverflow()[0].get());
        EXPECT_EQ(info.first, 0u);
        EXPECT_EQ(info.holder->GetImpl()->GetElementCount(), 10240u);
        // The piece points into the overflow buffer's mapped memory.
        EXPECT_EQ(reinterpret_cast<uint8_t*>(p), info.holder->GetImpl()->GetData());
        ASSERT_EQ(Cache()->UnLock(), CV_OK);
        EXPECT_FALSE(Cache()->GetPrimary()->GetImpl()->IsLocked());
        EXPECT_FALSE(Cache()->GetOverflow()[0]->GetImpl()->IsLocked());
    }
}

// A request that does not fit whole goes to another buffer, and the room left behind stays usable:
// 40957 + 4 exceeds 40960, but a later piece of 3 ends exactly there. Consecutive pieces may thus
// lie in different buffers, and the holder has to be taken from info after each request.
TEST_F(BufferCache, PiecesNeverStraddleBuffers)
{
    SVertex2D* p = nullptr;
    BufferDrawInfo<VertexBuffer<SVertex2D>> info;
    ASSERT_EQ(Cache()->Lock(), CV_OK);
    ASSERT_EQ(Cache()->GetNextPointerOnePiece(40957, &p, &info), CV_OK);
    ASSERT_EQ(Cache()->GetNextPointerOnePiece(4, &p, &info), CV_OK); // 3 left in the primary
    EXPECT_EQ(info.holder, Cache()->GetOverflow().at(0).get());
    EXPECT_EQ(info.first, 0u);
    ASSERT_EQ(Cache()->GetNextPointerOnePiece(3, &p, &info), CV_OK); // exactly fits the primary
    EXPECT_EQ(info.holder, Cache()->GetPrimary());
    EXPECT_EQ(info.first, 40957u);
    EXPECT_EQ(Cache()->UnLock(), CV_OK);
}

TEST_F(BufferCache, PieceLargerThanTheAddedSize)
{
    SVertex2D* p = nullptr;
    BufferDrawInfo<VertexBuffer<SVertex2D>> info;
    ASSERT_EQ(Cache()->Lock(), CV_OK);
    EXPECT_EQ(Cache()->GetNextPointerOnePiece(10241, &p, &info), CV_OK); // empty primary takes it
    ASSERT_EQ(Cache()->GetNextPointerOnePiece(40960 - 10241, &p, &info), CV_OK);
    // The primary is now full, and an overflow buffer of 10240 is one vertex too small. The
    // request fails without creating a buffer, although the same size was granted while the
    // primary was empty.
    EXPECT_EQ(Cache()->GetNextPointerOnePiece(10241, &p, &info), CV_FAIL);
    EXPECT_TRUE(Cache()->GetOverflow().empty());
    EXPECT_EQ(Cache()->UnLock(), CV_OK);
}

TEST_F(BufferCache, LockingRules)
{
    SVertex2D* p = nullptr;
    BufferDrawInfo<VertexBuffer<SVertex2D>> info;
    EXPECT_EQ(Cache()->GetNextPointerOnePiece(4, &p, &info), CV_FAIL); // not locked
    ASSERT_EQ(Cache()->Lock(), CV_OK);
    EXPECT_EQ(Cache()->Lock(), CV_FAIL);
    // Buffers are mapped only when the frame first writes to them.
    EXPECT_FALSE(Cache()->GetPrimary()->GetImpl()->IsLocked());
    ASSERT_EQ(Cache()->GetNextPointerOnePiece(4, &p, &info), CV_OK);
    EXPECT_TRUE(Cache()->GetPrimary()->GetImpl()->IsLocked());
    ASSERT_EQ(Cache()->UnLock(), CV_OK);
    // Unlocking a cache that is not locked fails but still unmaps what is mapped.
    ASSERT_EQ(Cache()->GetPrimary()->GetImpl()->Lock(), CV_OK);
    EXPECT_EQ(Cache()->UnLock(), CV_FAIL);
    EXPECT_FALSE(Cache()->GetPrimary()->GetImpl()->IsLocked());
    // Device buffer: a second lock or an unlock of an unmapped buffer fails.
    Buffer* b = Cache()->GetPrimary()->GetImpl();
    EXPECT_EQ(b->UnLock(), CV_FAIL);
    ASSERT_EQ(b->Lock(), CV_OK);
    EXPECT_EQ(b->Lock(), CV_FAIL);
    // CanLock gives 0 while the buffer is mapped and 1 once it is unmapped.
    EXPECT_EQ(b->CanLock(), 0);
    ASSERT_EQ(b->UnLock(), CV_OK);
    EXPECT_EQ(b->CanLock(), 1);
}

// Lock succeeds because it maps nothing yet; the error only shows at the first piece request. The
// cache itself still counts as locked, so UnLock succeeds.
TEST_F(BufferCache, FailedMapGivesAFailedPiece)
{
    auto* buffer = static_cast<FakeVertexBuffer*>(Cache()->GetPrimary()->GetImpl());
    buffer->failMap = true;
    SVertex2D* p = nullptr;
    BufferDrawInfo<VertexBuffer<SVertex2D>> info;
    ASSERT_EQ(Cache()->Lock(), CV_OK);
    EXPECT_EQ(Cache()->GetNextPointerOnePiece(4, &p, &info), CV_FAIL);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(Cache()->UnLock(), CV_OK);
}

// Later pieces of a frame reuse the mapping made for the first one, so ten requests leave the
// count at 1.
TEST_F(BufferCache, EachBufferIsMappedOncePerFrame)
{
    SVertex2D* p = nullptr;
    BufferDrawInfo<VertexBuffer<SVertex2D>> info;
    auto* buffer = static_cast<FakeVertexBuffer*>(Cache()->GetPrimary()->GetImpl());
    ASSERT_EQ(Cache()->Lock(), CV_OK);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(Cache()->GetNextPointerOnePiece(4, &p, &info), CV_OK);
    EXPECT_EQ(buffer->lockCount, 1);
    ASSERT_EQ(Cache()->UnLock(), CV_OK);
}

// A failing 32-bit index buffer fails the init only while m_index32Allowed is set. With the flag
// off the init succeeds and GetIndexCache32 returns null, so users of that cache have to check for
// it. The 16-bit cache exists even after the failed init.
TEST(BufferCacheCreation, Init32BitCacheFailureFailsInit)
{
    FakeRender render;
    render.fail32BitIndices = true;
    EXPECT_EQ(render.InitDefault(), CV_FAIL);
    EXPECT_NE(render.GetIndexCache16(), nullptr);
    FakeRender without32;
    without32.fail32BitIndices = true;
    without32.m_index32Allowed = false;
    EXPECT_EQ(without32.InitDefault(), CV_OK);
    EXPECT_EQ(without32.GetIndexCache32(), nullptr);
}

// Four primaries and one index buffer make five, so no cache owns an overflow buffer before its
// first frame.
TEST(BufferCacheCreation, BuffersRegisterWithTheRenderer)
{
    FakeRender render;
    ASSERT_EQ(render.InitDefault(), CV_OK);
    // 2D, Geom, 16-bit and 32-bit primaries, and the shared quad indices.
    EXPECT_EQ(render.GetBuffers().size(), 5u);
}

} // namespace
} // namespace render::test
