/*
 * Tests the tutorial box, the manager that shows it and the yes/no question dialog, using layer
 * folders written to disk and reading the drawn quads back as screen rectangles. A test writes its
 * picture set before it builds a widget, because the sets are opened from that test's own data
 * folder. The fixture gives each test a new frame manager and resets the tutorial manager and the
 * player, which are shared by the whole process. Button clicks go straight to OnButtonClick,
 * without pointer positions.
 */
#include "QuestTest.h"

#include "Corvane/Core/App/Application.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Layer/ImageLayer.h"
#include "Corvane/Core/Layer/TextLayer.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/gui/GButton.h"
#include "Src/Game/gui/TorvinButton.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/PlayerInfo.h"
#include "Src/Game/quest/QuestionDialog.h"
#include "Src/Game/quest/TutorialBox.h"
#include "Src/Game/quest/TutorialManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

namespace
{

using namespace Sexy;
using quest_test::DrawnBoxes;
using quest_test::LayerRow;
using Boxes = std::vector<std::vector<int>>;

// The back's picture stands away from the origin, so that a box placed by picture positions alone
// (rather than relative to the back) shows at once.
const std::vector<LayerRow> kBoxSet = {
    {"_back", 20, 10, 300, 200, 0, 0xFF204060u},
    {"text", 40, 30, 260, 100, 1, 0xFF204060u},
    {"skip_rect", 70, 160, 200, 30, 2, 0xFF204060u},
    {"skip_in", 40, 165, 20, 20, 3, 0xFF808080u},
    {"skip_ac", 40, 165, 20, 20, 4, 0xFFA0A0A0u},
    {"skip_pr", 40, 165, 20, 20, 5, 0xFFFFFFFFu},
    {"skip_sh", 38, 163, 24, 24, 6, 0xFF000000u},
};

// The rows live in a static inside the function, built on its first call, so the start-up order of
// source files does not matter.
const std::vector<LayerRow>& kQuestionSet = quest_test::QuestionDialogRows();

// Only addresses are compared and nothing is read through the pointer, which lets the tests ask
// about a frame they have just deleted.
bool Listed(const widget::Frame* frame)
{
    const auto& list = quest_test::TheGame()->GetFrameManager()->GetFrames();
    return std::any_of(list.begin(), list.end(), [frame](const auto& entry) { return entry.first == frame; });
}

Boxes DrawFrame(widget::Frame& frame)
{
    quest_test::Frame([&](render::Graphics& g) { frame.Draw(&g); });
    return DrawnBoxes();
}

// All four edges must match exactly, but other boxes in the frame are ignored.
bool Has(const Boxes& boxes, const std::vector<int>& box)
{
    return std::find(boxes.begin(), boxes.end(), box) != boxes.end();
}

class TutorialBoxes : public quest_test::QuestTest
{
protected:
    TutorialBoxes()
    {
        // The manager and the player outlive a test, so both are put back here and again in the
        // destructor.
        TutorialManager::Instance()->Reset();
        *GameControllerCommon::GetPlayerInfo() = PlayerInfo();
        m_step.centerX = 512;
        m_step.centerY = 384;
        m_step.textId = L"t1";
        quest_test::TheGame()->SetFrameManager(std::make_unique<widget::FrameManager>());
    }
    ~TutorialBoxes() override
    {
        // A box held by a local of the test body is already gone here, so it could still leave the
        // frame list by itself.
        quest_test::TheGame()->SetFrameManager(nullptr);
        TutorialManager::Instance()->Reset();
        *GameControllerCommon::GetPlayerInfo() = PlayerInfo();
    }

