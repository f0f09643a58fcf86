/*
 * Supplies the quest tests with one game object for the whole process, a recording renderer, a
 * data folder per test and a scripted action kind. Frame replays a drawing function into the
 * renderer's draws, which DrawnQuads turns into rectangles and DrawnBoxes sorts. The fixture drops
 * the shared picture sets at both ends of a test, because they outlive it while its folder does
 * not. FakeActionData reads the attributes and creates FakeAction, which counts its updates down.
 */
#include "QuestTest.h"

#include "Corvane/Core/Widget/Dialog.h"
#include "Corvane/Core/Widget/FrameManager.h"

#include "Corvane/Core/App/Application.h"
#include "Corvane/Core/Render/ResourceTexture.h"
#include "Corvane/Core/Resource/ResourceManager.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/actions/QstAction.h"
#include "Src/Game/quest/actions/QstActionsGroupData.h"
#include "Support/FakeRender.h"
#include "Support/RecordFrame.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace quest_test
{

Game* TheGame()
{
    // The static initialiser runs on the first call only, so the renderer is put in once and later
    // calls return the same game. The cast relies on the application singleton being a Game.
    static Game* game = []
    {
        auto* g = dynamic_cast<Game*>(app::Application::Instance());
        auto render = std::make_unique<render::test::FakeRender>();
        render->maskTextures = true;
        render->InitDefault();
        g->SetRender(std::move(render));
        return g;
    }();
    return game;
}

void DropBoards()
{
    Game* game = TheGame();
    // With a frame manager the removed board is deleted late, so Flush makes it happen now, also
    // for boards replaced earlier. Without one nobody else frees the board. Clearing the pointer
    // afterwards makes a second call harmless.
    if (widget::FrameManager* frames = game->GetFrameManager())
    {
        if (game->mCurrentBoard)
            frames->RemoveFrame(game->mCurrentBoard, true, false);
        frames->Flush();
    }
    else
        delete game->mCurrentBoard;
    game->mCurrentBoard = nullptr;
}

render::test::FakeRender& TheRender()
{
    return *static_cast<render::test::FakeRender*>(TheGame()->GetRender());
}

void Frame(const std::function<void(render::Graphics&)>& draw)
{
    render::test::RecordFrame(TheRender(), draw);
}

std::vector<DrawnQuad> DrawnQuads()
{
    std::vector<DrawnQuad> quads;
    for (const auto& d : TheRender().draws)
    {
        // Four vertices make one quad, and a shorter rest is skipped: ten vertices give two quads.
        for (size_t i = 0; i + 3 < d.vertices.size(); i += 4)
        {
            // The bounds start inside out, so the first vertex sets all four and the vertex order
            // does not matter.
            float l = 1e9f, t = 1e9f, r = -1e9f, b = -1e9f;
            for (size_t k = i; k < i + 4; ++k)
            {
                // Half a pixel is added back before rounding, so a corner at x 361.5 is reported
                // as 362.
                l = std::min(l, d.vertices[k].x + 0.5f), t = std::min(t, d.vertices[k].y + 0.5f);
                r = std::max(r, d.vertices[k].x + 0.5f), b = std::max(b, d.vertices[k].y + 0.5f);
            }
            quads.push_back({{int(std::lround(l)), int(std::lround(t)), int(std::lround(r)), int(std::lround(b))},
                             d.vertices[i].diffuse});
        }
    }
    return quads;
}

std::vector<std::vector<int>> DrawnBoxes()
{
    std::vector<std::vector<int>> boxes;
    for (DrawnQuad& quad : DrawnQuads())
        boxes.push_back(std::move(quad.box));
    std::sort(boxes.begin(), boxes.end());
    return boxes;
}

const void* LoadedTexture(const std::wstring& key)
{
    const resource::ResPtr<resource::ResourceTexture> texture =
        resource::ResourceManager::Instance()->Find<resource::ResourceTexture>(key);
    // A resource that is found but not loaded counts as null. The reference held here ends on
    // return, so the result is an identity to compare, not an object to use.
    return texture && texture->IsLoaded() ? texture.Get() : nullptr;
}

std::vector<const void*> LoadedTextures(const std::vector<std::wstring>& keys)
{
    // The result has one entry per key in the order given, null where nothing is loaded.
    std::vector<const void*> textures;
    for (const std::wstring& key : keys)
        textures.push_back(LoadedTexture(key));
    return textures;
}

QuestTest::QuestTest()
{
    // The members are built before this body runs, so the new folder is already current when the
    // picture sets are dropped.
    Sexy::GameControllerCommon::Instance()->mServices = TheGame();
    file::RegisterImageContainers();
    Sexy::GameControllerCommon::Instance()->DeletePictureSets();
}

QuestTest::~QuestTest()
{
    // This runs before the members are destroyed, so the sets go while their folder still exists.
    Sexy::GameControllerCommon::Instance()->DeletePictureSets();
}

void QuestTest::WriteScene(const std::string& name, const std::string& xml)
{
    TempTree::Write("data.dat/scenes/" + name + ".xml", xml);
}

void QuestTest::WritePicture(const std::string& name, const std::vector<LayerRow>& rows)
{
    // A failed assertion leaves only this function; the calling test records the failure and goes
    // on.
    ASSERT_TRUE(test::WriteLayerFolder("data.dat/scenes/" + name, rows));
}

std::vector<std::wstring> QuestTest::Errors() const
{
    std::vector<std::wstring> errors;
    for (const std::wstring& entry : m_log.entries)
        if (entry.find(L"not loaded") != std::wstring::npos)
            errors.push_back(entry);
    return errors;
}

namespace
{

class FakeAction : public Sexy::QstAction
{
public:
    FakeAction(Sexy::QstActionData* data, Sexy::QstActor* actor, Sexy::QstItem* caller, int updates)
        : QstAction(data, actor, caller), m_updatesLeft(updates)
    {
    }
    void DoStart() override
    {
        // A count of zero or less is done at the start, without any update.
        if (m_updatesLeft <= 0)
            m_isDone = true;
    }
    void DoUpdate(float) override
    {
        if (--m_updatesLeft <= 0)
            m_isDone = true;
    }
    bool DoSaveToProfile(Sexy::QstXmlElement& writer) override
    {
        // The base writes first, so its attributes stand before updates_left in the printed
        // element that tests compare as text.
        QstAction::DoSaveToProfile(writer);
        writer.SetInt("updates_left", m_updatesLeft);
        return true;
    }
    bool DoLoadFromProfile(const Sexy::QstXmlElement& reader, const Sexy::QstLoadActionCallback& load) override
    {
        // A missing attribute keeps the count the action was created with.
        m_updatesLeft = reader.GetInt("updates_left", m_updatesLeft);
        return QstAction::DoLoadFromProfile(reader, load);
    }

private:
    int m_updatesLeft;
};

class FakeActionData : public Sexy::QstActionData
{
public:
    using QstActionData::QstActionData;
    bool DoParce(const Sexy::QstXmlElement& e) override
    {
        QstActionData::DoParce(e);
        m_hit = e.GetInt("hit", 0);
        m_text = e.GetWString("text", L"");
        m_scene = e.GetWString("scene", L"");
        m_updates = e.GetInt("updates", 0);
        m_flag = e.GetBool("flag", false);
        m_forceHint = e.GetBool("force_hint", false);
        m_third = e.GetBool("third", false);
        m_wantHints = e.GetBool("want_hints", false);
        // The presence of the attribute decides, whatever its value, and the other fields are read
        // by then.
        return !e.HasAttribute("fail");
    }
    bool DoIsWantGenerateHintIds(Sexy::QstActor*, Sexy::QstItem*, Sexy::QstItemState*) override
    {
        return m_wantHints;
    }
    int DoHitTest(Sexy::QstActor*, std::wstring& outText, bool* outFlag, std::wstring* outName,
                  bool* forceHint, bool* outThird) override
    {
        // Outs are written only where this element has something to say, so a value left by an
        // earlier sibling survives. Flags are likewise raised but never lowered, and null pointers
        // are skipped.
        if (!m_text.empty())
            outText = m_text;
        if (outName && !m_scene.empty())
            *outName = m_scene;
        for (auto [out, on] : {std::pair{outFlag, m_flag}, {forceHint, m_forceHint}, {outThird, m_third}})
            if (out && on)
                *out = true;
        return m_hit;
    }
    Sexy::QstAction* DoCreateAction(Sexy::QstActor* actor, Sexy::QstItem* caller,
                                    const Sexy::QstRunActionCallback&, bool) override
    {
        // The count is copied, so several actions made from one data object run down
        // independently. The caller owns the result.
        return new FakeAction(this, actor, caller, m_updates);
    }

private:
    int m_hit = 0;
    std::wstring m_text;
    std::wstring m_scene;
    int m_updates = 0;
    bool m_flag = false, m_forceHint = false, m_third = false, m_wantHints = false;
};

Sexy::QstActionData* MakeFake(const std::wstring& name)
{
    return new FakeActionData(name);
}

} // namespace

FakeActionKind::FakeActionKind()
{
    Sexy::RegisterActionKind("Fake", &MakeFake);
}

FakeActionKind::~FakeActionKind()
{
    Sexy::UnregisterActionKind("Fake");
}

} // namespace quest_test
