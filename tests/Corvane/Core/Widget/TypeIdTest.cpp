/*
 * Checks a numbering of classes in which an id holds a depth and 32 bits, one byte per level with
 * the lowest byte for level 1. Making a child puts its number among its siblings into the next
 * byte, and a kind test looks for the other id's bytes at the low end. The first tests use bare
 * ids; the later ones use widget classes, whose numbers follow the order in which their ids are
 * first requested.
 */
#include "Corvane/Core/Widget/Button.h"
#include "Corvane/Core/Widget/CursorWidget.h"
#include "Corvane/Core/Widget/Frame.h"
#include "Corvane/Core/Widget/Slider.h"
#include "Corvane/Core/Widget/TypeId.h"

#include <gtest/gtest.h>

#include <vector>

namespace widget::test
{
namespace
{

// A chain of ids five levels deep, each the first child of the one before.
std::vector<TypeId> Chain()
{
    std::vector<TypeId> ids(1);
    for (int i = 0; i < 5; ++i)
        ids.push_back(ids.back().MakeChild());
    return ids;
}

TEST(TypeId, DepthAndBits)
{
    const std::vector<TypeId> chain = Chain();
    struct Case
    {
        uint32_t depth;
        uint32_t bits;
    };
    // Each level adds 0x01 one byte higher, so level 4 fills all 32 bits. Level 5 has no byte
    // left: its depth is counted, but its bits are 0.
    const Case cases[] = {{0, 0}, {1, 0x01}, {2, 0x0101}, {3, 0x010101}, {4, 0x01010101}, {5, 0}};
    for (uint32_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(chain[i].GetDepth(), cases[i].depth);
        EXPECT_EQ(chain[i].GetBits(), cases[i].bits);
    }
}

TEST(TypeId, ChildrenAreNumberedInOrderAndTheCounterWraps)
{
    TypeId parent = TypeId().MakeChild(); // bits 0x01
    std::vector<TypeId> children;
    // Numbers are kept modulo 256: index 254 gets 0xFF, index 255 gets 0 and index 256 gets 1
    // again, which is also the final count. Equality goes by the bits and not the depth, or a
    // wrapped child could not equal its parent.
    for (int i = 0; i < 257; ++i)
        children.push_back(parent.MakeChild());
    EXPECT_EQ(children[0].GetBits(), 0x0101u);
    EXPECT_EQ(children[1].GetBits(), 0x0201u);
    EXPECT_EQ(children[254].GetBits(), 0xFF01u);
    // The 256th child gets byte 0, the parent's own bits; the 257th repeats the first.
    EXPECT_EQ(children[255].GetBits(), 0x0001u);
    EXPECT_TRUE(children[255] == parent);
    EXPECT_TRUE(children[256] == children[0]);
    EXPECT_EQ(parent.GetChildCount(), 1);
}

TEST(TypeId, IsKindOfAcrossLevels)
{
    const std::vector<TypeId> chain = Chain();
    TypeId sibling = chain[1].MakeChild(); // 0x0201, beside chain[2]
    struct Case
    {
        const char* what;
        const TypeId& id;
        const TypeId& other;
        bool kind;
    };
    // The low byte of chain[3], 0x010101, is 0x01, the whole of chain[1], so it is of that kind.
    // The sibling's 0x0201 differs from 0x0101 in the second byte and is not.
    const Case cases[] = {
        {"everything is a root", chain[3], chain[0], true},
        {"the root is only a root", chain[0], chain[1], false},
        {"itself", chain[2], chain[2], true},
        {"a grandchild of level 1", chain[3], chain[1], true},
        {"a parent is not its child", chain[1], chain[2], false},
        {"a sibling", sibling, chain[2], false},
        {"a sibling's parent", sibling, chain[1], true},
        {"level 4 against itself", chain[4], chain[4], true},
        {"level 5 is below level 4 but its bits are 0", chain[5], chain[4], false},
        {"nothing is of a level-5 kind", chain[5], chain[5], false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.id.IsKindOf(c.other), c.kind) << c.what;
}

// Two classes beside each other, below a class of the test's own so that the numbering starts fresh.
class Base : public Widget
{
public:
    CV_WIDGET_TYPE_ID(Widget)
};
class Second : public Base
{
public:
    CV_WIDGET_TYPE_ID(Base)
};
class First : public Base
{
public:
    CV_WIDGET_TYPE_ID(Base)
};

TEST(TypeId, ClassIdsFollowTheOrderOfFirstUse)
{
    // First is declared after Second but asked first.
    const First first;
    // The low byte is the number of Base under Widget, which depends on the classes asked for
    // earlier; the shift drops it and leaves the number under Base.
    EXPECT_EQ(first.GetTypeIdVirtual().GetBits() >> 8, 1u);
    const Second second;
    EXPECT_EQ(second.GetTypeIdVirtual().GetBits() >> 8, 2u);
    EXPECT_EQ(&Second::GetTypeIdStatic(), &second.GetTypeIdVirtual());

    EXPECT_TRUE(first.IsKindOf(Base::GetTypeIdStatic()));
    EXPECT_TRUE(first.IsKindOf(Widget::GetTypeIdStatic()));
    EXPECT_FALSE(first.IsKindOf(Second::GetTypeIdStatic()));
    EXPECT_FALSE(first.IsKindOf(Frame::GetTypeIdStatic()));
}

TEST(TypeId, EngineClassesAreDistinctChildrenOfWidget)
{
    const TypeId* ids[] = {&Frame::GetTypeIdStatic(), &Button::GetTypeIdStatic(), &Slider::GetTypeIdStatic(),
                           &CursorWidget::GetTypeIdStatic()};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(ids[i]->GetDepth(), 1u);
        EXPECT_TRUE(ids[i]->IsKindOf(Widget::GetTypeIdStatic()));
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(*ids[i] == *ids[j]) << i << " " << j;
    }
    Frame frame;
    Button button;
    EXPECT_TRUE(frame.IsKindOf(Frame::GetTypeIdStatic()));
    EXPECT_FALSE(button.IsKindOf(Frame::GetTypeIdStatic()));
}

} // namespace
} // namespace widget::test