    // Boxes keep a pointer to this step. As a member of the fixture it outlives those made in a
    // test body.
    TutorialRecord m_step;
};

TEST_F(TutorialBoxes, TheBackCentresOnTheStepAndTheTickBoxesKeepTheirPlacesBesideIt)
{
    ASSERT_TRUE(test::WriteLayerFolder("data.dat/gui/tutorial", kBoxSet));
    TempTree::Write("lang.xml", "<Lang><Tutorial><T id=\"t1\">Open the chest</T>"
                                "<T id=\"SkipTutorial\">Skip</T></Tutorial></Lang>");
    lang::Lang::Instance()->Load(L"lang.xml");
    // The step takes ownership below; the plain pointer stays usable after the box is gone.
    auto* arrow = new layer::ImageLayer;
    arrow->SetPosition(100.0f, 50.0f);
    m_step.arrow.reset(arrow);
    auto box = std::make_unique<TutorialBox>(&m_step);

    ASSERT_NE(box->GetBack(), nullptr);
    // The corner is the step's centre less half the back's size: 512 - 150 = 362 and 384 - 100 =
    // 284.
    EXPECT_EQ(box->GetBack()->GetPosition(), math::Point3(362.0f, 284.0f, 0.0f));
    // On the screen the back covers its 300 x 200 around the centre; the unticked box (and its
    // backdrop) lie 20 px right and 155 px down from the back's corner, as in the picture.
    const Boxes drawn = DrawFrame(*box);
    // The picture positions count from the back's corner at (20, 10). The unticked box at (40,
    // 165) is therefore offset by (20, 155) and lands at (382, 439), and its backdrop at (38, 163)
    // is offset by (18, 153) and lands at (380, 437).
    EXPECT_TRUE(Has(drawn, {362, 284, 662, 484}));
    EXPECT_TRUE(Has(drawn, {382, 439, 402, 459}));
    EXPECT_TRUE(Has(drawn, {380, 437, 404, 461}));

    // Texts in their rectangles, children of the back: the step text centred, the label from its
    // left edge, both vertically centred.
    struct Text
    {
        layer::TextLayer* layer;
        const wchar_t* text;
        math::Point3 at;
        int alignX, mode;
    };
    // The step text's rectangle starts at (20, 20) from the back and measures 260 x 100, so its
    // centre is (150, 70). The label's starts at (50, 150) and is 30 high, so its left edge at
    // half height is (50, 165).
    for (const Text& t : {Text{box->GetText(), L"Open the chest", {150.0f, 70.0f, 0.0f}, 2, 2},
                          Text{box->GetSkipLabel(), L"Skip", {50.0f, 165.0f, 0.0f}, 0, 0}})
    {
        ASSERT_NE(t.layer, nullptr);
        EXPECT_EQ(t.layer->GetText(), t.text);
        EXPECT_EQ(t.layer->GetParent(), box->GetBack());
        EXPECT_EQ(t.layer->GetPosition(), t.at);
        EXPECT_EQ(t.layer->GetHorizontalAlignment(), t.alignX);
        EXPECT_EQ(t.layer->GetVerticalAlignment(), 2);
        EXPECT_EQ(t.layer->GetFormat().mode, t.mode);
        EXPECT_FALSE(t.layer->IsHitTestable());
    }

    // The arrow stands in the box at its own place and stays the step's.
    EXPECT_EQ(arrow->GetParent(), box->GetLayer());
    // The arrow is a child of the box's layer, not of the back, so centring the back does not move
    // it.
    EXPECT_EQ(arrow->GetPosition(), math::Point3(100.0f, 50.0f, 0.0f));
    // On the screen at once, activated.
    EXPECT_TRUE(Listed(box.get()));
    EXPECT_EQ(quest_test::TheGame()->GetFrameManager()->GetActiveFrame(), box.get());
    TutorialBox* raw = box.get();
    box.reset();
    // The box lets go of the arrow without deleting it, so the step still owns a live layer that
    // can be read here.
    EXPECT_EQ(arrow->GetParent(), nullptr);
    EXPECT_FALSE(Listed(raw));
    // The language is shared by the process and was loaded from this test's folder, so it is
    // closed before the folder goes.
    lang::Lang::Instance()->Close();
}

TEST_F(TutorialBoxes, ExactlyOneTickBoxShowsAndATickedBoxEndsEveryTutorial)
{
    ASSERT_TRUE(test::WriteLayerFolder("data.dat/gui/tutorial", kBoxSet));
    // What the manager hands the boxes it shows.
    const auto skipAll = [] { TutorialManager::Instance()->SkipAll(); };
    auto box = std::make_unique<TutorialBox>(&m_step, nullptr, skipAll);
    TorvinSwitchButton* ticked = box->GetTickedBox();
    TorvinSwitchButton* unticked = box->GetUntickedBox();
    ASSERT_NE(ticked, nullptr);
    ASSERT_NE(unticked, nullptr);

    struct Click
    {
        TorvinSwitchButton* on;
        bool skip;
    };
    // The hidden box is switched on, so it cannot be entered even where it lies under the pointer.
    for (const Click& c : {Click{nullptr, false}, Click{unticked, true}, Click{ticked, false}, Click{unticked, true}})
    {
        if (c.on)
            box->OnButtonClick(c.on);
        EXPECT_EQ(box->IsSkip(), c.skip);
        EXPECT_EQ(ticked->IsVisible(), c.skip);
        EXPECT_EQ(unticked->IsVisible(), !c.skip);
        EXPECT_EQ(ticked->IsChecked(), !c.skip);
        EXPECT_EQ(unticked->IsChecked(), c.skip);
    }

    PlayerInfo* player = GameControllerCommon::GetPlayerInfo();
    // Set to true first, so that the false found below must come from the box going away.
    player->mIsShowTutorial = true;
    // Destroying the box is what carries out the choice. A click only notes it, as the second half
    // shows: ticking and then unticking leaves the tutorials running.
    box.reset();
    EXPECT_TRUE(TutorialManager::Instance()->IsSkipped());
    EXPECT_FALSE(player->mIsShowTutorial);

    // Unticked again before it goes: nothing ends.
    TutorialManager::Instance()->Reset();
    player->mIsShowTutorial = true;
    box = std::make_unique<TutorialBox>(&m_step, nullptr, skipAll);
    box->OnButtonClick(box->GetUntickedBox());
    box->OnButtonClick(box->GetTickedBox());
    box.reset();
    EXPECT_FALSE(TutorialManager::Instance()->IsSkipped());
    EXPECT_TRUE(player->mIsShowTutorial);
}

TEST_F(TutorialBoxes, WithoutItsPictureSetTheBoxShowsTheArrowAlone)
{
    // No picture set is written in this test, so the box finds none and builds neither back nor
    // tick boxes.
    m_step.arrow = std::make_unique<layer::ImageLayer>();
    auto box = std::make_unique<TutorialBox>(&m_step);
    EXPECT_EQ(box->GetBack(), nullptr);
    EXPECT_EQ(box->GetTickedBox(), nullptr);
    EXPECT_EQ(m_step.arrow->GetParent(), box->GetLayer());
    // The boxes drawn are not looked at; the call checks that a frame without its back can be
    // drawn at all.
    DrawFrame(*box);
    // Missing tick boxes are null too, so a bare pointer comparison could take this click for one
    // of them. IsSkip has to stay false.
    box->OnButtonClick(nullptr);
    EXPECT_FALSE(box->IsSkip());
    bool logged = false;
    for (const std::wstring& entry : m_log.entries)
        logged |= entry.find(L"data.dat/gui/tutorial") != std::wstring::npos;
    EXPECT_TRUE(logged);
}

TEST_F(TutorialBoxes, TheManagerKeepsOneBoxOnTheScreenAndTakesTheLastAway)
{
    ASSERT_TRUE(test::WriteLayerFolder("data.dat/gui/tutorial", kBoxSet));
    // The view's error callback is bound to this object, so it must live until the load is over.
    quest_test::Element steps("<Tutorial><Click item_name='a' item_state='' lang_id='t1' arrow='x' "
                              "dialog_center='x'/><UseHint lang_id='t2' arrow='x' dialog_center='x'/></Tutorial>");
    SLoadLayers layers;
    TutorialManager* manager = TutorialManager::Instance();
    manager->LoadSceneTutorial(L"hall", steps.View(), layers, nullptr);
    PlayerInfo* player = GameControllerCommon::GetPlayerInfo();
    player->mIsShowTutorial = player->mSkipTutorialAsk = true;
    manager->SetScene(L"hall");
    auto boxes = []
    {
        int n = 0;
        // The list holds plain frames of several kinds, so the cast picks out the tutorial boxes.
        for (const auto& [frame, type] : quest_test::TheGame()->GetFrameManager()->GetFrames())
            n += dynamic_cast<TutorialBox*>(frame) != nullptr;
        return n;
    };
    manager->Update();
    EXPECT_EQ(boxes(), 1);
    ASSERT_TRUE(manager->OnItemClick(L"a", L"any"));
    // The count stays at one while the box now points to the second step, so the first step's box
    // has been replaced rather than joined by another.
    manager->Update();
    EXPECT_EQ(boxes(), 1);
    EXPECT_EQ(manager->GetCurrent()->box->GetStep(), &manager->GetCurrent()->steps[1]);
    // Ending the last step takes the box away at once, without waiting for an update.
    ASSERT_TRUE(manager->OnHintUsed());
    EXPECT_EQ(boxes(), 0);
    // Entering the same scene again does not start a finished tutorial over.
    manager->SetScene(L"hall");
    manager->Update();
    EXPECT_EQ(boxes(), 0);
}

TEST_F(TutorialBoxes, AtExitTheManagerGoesBeforeTheApplicationWhosePicturesItHolds)
{
    // Asking for the instance makes sure that the manager exists and is registered before the list
    // is sorted.
    TutorialManager* manager = TutorialManager::Instance();
    base::SingletoneBase::SortForDestruction();
    const std::vector<base::SingletoneBase*> order = base::SingletoneBase::GetRegistered();
    // The index in the sorted list stands for the order of destruction, the smaller one going
    // first.
    const auto at = [&](const base::SingletoneBase* s) { return std::find(order.begin(), order.end(), s) - order.begin(); };
    EXPECT_LT(at(manager), at(app::Application::Instance()));
}

// Counts the answers of a question.
class Answers
{
public:
    void Yes() { ++yes; }
    void No() { ++no; }
    // The delegate keeps a plain pointer to this object, so it must outlive any call. Each request
    // makes a new shared delegate, whose use count shows who still holds it.
    QuestionDialog::Callback YesCallback() { return std::make_shared<base::MemberDelegate0<Answers, void>>(this, &Answers::Yes); }
    QuestionDialog::Callback NoCallback() { return std::make_shared<base::MemberDelegate0<Answers, void>>(this, &Answers::No); }
    int yes = 0;
    int no = 0;
};

TEST_F(TutorialBoxes, TheQuestionSitsInTheMiddleAndEveryClickCallsItsCallback)
{
    ASSERT_TRUE(test::WriteLayerFolder("data.dat/gui/tutorial/question_dialog", kQuestionSet));
    Answers answers;
    QuestionDialog::Callback yes = answers.YesCallback(), no = answers.NoCallback();
    auto dialog = std::make_unique<QuestionDialog>(L"Play the tutorial?", yes, no);
    ASSERT_TRUE(dialog->IsSkinned());
    // One reference is the test's own and one the dialog's.
    EXPECT_EQ(yes.use_count(), 2);

    // The back's centre on the screen's: the dialog layer moves by (352, 264).
    EXPECT_EQ(dialog->GetLayer()->GetPosition(), math::Point3(352.0f, 264.0f, 0.0f));
    const Boxes drawn = DrawFrame(*dialog);
    EXPECT_TRUE(Has(drawn, {362, 284, 662, 484}));
    EXPECT_TRUE(Has(drawn, {392, 414, 492, 454}));
    EXPECT_TRUE(Has(drawn, {532, 414, 632, 454}));
    EXPECT_EQ(dialog->GetText()->GetText(), L"Play the tutorial?");
    // The text is placed relative to the back: its rectangle starts at (20, 20) and measures 260 x
    // 80, so the centre is (150, 60).
    EXPECT_EQ(dialog->GetText()->GetPosition(), math::Point3(150.0f, 60.0f, 0.0f));

    // Unlike the tutorial box, the dialog does not put itself on the screen; whoever makes it adds
    // it to the frame manager.
    EXPECT_FALSE(Listed(dialog.get()));
    quest_test::TheGame()->GetFrameManager()->AddModalFrame(dialog.get(), false);
    struct Click
    {
        gui::GButton* button;
        int yes, no;
    };
    // Twice yes is two calls; the dialog never takes itself away.
    for (const Click& c : {Click{dialog->GetYesButton(), 1, 0}, Click{dialog->GetYesButton(), 2, 0},
                           Click{dialog->GetNoButton(), 2, 1}, Click{nullptr, 2, 1}})
    {
        dialog->OnButtonClick(c.button);
        EXPECT_EQ(answers.yes, c.yes);
        EXPECT_EQ(answers.no, c.no);
        EXPECT_TRUE(Listed(dialog.get()));
    }
    QuestionDialog* raw = dialog.get();
    // Destruction takes the dialog off the list and gives back its reference to each callback,
    // leaving the test's own.
    dialog.reset();
    EXPECT_FALSE(Listed(raw));
    EXPECT_EQ(yes.use_count(), 1);
    EXPECT_EQ(no.use_count(), 1);

    // An owner that goes first lets the callbacks go; a late click then reaches nobody.
    dialog = std::make_unique<QuestionDialog>(L"?", yes, no);
    // Forget drops the references while the dialog and its buttons stay alive, so the click below
    // leaves the total at 2.
    dialog->Forget();
    EXPECT_EQ(yes.use_count(), 1);
    dialog->OnButtonClick(dialog->GetYesButton());
    EXPECT_EQ(answers.yes, 2);
}

TEST_F(TutorialBoxes, AQuestionWithoutItsButtonsAnswersByTheHalfOfTheScreen)
{
    // The set lacks the no button's pictures.
    std::vector<LayerRow> rows(kQuestionSet.begin(), kQuestionSet.begin() + 5);
    // Only the first five rows are written: the back, the text and the yes button's three
    // pictures.
    ASSERT_TRUE(test::WriteLayerFolder("data.dat/gui/tutorial/question_dialog", rows));
    for (bool withSet : {true, false})
    {
        SCOPED_TRACE(withSet);
        if (!withSet)
        {
            std::filesystem::remove_all("data.dat/gui");
            // The set opened in the first pass is still held in memory, so deleting the files
            // alone would not make it disappear.
            Sexy::GameControllerCommon::Instance()->DeletePictureSets();
        }
        Answers answers;
        QuestionDialog dialog(L"?", answers.YesCallback(), answers.NoCallback());
        EXPECT_FALSE(dialog.IsSkinned());
        struct Release
        {
            float x, y;
            int yes, no;
        };
        // With no usable buttons a release on the left (x = 100) means yes and one on the right (x
        // = 900) means no; the height plays no part. The totals run on from row to row.
        for (const Release& r : {Release{100, 700, 1, 0}, Release{900, 10, 1, 1}})
        {
            bool handled = false;
            dialog.HitTestMouseUp({r.x, r.y}, input::MOUSE_LEFT, handled);
            EXPECT_TRUE(handled);
            EXPECT_EQ(answers.yes, r.yes);
            EXPECT_EQ(answers.no, r.no);
        }
    }
}

} // namespace
