/*
 * Checks how a picture's layers are opened as a named set and how images are taken from it. Each
 * test writes a small picture to disk first, since the set reads its layers on construction, and
 * then compares names, rectangles and textures. Images taken from a set belong to the taker,
 * either directly or through an image record that frees them.
 */
#include "QuestTest.h"

#include "Corvane/Core/Base/ImageInfo.h"
#include "Corvane/Core/Render/Image.h"
#include "Src/Game/quest/PsdItemImage.h"
#include "Src/Game/quest/PsdItemSet.h"

#include <memory>

namespace
{

using quest_test::QuestTest;

class PsdItemSetTest : public QuestTest
{
};

TEST_F(PsdItemSetTest, OpensTheLayersInContainerOrder)
{
    WritePicture("hall", {{"A", 1, 2, 3, 4, 0}, {"B", 5, 6, 7, 8, 1}, {"door/Door", 9, 10, 11, 12, 2}});
    PsdItemSet set(L"data.dat/scenes/hall");
    EXPECT_NE(set.m_container, nullptr);
    EXPECT_EQ(set.m_path, L"data.dat/scenes/hall");
    EXPECT_EQ(set.m_names, (std::vector<std::wstring>{L"A", L"B", L"door/Door"}));
    EXPECT_EQ(set.GetLayerRect(L"B"), (PsdRect{5, 6, 7, 8}));
    ASSERT_NE(set.GetItem(L"door/Door"), nullptr);
    EXPECT_EQ(set.GetItem(L"door/Door")->GetRect(), (PsdRect{9, 10, 11, 12}));
    EXPECT_EQ(set.GetLayer(L"A")->index, 0);
    // Names are compared exactly.
    EXPECT_EQ(set.GetItem(L"door/door"), nullptr);
    EXPECT_EQ(set.GetLayer(L"a"), nullptr);
    // Lookups of an unknown name fail softly: a zero rectangle or null, with nothing for the
    // caller to free.
    EXPECT_EQ(set.GetLayerRect(L"missing"), (PsdRect{}));
    EXPECT_EQ(set.TakeTexture(L"missing"), nullptr);
}

TEST_F(PsdItemSetTest, RepeatedNamesAreListedTwiceAndStoredOnce)
{
    WritePicture("hall", {{"A", 0, 0, 1, 1, 0}, {"B", 0, 0, 1, 1, 1}, {"A", 4, 4, 2, 2, 2}});
    PsdItemSet set(L"data.dat/scenes/hall");
    EXPECT_EQ(set.m_names, (std::vector<std::wstring>{L"A", L"B", L"A"}));
    // The name list keeps both entries while the items are keyed by name, so the two sizes can
    // differ and a position in one must not be used for the other.
    EXPECT_EQ(set.m_items.size(), 2u);
    // The replaced item is freed at once (the leak checker watches); the later entry is kept.
    EXPECT_NE(set.GetItem(L"A"), nullptr);
}

TEST_F(PsdItemSetTest, NothingAtThePathGivesAnEmptySet)
{
    PsdItemSet set(L"data.dat/scenes/nowhere");
    // A null container marks a set that found nothing; lookups still work and come back empty.
    EXPECT_EQ(set.m_container, nullptr);
    EXPECT_TRUE(set.m_names.empty());
    EXPECT_TRUE(set.m_items.empty());
    EXPECT_EQ(set.TakeTexture(L"A"), nullptr);
    EXPECT_EQ(set.GetLayerRect(L"A"), (PsdRect{}));
}

TEST_F(PsdItemSetTest, TwoTakesShareOneTexture)
{
    WritePicture("hall", {{"A", 0, 0, 4, 3, 0, 0xFFFF0000u}});
    PsdItemSet set(L"data.dat/scenes/hall");
    // Each take makes a separate image that the caller must free, while the texture resource
    // behind them is shared.
    std::unique_ptr<render::Image> first(set.TakeTexture(L"A"));
    std::unique_ptr<render::Image> second(set.TakeTexture(L"A"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->GetResource(), second->GetResource());
    EXPECT_EQ(first->GetWidth(), 4);
    EXPECT_EQ(first->GetHeight(), 3);
}

TEST_F(PsdItemSetTest, ALayerWithoutPictureGivesNoImage)
{
    // The last argument leaves the pixels out: the layer is listed with its rectangle, but there
    // is no picture to load.
    ASSERT_TRUE(test::WriteLayerFolder("data.dat/scenes/hall", {{"A", 0, 0, 2, 2, 0}}, false));
    PsdItemSet set(L"data.dat/scenes/hall");
    EXPECT_NE(set.GetItem(L"A"), nullptr);
    EXPECT_EQ(set.TakeTexture(L"A"), nullptr);
    // A later take tries again.
    ASSERT_TRUE(test::WriteLayerFolder("data.dat/scenes/hall", {{"A", 0, 0, 2, 2, 0}}));
    // The same set is used without being reopened, so a failed take must not be remembered as
    // final.
    std::unique_ptr<render::Image> image(set.TakeTexture(L"A"));
    EXPECT_NE(image, nullptr);
}

TEST_F(PsdItemSetTest, AnImageRecordOwnsTheLayerItTook)
{
    WritePicture("hall", {{"A", 3, 4, 5, 6, 0, 0xFFFF0000u}});
    PsdItemSet set(L"data.dat/scenes/hall");
    auto image = std::make_unique<PsdItemImage>();
    // Assign takes both the texture and the rectangle, so 3, 4, 5, 6 from the row appear in the
    // record's fields.
    image->Assign(set, L"A");
    ASSERT_NE(image->m_texture, nullptr);
    EXPECT_EQ(image->m_x, 3);
    EXPECT_EQ(image->m_y, 4);
    EXPECT_EQ(image->m_width, 5);
    EXPECT_EQ(image->m_height, 6);
    // Assigning again frees the first image (the leak checker watches).
    image->Assign(set, L"A");
    EXPECT_NE(image->m_texture, nullptr);
    // The pointer is cleared along with the image, so freeing the record later does not release it
    // twice.
    image->FreeTexture();
    EXPECT_EQ(image->m_texture, nullptr);

    // A missing layer: no image, a zero rectangle, and freeing it does nothing.
    PsdItemImage missing;
    missing.Assign(set, L"nothing");
    EXPECT_EQ(missing.m_texture, nullptr);
    EXPECT_EQ(missing.m_x + missing.m_y + missing.m_width + missing.m_height, 0);
    missing.FreeTexture();
    EXPECT_EQ(missing.m_texture, nullptr);
}

} // namespace
