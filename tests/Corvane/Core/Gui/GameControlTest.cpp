#include "Corvane/Core/Base/ImageInfo.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/Gui/GameButton.h"
#include "Corvane/Core/Gui/ImageLayerSource.h"
#include "Corvane/Core/Layer/ImageLayer.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Corvane/Core/Widget/Dialog.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Corvane/Framework/GameApplication.h"
#include "Support/FakeRender.h"
#include "Support/LayerFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

// An application with a recording renderer, so that picture layers load without a window.
class TestApp : public framework::GameApplication
{
public:
    CVResultEnum InitGame() override { return CV_OK; }
    CVResultEnum UpdateGame(float) override { return CV_OK; }
    // Takes ownership of the renderer, so the pointer must come from new and must not be deleted
    // by the caller.
    void UseRender(render::Render* render) { m_render.reset(render); }
};

} // namespace

// The static_casts to TestApp in this suite are valid only because the application made here is
// one.
app::Application* app::CreateApplication()
{
    return new TestApp;
}

namespace
{

class GameControls : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        file::RegisterImageContainers();
        auto* app = static_cast<TestApp*>(app::Application::Instance());
        auto* render = new render::test::FakeRender;
        render->maskTextures = true;
        ASSERT_EQ(render->InitDefault(), CV_OK);
        // From here the application owns the renderer; TearDownTestSuite has it released before
        // the folder is deleted.
        app->UseRender(render);
        // One folder per process: CTest runs the cases of this suite side by side.
        folder = testing::TempDir() + "corvane_gui_set_" + std::to_string(getpid());
        // Process ids are reused, so a folder of this name may be left from an earlier run.
        // Removing a path that does not exist is not an error.
        std::filesystem::remove_all(folder);
        // Pictures of different sizes: the pressed one largest.
        ASSERT_TRUE(test::WriteLayerFolder(folder, {{"b/pr", 10, 10, 40, 20, 0, 0xFFC07820u},
                                                    {"b/in", 12, 12, 30, 16, 1, 0xFF3C5AA0u},
                                                    {"b/ac", 14, 8, 20, 30, 2, 0xFF5A82D2u},
                                                    {"trap", 0, 0, 200, 200, 3, 0xFF402850u},
                                                    {"deco", 120, 70, 8, 8, 4, 0xFFFFFFFFu}}));
    }
    static void TearDownTestSuite()
    {
        static_cast<TestApp*>(app::Application::Instance())->ReleaseRender();
        std::filesystem::remove_all(folder);
    }
    void SetUp() override
    {
        // A failed open leaves the pointer null, and the fatal assertion below then keeps the test
        // body from running.
        container.reset(file::FileManager::Instance()->OpenImageContainer(base::StringToWString(folder, 1)));
        ASSERT_NE(container, nullptr);
    }

    static inline std::string folder;
    std::unique_ptr<file::ImageContainer> container;
};

// The ASSERT leaves just this helper: a null layer is reported once and the calling test goes on.
void ExpectAt(const layer::Layer* l, float x, float y)
{
    ASSERT_NE(l, nullptr);
    EXPECT_FLOAT_EQ(l->GetPosition().x, x);
    EXPECT_FLOAT_EQ(l->GetPosition().y, y);
}

// The pictures are b/pr, 40 by 20 at (10, 10); b/in, 30 by 16 at (12, 12); and b/ac, 20 by 30 at
// (14, 8). The button moves to the centre of their union and the pictures become its children, so
// each is stored as its own corner minus that centre. For b/pr this is 10 - 30 = -20 and 10 - 23 =
// -13; for b/ac it is 14 - 30 = -16 and 8 - 23 = -15.
TEST_F(GameControls, AButtonSitsAtTheFlooredCentreOfItsPicturesAndEachPictureKeepsItsPlace)
{
    gui::GameButton button;
    // The names go in as normal, over, pressed, while the layer slots are numbered pressed 0,
    // normal 1, over 2.
    ASSERT_EQ(button.Init(container.get(), L"b/in", L"b/ac", L"b/pr"), CV_OK);
    // Union (10, 8) to (50, 38): centre (30, 23).
    ExpectAt(&button, 30, 23);
    ExpectAt(button.GetStateLayer(gui::GameButton::LAYER_PRESSED), -20, -13);
    ExpectAt(button.GetStateLayer(gui::GameButton::LAYER_NORMAL), -18, -11);
    ExpectAt(button.GetStateLayer(gui::GameButton::LAYER_OVER), -16, -15);
    EXPECT_EQ(button.GetChildren().size(), 3u);
    // The button is its own layer, so moving the button moves the pictures with it.
    EXPECT_EQ(button.GetLayer(), static_cast<layer::Layer*>(&button));
    EXPECT_TRUE(button.IsKindOf(widget::Button::GetTypeIdStatic()));
    EXPECT_FALSE(button.GetTypeIdVirtual() == widget::Button::GetTypeIdStatic());
}

