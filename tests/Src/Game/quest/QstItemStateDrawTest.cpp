/*
 * Checks a drawing built from one state of an item. The drawing copies the state's layers, shifts
 * them so that the state's rectangle starts at (0, 0), and draws them under a transform given by
 * its user. The fixture writes a picture and a scene file and loads the scene without showing it;
 * the tests then build drawings and compare copies, sizes and the boxes the fake renderer
 * recorded. A copy has its own position but shares its description with the scene's layer, so
 * moves stay apart while loading and releasing pictures affects both.
 */
#include "QuestTest.h"

#include "Corvane/Core/Math/Transform.h"
#include "Src/Game/quest/Layer/QstField.h"
#include "Src/Game/quest/Layer/QstFieldLayer.h"
#include "Src/Game/quest/Layer/QstImageLayer.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstItemState.h"
#include "Src/Game/quest/QstItemStateDraw.h"
#include "Src/Game/quest/QstScene.h"
#include "Support/FakeRender.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{

using namespace Sexy;
using quest_test::DrawnBoxes;
using quest_test::Frame;
using quest_test::QuestTest;
using quest_test::TheRender;

// The key is two pictures: a 40 x 20 blade at (300, 400) and a 20 x 30 bow at (280, 390), so its
// state's rectangle is (280, 390, 60, 30). The lamp's pictures ignore the rectangle.
const std::vector<quest_test::LayerRow> kPicture = {
    {"main/bg", 0, 0, 1024, 768, 0},   {"main/blade", 300, 400, 40, 20, 1},
    {"main/bow", 280, 390, 20, 30, 2}, {"main/lamp", 500, 100, 16, 16, 3},
    {"main/big", 10, 10, 60, 40, 4},
};

// The image attribute of key's normal state comes before its Image child, so copy 0 is the blade
// and copy 1 the bow.
const char kItems[] =
    "<Item name=\"key\"><State name=\"normal\" image=\"main/blade\"><Image image=\"main/bow\"/></State>"
    "<State name=\"big\" image=\"main/big\"/></Item>"
    "<Item name=\"lamp\"><State name=\"normal\" image=\"main/lamp\" is_ignore_brect=\"1\"/></Item>";

class QstItemStateDraws : public QuestTest
{
protected:
    // The files have to exist before Init reads them. The check is an EXPECT because gtest's fatal
    // ASSERT macros cannot be used in a constructor.
    QstItemStateDraws()
    {
        WritePicture("hall", kPicture);
        WriteScene("hall", std::string("<Scene ambient_sounds=\"x\">") + kItems +
                               "<Field name=\"main\" mask=\"main/\"/></Scene>");
        m_scene = std::make_unique<QstScene>(L"hall");
        EXPECT_TRUE(m_scene->Init()) << m_scene->GetLoadError();
    }
    QstItem* Item(const wchar_t* name) { return m_scene->GetItem(name); }
    void Draw(QstItemStateDraw& drawing, float x, float y)
    {
        math::Transform2D at;
        at.Translate(x, y);
        Frame([&](render::Graphics& g) { drawing.Draw(&g, at); });
    }
    // Counts over the whole log of the test, so a second failure is expected as 2, not as 1 again.
    // The fragment has to match the logged text letter for letter.
    size_t ErrorLines() const
    {
        return size_t(std::count_if(m_log.entries.begin(), m_log.entries.end(),
                                    [](const std::wstring& e) {
                                        return e.find(L"for QstItemStateDraw, that doesn't exists") !=
                                               std::wstring::npos;
                                    }));
    }

    // Drawings are locals of the test bodies and go before this scene, whose layer descriptions
    // their copies point to.
    std::unique_ptr<QstScene> m_scene;
};

