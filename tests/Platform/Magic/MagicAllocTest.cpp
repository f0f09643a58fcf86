// Playing and drawing an emitter allocates nothing: its particles live in a pool made when it loads.

#include "MagicTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Every plain form of new and delete is replaced together, so that each pair matches.
namespace
{
// Atomic, because the replaced operators serve the whole program and may be called from several
// threads. The constant initialiser makes it ready before any dynamic initialisation allocates.
std::atomic<long> g_allocations{0};

// Counts each request, even one that fails. A size of 0 becomes 1, since malloc(0) may return null
// and the callers would take that for a failure.
void* Allocate(std::size_t size) noexcept
{
    ++g_allocations;
    return std::malloc(size ? size : 1);
}
} // namespace

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    if (void* p = Allocate(size))
    {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    // Goes through the single form, so an array is counted once and a failure throws from there.
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

using namespace magic_test;

TEST(MagicAlloc, UpdateAndDrawDoNotAllocate)
{
    HM_FILE file = Open(ReadFile(ExamplePath()));
    ASSERT_GT(file, 0);
    HM_EMITTER emitters[] = {Magic_LoadEmitter(file, "ui/sparkle"), Magic_LoadEmitter(file, "glow")};
    for (HM_EMITTER e : emitters)
    {
        ASSERT_GT(e, 0);
        Magic_SetLoopMode(e, MAGIC_LOOP);
        Magic_EmitterToInterval1(e, 1.0f, nullptr);
        Magic_Update(e, 20.0); // the first list enumeration may size its group table
        MAGIC_RENDERING list{};
        Magic_CreateFirstRenderedParticlesList(e, &list);
    }
    // Taken after loading, pre-warming and one enumeration per emitter, so the pools and tables
    // made there are not counted.
    const long before = g_allocations.load();
    int drawn = 0;
    // 600 frames of 1000/60 ms are ten seconds of play, long enough for the loops to wrap many
    // times.
    for (int frame = 0; frame < 600; ++frame)
    {
        for (HM_EMITTER e : emitters)
        {
            Magic_Update(e, 1000.0 / 60.0);
            MAGIC_RENDERING list{};
            for (Magic_CreateFirstRenderedParticlesList(e, &list); list.count > 0;
                 Magic_CreateNextRenderedParticlesList(&list))
            {
                for (int i = 0; i < list.count; ++i)
                {
                    MAGIC_PARTICLE_VERTEXES q;
                    Magic_GetNextParticleVertexes(&q);
                    ++drawn;
                }
            }
        }
    }
    // The difference is worked out before the check does any work of its own.
    EXPECT_EQ(g_allocations.load() - before, 0);
    // Without this, a run that drew nothing would pass as well.
    EXPECT_GT(drawn, 10000);
}