TEST_F(GameControls, OnlyThePictureOfTheStateIsHitTestableAndAMissingOverPictureIsSkipped)
{
    gui::GameButton button;
    ASSERT_EQ(button.Init(container.get(), L"b/in", L"b/ac", L"b/pr"), CV_OK);
    struct Case
    {
        // 0 is normal, 1 is over and 2 is pressed; the value 7, outside that range, is handled
        // like pressed.
        int state;
        bool pressed, normal, over;
    };
    for (const Case& c : {Case{0, false, true, false}, Case{1, false, false, true}, Case{2, true, false, false},
                          Case{7, true, false, false}})
    {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(button.OnChangeButtonState(c.state), CV_OK);
        EXPECT_EQ(button.GetStateLayer(0)->IsHitTestable(), c.pressed);
        EXPECT_EQ(button.GetStateLayer(1)->IsHitTestable(), c.normal);
        EXPECT_EQ(button.GetStateLayer(2)->IsHitTestable(), c.over);
    }

    gui::GameButton noOver;
    ASSERT_EQ(noOver.Init(container.get(), L"b/in", L"", L"b/pr"), CV_OK);
    // A picture that is not given leaves its slot null, so code that walks the slots has to allow
    // for that.
    EXPECT_EQ(noOver.GetStateLayer(gui::GameButton::LAYER_OVER), nullptr);
    // Union of pressed and normal only: (10, 10) to (50, 30).
    ExpectAt(&noOver, 30, 20);
    // The over state takes hit testing away from the normal picture even though there is no over
    // picture to receive it. The Update below also has to pass over the empty slot.
    EXPECT_EQ(noOver.OnChangeButtonState(1), CV_OK);
    EXPECT_FALSE(noOver.GetStateLayer(1)->IsHitTestable());
    EXPECT_EQ(noOver.Update(0.1f), CV_OK);
}

// The button's state as the mediator sets it, then dt; the fades and alphas after it.
TEST_F(GameControls, PicturesCrossFadeWithTheButtonState)
{
    gui::GameButton button;
    ASSERT_EQ(button.Init(container.get(), L"b/in", L"b/ac", L"b/pr"), CV_OK);
    // The steps run on one button without a reset, so each row starts from the fades the row
    // before it left behind.
    struct Step
    {
        int state;
        float dt;
        float overFade, pressedFade;
        float pressedAlpha, normalAlpha, overAlpha;
    };
    // The over fade moves by 3 per second and the pressed fade by 5, both held within 0 and 1:
    // 0.96 + 3 * 0.02 stops at 1. Normal alpha is ten times what the over fade lacks to 1, at most
    // 1, so 0.96 gives 0.4. Over and normal are then multiplied by 1 minus the pressed fade: after
    // 0.02 s of pressing, normal is 0.6 * 0.9.
    const Step steps[] = {
        {0, 0.1f, 0, 0, 0, 1, 0},
        // Resting on the button: over reaches 1 in a third of a second; normal fades out from 0.9.
        {1, 0.1f, 0.3f, 0, 0, 1, 0.3f},
        {1, 0.2f, 0.9f, 0, 0, 1, 0.9f},
        {1, 0.02f, 0.96f, 0, 0, 0.4f, 0.96f},
        {1, 0.02f, 1, 0, 0, 0, 1},
        // A press: the pressed picture is opaque within 0.02 s; the over fade goes down and the other
        // two pictures fade out with the pressed fade.
        {2, 0.02f, 0.94f, 0.1f, 1, 0.6f * 0.9f, 0.94f * 0.9f},
        {2, 0.18f, 0.4f, 1, 1, 0, 0},
        // Released outside: back to the normal picture alone.
        {0, 0.2f, 0, 0, 0, 1, 0},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(testing::Message() << "state " << s.state << " overFade " << s.overFade);
        ASSERT_EQ(button.SetButtonState(s.state), CV_OK);
        ASSERT_EQ(button.Update(s.dt), CV_OK);
        EXPECT_NEAR(button.GetOverFade(), s.overFade, 1e-5f);
        EXPECT_NEAR(button.GetPressedFade(), s.pressedFade, 1e-5f);
        // The alpha tolerance is ten times that of the fades, because the steep ramp of the normal
        // picture multiplies a rounding error in the over fade by ten.
        EXPECT_NEAR(button.GetStateLayer(0)->GetAlpha(), s.pressedAlpha, 1e-4f);
        EXPECT_NEAR(button.GetStateLayer(1)->GetAlpha(), s.normalAlpha, 1e-4f);
        EXPECT_NEAR(button.GetStateLayer(2)->GetAlpha(), s.overAlpha, 1e-4f);
    }
}