TEST_F(QstItemStateDraws, CopiesTheCurrentStateAroundItsRectangle)
{
    // An empty state name stands for the item's current state, here normal.
    QstItemStateDraw drawing(Item(L"key"), L"");
    EXPECT_EQ(drawing.GetStateName(), L"normal");
    ASSERT_EQ(drawing.GetCopies().size(), 2u);
    // The scene was never shown: the drawing loaded the pictures itself.
    EXPECT_TRUE(drawing.GetCopies()[0]->m_data->m_isLoaded);
    // The right edge is max(300 + 40, 280 + 20) = 340 and the bottom max(400 + 20, 390 + 30) =
    // 420, which leaves 60 x 30 from the corner (280, 390).
    EXPECT_EQ(drawing.m_width, 60.0f);
    EXPECT_EQ(drawing.m_height, 30.0f);
    // The blade's scene place less the rectangle's corner: 300 - 280 = 20 and 400 - 390 = 10.
    EXPECT_EQ(drawing.GetCopies()[0]->m_x, 20.0f);
    EXPECT_EQ(drawing.GetCopies()[0]->m_y, 10.0f);
    EXPECT_EQ(drawing.GetCopies()[1]->m_x, 0.0f);
    EXPECT_EQ(drawing.GetCopies()[1]->m_y, 0.0f);
    EXPECT_EQ(drawing.GetCopies()[0]->m_data,
              Item(L"key")->GetState(L"normal")->m_layers.front()->GetLayer()->m_data)
        << "a copy shares its description";

    // The user's transform maps the rectangle (0, 0, 60, 30).
    Draw(drawing, 100.0f, 200.0f);
    // Boxes are left, top, right, bottom. The bow comes first, at offset (0, 0) with 20 x 30; the
    // blade follows at offset (20, 10) with 40 x 20, so it starts at (120, 210).
    EXPECT_EQ(DrawnBoxes(), (std::vector<std::vector<int>>{{100, 200, 120, 230}, {120, 210, 160, 230}}));

    // Later moves of the scene's layers do not reach the copies.
    Item(L"key")->GetState(L"normal")->m_layers.front()->GetLayer()->m_x += 500.0f;
    Draw(drawing, 100.0f, 200.0f);
    EXPECT_EQ(DrawnBoxes(), (std::vector<std::vector<int>>{{100, 200, 120, 230}, {120, 210, 160, 230}}));
}

TEST_F(QstItemStateDraws, LayersIgnoringTheRectangleKeepTheirScenePlacesWhereverTheirFieldStands)
{
    QstFieldItemLayer* lamp = Item(L"lamp")->GetState(L"normal")->m_layers.front();
    ASSERT_NE(lamp->GetField(), nullptr);
    // The field's layers hold scene places with the field's offset in them already.
    lamp->GetField()->m_fieldX = 7;
    lamp->GetField()->m_fieldY = 3;
    QstItemStateDraw drawing(Item(L"lamp"), L"normal");
    // A state that ignores the rectangle has an empty one, so there is no corner to subtract and
    // the copy stays at (500, 100). Counting the field's offset a second time would give (507,
    // 103).
    EXPECT_EQ(drawing.m_width, 0.0f);
    EXPECT_EQ(drawing.m_height, 0.0f);
    ASSERT_EQ(drawing.GetCopies().size(), 1u);
    EXPECT_EQ(drawing.GetCopies()[0]->m_x, 500.0f);
    EXPECT_EQ(drawing.GetCopies()[0]->m_y, 100.0f);
}

TEST_F(QstItemStateDraws, AnItemOfACloseUpAwayFromTheCornerIsDrawnAtTheDrawingsPlace)
{
    // The close-up's back makes its rectangle (262, 134, 500, 500); its key lies inside.
    WritePicture("shed", {{"main/bg", 0, 0, 1024, 768, 0},
                          {"chest/back", 262, 134, 500, 500, 1},
                          {"chest/key", 480, 360, 60, 30, 2}});
    WriteScene("shed", "<Scene ambient_sounds=\"x\"><Field name=\"main\" mask=\"main/\"/>"
                       "<Field name=\"chest\" mask=\"chest/\"><Item name=\"key\">"
                       "<State name=\"normal\" image=\"chest/key\"/></Item></Field></Scene>");
    QstScene shed(L"shed");
    ASSERT_TRUE(shed.Init()) << shed.GetLoadError();
    shed.LoadResources();
    QstItem* key = shed.GetItem(L"key");
    ASSERT_NE(key, nullptr);
    QstField* chest = key->GetState(L"normal")->m_layers.front()->GetField();
    ASSERT_NE(chest, nullptr);
    // Guards the test itself: with a field at the corner, a wrongly added offset would not show in
    // the box below.
    ASSERT_EQ(chest->m_fieldX, 262);
    QstItemStateDraw drawing(key, L"normal");
    ASSERT_EQ(drawing.GetCopies().size(), 1u);
    Draw(drawing, 100.0f, 200.0f);
    // The key's own corner (480, 360) is subtracted, so the transform alone places the 60 x 30
    // box. Neither 262 nor 134 may turn up in it.
    EXPECT_EQ(DrawnBoxes(), (std::vector<std::vector<int>>{{100, 200, 160, 230}}));
}