TEST_F(GameControls, AddedLayersArePlacedRelativeToTheDefaultParentWhateverParentTheyJoin)
{
    widget::Widget owner;
    owner.CreateLayer();
    owner.GetLayer()->SetPosition(100, 50);
    // Declared outside the block so that it outlives the helper and can be looked at after the
    // helper's destructor has run.
    layer::Layer other;
    {
        gui::GameControlHelper helper;
        ASSERT_EQ(helper.Init(container.get(), &owner, nullptr, nullptr, false), CV_OK);
        EXPECT_EQ(helper.GetDefaultParent(), owner.GetLayer());
        layer::Layer* deco = nullptr;
        // deco lies at (120, 70) in the picture set. Subtracting the default parent's (100, 50)
        // gives (20, 20), and the position of the parent it really joins plays no part.
        ASSERT_EQ(helper.AddLayer(L"deco", gui::HIT_MODE_NONE, &other, &deco), CV_OK);
        ExpectAt(deco, 20, 20);
        EXPECT_EQ(deco->GetParent(), &other);
        EXPECT_FALSE(deco->IsHitTestable());
        layer::Layer* behind = nullptr;
        // A null parent means the default parent, here the owner's layer.
        ASSERT_EQ(helper.AddLayerBehind(L"deco", gui::HIT_MODE_KEEP, nullptr, &behind), CV_OK);
        EXPECT_EQ(owner.GetLayer()->GetChildren().front(), behind);
        // A picture the set does not have: the loader's error, nothing attached.
        layer::Layer* missing = nullptr;
        EXPECT_NE(helper.AddLayer(L"no such picture", gui::HIT_MODE_KEEP, nullptr, &missing), CV_OK);
        EXPECT_EQ(missing, nullptr);
        // These are deco and behind; the failed add left no entry.
        EXPECT_EQ(helper.GetCreatedLayers().size(), 2u);
    }
    // The helper deleted what it attached.
    EXPECT_TRUE(other.GetChildren().empty());
    EXPECT_TRUE(owner.GetLayer()->GetChildren().empty());
}

TEST_F(GameControls, AMissingPictureSetGivesOne)
{
    gui::GameControlHelper helper;
    widget::Widget owner;
    // Unlike Init, which is handed an open container, this call opens the set itself, and on
    // failure the helper is left without one.
    EXPECT_EQ(helper.InitFromPsd(L"no/such/set", &owner, nullptr, nullptr, true), CV_FAIL);
    EXPECT_EQ(helper.GetContainer(), nullptr);
}

// Stands in for the application while a case runs, then gives the application's source back.
class ScopedSource : public gui::ImageLayerSource
{
public:
    explicit ScopedSource(CVResultEnum result) : m_result(result), m_previous(gui::GetImageLayerSource())
    {
        gui::SetImageLayerSource(this);
    }
    // Restores the source found at construction, whatever was set in between; the null source case
    // below relies on this.
    ~ScopedSource() override { gui::SetImageLayerSource(m_previous); }
    CVResultEnum LoadImageLayer(const std::wstring& name, file::Container*, layer::ImageLayer** out, bool,
                                base::ImageInfo* info) override
    {
        // The name is recorded before the result is looked at, so failed requests are listed too.
        // On failure neither out nor info is touched.
        asked.push_back(name);
        if (m_result != CV_OK)
            return m_result;
        *out = new layer::ImageLayer;
        info->x = 7;
        info->y = 9;
        info->width = 3;
        info->height = 4;
        return CV_OK;
    }
    std::vector<std::wstring> asked;

private:
    CVResultEnum m_result;
    gui::ImageLayerSource* m_previous;
};

TEST_F(GameControls, TheApplicationIsThePictureSourceAndTheHelperUsesWhicheverSourceIsSet)
{
    // The cast selects the ImageLayerSource base of the application, the same pointer type that
    // the getter returns.
    EXPECT_EQ(gui::GetImageLayerSource(), static_cast<gui::ImageLayerSource*>(
                                              static_cast<TestApp*>(app::Application::Instance())));
    gui::GameControlHelper helper;
    ASSERT_EQ(helper.Init(container.get(), nullptr, nullptr, nullptr, false), CV_OK);
    {
        ScopedSource source(CV_OK);
        gui::PictureRect rect;
        layer::Layer* made = nullptr;
        ASSERT_EQ(helper.CreateLayer(L"any", &rect, &made), CV_OK);
        EXPECT_EQ(source.asked, std::vector<std::wstring>{L"any"});
        EXPECT_EQ(rect.x, 7);
        EXPECT_EQ(rect.y, 9);
        EXPECT_EQ(rect.width, 3);
        EXPECT_EQ(rect.height, 4);
        // CreateLayer attaches the layer to nothing and hands it to the caller, whereas layers
        // made with AddLayer are deleted by the helper.
        delete made;
    }
    {
        // The source's error comes back and no layer is made.
        ScopedSource source(CV_FAIL);
        layer::Layer* made = nullptr;
        EXPECT_EQ(helper.CreateLayer(L"any", &made), CV_FAIL);
        EXPECT_EQ(made, nullptr);
    }
    {
        // Serves just as a guard that brings the application's source back at the end of the
        // block. With no source set, even deco, which the container holds, cannot be made.
        ScopedSource none(CV_OK);
        gui::SetImageLayerSource(nullptr);
        layer::Layer* made = nullptr;
        EXPECT_EQ(helper.CreateLayer(L"deco", &made), CV_FAIL);
        EXPECT_EQ(made, nullptr);
    }
}

// A board with a game button, and a dialog whose trap layer covers the button.
TEST_F(GameControls, ATrapLayerOfADialogSwallowsThePressAndActivatesTheDialog)
{
    widget::FrameManager manager;
    widget::BaseBoard board;
    board.SetHitRect(0, 0, 1024, 768);
    gui::GameButton button;
    ASSERT_EQ(button.Init(container.get(), L"b/in", L"b/ac", L"b/pr"), CV_OK);
    ASSERT_EQ(board.AddWidget(&button), CV_OK);
    widget::Dialog dialog;
    // Declared after the dialog and so destroyed before it, which lets the helper delete its
    // layers while their parent still exists.
    gui::GameControlHelper pictures;
    ASSERT_EQ(pictures.Init(container.get(), &dialog, &dialog, nullptr, false), CV_OK);
    ASSERT_EQ(pictures.AddLayer(L"trap", gui::HIT_MODE_TRAP), CV_OK);
    ASSERT_EQ(manager.AddFrame(&board, false, true, false), CV_OK);
    ASSERT_EQ(manager.AddFrame(&dialog, true, false, false), CV_OK);
    // The dialog must not be active yet, or the change of active frame after the press would prove
    // nothing.
    ASSERT_EQ(manager.GetActiveFrame(), &board);

    // Without the dialog the press would press the button at (30, 20).
    ASSERT_EQ(manager.OnMouseDown({30, 20}, input::MOUSE_LEFT), CV_OK);
    EXPECT_EQ(button.GetState(), widget::Button::STATE_NORMAL);
    EXPECT_EQ(manager.GetActiveFrame(), &dialog);
    EXPECT_EQ(manager.GetMouseCapture().widget, nullptr);

    // Outside the trap the button takes the press.
    manager.RemoveFrame(&dialog, false, false);
    // The same point as before, inside both the button's (10, 8) to (50, 38) and the 200 by 200
    // trap. With the dialog gone, nothing keeps the press from the button.
    ASSERT_EQ(manager.OnMouseDown({30, 20}, input::MOUSE_LEFT), CV_OK);
    EXPECT_EQ(button.GetState(), widget::Button::STATE_PRESSED);
    // The manager and the board still refer to objects on the stack, so they are released from the
    // inside out: capture, frame, then button.
    manager.ReleaseMouseCapture(false);
    manager.RemoveFrame(&board, false, false);
    board.RemoveWidget(&button, true);
}

} // namespace