TEST_F(QstItemStateDraws, KeepingTheCentreMovesTheCornerByHalfTheGrowth)
{
    // First row: an empty size at (100, 50) has its centre there, and big is 60 x 40, so the
    // corner goes to (100 - 30, 50 - 20) = (70, 30). Second row: 40 x 40 has its centre at (120,
    // 70), and normal's 60 x 30 around it starts at (90, 55).
    const struct
    {
        float x, y, width, height;
        const wchar_t* state;
        float endX, endY, endWidth, endHeight;
    } cases[] = {
        {100, 50, 0, 0, L"big", 70, 30, 60, 40},
        {100, 50, 40, 40, L"normal", 90, 55, 60, 30},
    };
    for (const auto& c : cases)
    {
        QstItemStateDraw drawing(Item(L"key"), c.state);
        // Overwrites the size the constructor took from the state, since UpdateBRect works out the
        // centre from the size it finds.
        drawing.m_x = c.x, drawing.m_y = c.y, drawing.m_width = c.width, drawing.m_height = c.height;
        drawing.UpdateBRect(true);
        EXPECT_EQ(drawing.m_x, c.endX);
        EXPECT_EQ(drawing.m_y, c.endY);
        EXPECT_EQ(drawing.m_width, c.endWidth);
        EXPECT_EQ(drawing.m_height, c.endHeight);
        drawing.m_x = c.x, drawing.m_y = c.y;
        drawing.UpdateBRect(false);
        EXPECT_EQ(drawing.m_x, c.x) << "without keeping the centre the corner stays";
    }
    // A state change seen by the user, keeping the centre.
    QstItemStateDraw drawing(Item(L"key"), L"normal");
    drawing.m_x = 100, drawing.m_y = 50;
    Item(L"key")->SetState(L"big", true);
    // The empty name picks up the item's current state, big by now. Normal's centre is (130, 65),
    // so the 60 x 40 rectangle starts at (100, 45).
    drawing.SetState(L"", true);
    EXPECT_EQ(drawing.GetStateName(), L"big");
    EXPECT_EQ(drawing.m_x, 100.0f);
    EXPECT_EQ(drawing.m_y, 45.0f);
}

TEST_F(QstItemStateDraws, AnUnknownStateLeavesTheDrawingEmpty)
{
    QstItemStateDraw drawing(Item(L"key"), L"normal");
    drawing.m_x = 5, drawing.m_y = 6;
    // The state and the copies are dropped, but place and size stay as they were, even though
    // keeping the centre was asked for.
    drawing.SetState(L"rusty", true);
    EXPECT_EQ(ErrorLines(), 1u);
    EXPECT_EQ(drawing.GetState(), nullptr);
    EXPECT_EQ(drawing.GetStateName(), L"");
    EXPECT_TRUE(drawing.GetCopies().empty());
    EXPECT_EQ(drawing.m_width, 60.0f);
    EXPECT_EQ(drawing.m_height, 30.0f);
    EXPECT_EQ(drawing.m_x, 5.0f);
    drawing.UpdateBRect(true);
    EXPECT_EQ(drawing.m_x, 5.0f);
    Draw(drawing, 0, 0);
    EXPECT_TRUE(TheRender().draws.empty());
    // A later good state draws again.
    drawing.SetState(L"big", false);
    Draw(drawing, 0, 0);
    EXPECT_EQ(DrawnBoxes(), (std::vector<std::vector<int>>{{0, 0, 60, 40}}));
    // A null item is accepted and reported with the same log line as an unknown state, which
    // brings the count to 2.
    QstItemStateDraw none(nullptr, L"");
    EXPECT_EQ(ErrorLines(), 2u);
}

TEST_F(QstItemStateDraws, ACopyIsDrawnAfterItsSceneGaveThePicturesBack)
{
    QstItemStateDraw drawing(Item(L"key"), L"normal");
    m_scene->LoadResources();
    m_scene->ReleaseResources();
    // The description is shared, so the scene's release also takes the texture from under the
    // copies. The drawing has to notice this when it draws and load the picture again.
    auto* data = static_cast<QstImageLayerData*>(drawing.GetCopies()[0]->m_data);
    EXPECT_FALSE(data->m_isLoaded);
    EXPECT_EQ(data->m_texture, nullptr);
    Draw(drawing, 100.0f, 200.0f);
    EXPECT_TRUE(data->m_isLoaded);
    EXPECT_EQ(DrawnBoxes(), (std::vector<std::vector<int>>{{100, 200, 120, 230}, {120, 210, 160, 230}}))
        << "drawn in the same frame, not one later";
    // The scene loading again finds the pictures there and does not take them twice.
    m_scene->LoadResources();
    EXPECT_NE(data->m_texture, nullptr);
}

} // namespace
