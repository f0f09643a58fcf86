/*
 * Builds the chapter map from a layered picture set, fades it in and out, and starts the trip to a
 * clicked location once the fade-out is over. Build fills a list of locations and a list of paths
 * per chapter, then asks the scenes table and the opened scenes which locations are open and which
 * have hints. Update moves the alpha that both draw methods and the button layers share. A click
 * only stores the target scene and sets the fade target to 0; Update later tells the board and
 * then calls GoToScene. A missing background, gear, path or marker effect is skipped and the rest
 * still shows.
 */
#include "Src/Game/quest/ui/QstMap.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Layer/Layer.h"
#include "Corvane/Core/Render/Font.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/Particles.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/gui/GButton.h"
#include "Src/Game/gui/SkinSupport.h"
#include "Src/Game/gui/TorvinButton.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/ScenesInfo.h"
#include "Src/Game/quest/Layer/QstLayerData.h"
#include "Src/Game/quest/PsdItemSet.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/StoreAll.h"
#include "Src/Game/quest/ui/WindowDrawScope.h"

#include <algorithm>

namespace Sexy
{
namespace
{

void CopyRect(const PsdRect& r, int out[4])
{
    out[0] = r.x;
    out[1] = r.y;
    out[2] = r.width;
    out[3] = r.height;
}

// The trailing slash lets callers append a layer name: chapter 2, number 3 gives "chapter_2/3/",
// and adding "in" gives "chapter_2/3/in". PathLayer builds the same text without the slash,
// because a path is a single layer.
std::wstring LocationGroup(int chapter, int number)
{
    return L"chapter_" + std::to_wstring(chapter) + L"/" + std::to_wstring(number) + L"/";
}

std::wstring PathLayer(int chapter, int number)
{
    return L"chapter_" + std::to_wstring(chapter) + L"/" + std::to_wstring(number);
}

// The caller owns the returned picture and has to delete it or put it in a unique_ptr. Null is a
// normal result after the log line, since DrawAt skips null pictures.
render::Image* TakeLogged(PsdItemSet& pictures, const std::wstring& name)
{
    render::Image* picture = pictures.TakeTexture(name);
    if (!picture)
        CV_LOG_ERROR(L"map: no picture \"%s\" in %s; it is not drawn\n", name, pictures.m_path);
    return picture;
}

ScenesInfo* Table(GameServices* services)
{
    return services ? services->ScenesTable() : nullptr;
}

void DrawAt(render::Graphics* graphics, render::Image* picture, int x, int y)
{
    if (picture)
        graphics->DrawImage(picture).Translate2D(float(x), float(y));
}


// Does nothing while no font is set, so a FontScope has to be open around the call. The alignment
// is set on the draw object that DrawText returns, before it is moved into place.
void DrawText(render::Graphics* graphics, const wchar_t* id, float x, float y, int alignX, int alignY)
{
    if (!graphics->font)
        return;
    auto draw = graphics->DrawText(lang::Lang::Get(L"Interface", id));
    draw->alignX = alignX;
    draw->alignY = alignY;
    draw.Translate2D(x, y);
}

// The caller owns the emitter. Null means that there is no particle system or no such effect, and
// callers go on without the marker.
render::ParticleEmitter* MakeMarker(float x, float y, bool started)
{
    render::ParticleSystem* particles = render::ParticleSystem::InstancePtr();
    render::ParticleEmitter* emitter = particles ? particles->CreateEmitter(QstMap::kMarkerEffect) : nullptr;
    if (!emitter)
    {
        // Build calls this for the legend and again for each hidden-object hint, so the static
        // flag keeps a missing effect to one log line for the whole run.
        static bool reported = false;
        if (!std::exchange(reported, true))
            CV_LOG_ERROR(L"map: no particle effect \"hog_map\"; the markers are not shown\n");
        return nullptr;
    }
    emitter->SetPosition({x, y}, 1);
    emitter->SetLoopMode(1);
    if (started)
        emitter->SetState(render::ParticleEmitter::STATE_PLAYING);
    return emitter;
}

void HideButton(TorvinButton* button, bool hidden)
{
    if (button && button->GetLayer())
        button->GetLayer()->SetVisible(!hidden);
}

} // namespace

// The picture and its rectangle are looked up by the same layer name, and PreDraw puts the picture
// at the rectangle's corner.
void QstMapLine::Init(PsdItemSet& pictures, const std::wstring& name)
{
    picture.reset(TakeLogged(pictures, name));
    CopyRect(pictures.GetLayerRect(name), rect);
}

QstMap::QstMap(int chapter, QstScene* scene, QstMapListener* board, GameServices* services)
    : m_chapter(chapter), m_scene(scene), m_board(board),
      m_services(services ? services : GameControllerCommon::Services())
{
    SetListener(static_cast<widget::WidgetListener*>(this), true);
}

// Deletes the pictures and emitters held as raw pointers and clears the lists that own theirs. The
// picture set and the services are only borrowed and stay untouched.
QstMap::~QstMap()
{
    m_markers.clear();
    delete m_legend;
    delete m_back;
    delete m_gear;
    delete m_gearImage;
    m_lines.clear();
    m_locations.clear();
    // The location buttons and the close button go with the widget tree.
    RemoveAllWidgets(true, false);
}

bool QstMap::IsNoticeScene(const std::wstring& name)
{
    return name == L"cabin_2048" || name == L"cabin_hog_03_final";
}

// Judged by the scene given to the constructor, not by the controller's current level. Without a
// scene there is no notice.
bool QstMap::ShowsNotice() const
{
    return m_scene && IsNoticeScene(m_scene->GetName());
}

// On failure the location keeps its rectangle but has neither a button nor a grey picture, so
// later code must test both for null. On success the button is not yet in the widget tree: the
// caller adds it, or deletes it if that fails.
int QstMap::InitLocation(QstMapItem& location, PsdItemSet& pictures, const std::wstring& group,
                         widget::ButtonListener* listener)
{
    if (pictures.GetItem(group + L"gr"))
    {
        location.grey.reset(pictures.TakeTexture(group + L"gr"));
        CopyRect(pictures.GetLayerRect(group + L"gr"), location.rect);
    }
    else
        CopyRect(pictures.GetLayerRect(group + L"ac"), location.rect);
    auto* button = new TorvinButton();
    if (const CVResultEnum r = button->InitFromPsd(pictures.m_container, group + L"in", group + L"ac"); r != CV_OK)
    {
        delete button;
        location.grey.reset();
        return int(r);
    }
    button->SetButtonListener(listener);
    // The map starts at alpha 0, and a new button would otherwise show at full strength until the
    // first Update gives it the map's alpha.
    if (button->GetLayer())
        button->GetLayer()->SetAlpha(0.0f);
    location.button = button;
    return 0;
}

int QstMap::Build()
{
    ScenesInfo* table = Table(m_services);
    QstGameControllerScene* controller = QstGameControllerScene::Instance();
    const std::wstring current = controller->GetLevelName();
    // The current level may be an ordinary scene or a hidden-object one. The second lookup runs
    // only when the first gives -1, and the result is stored in the table, from where the end of
    // Build reads it to pick the chapter shown.
    if (table)
    {
        const std::string name = base::WStringToString(current, base::STRING_MODE_UTF8);
        int cluster = table->GetSceneCluster(name);
        if (cluster == -1)
            cluster = ScenesInfo::GetHogSceneCluster(current);
        table->mCurCluster = cluster;
    }

    m_pictures = GameControllerCommon::Instance()->GetMap();
    if (!m_pictures)
    {
        CV_LOG_ERROR(L"map: no map picture set; the map closes\n");
        m_fadeTarget = 0.0f;
        return int(CV_FAIL);
    }
    PsdItemSet& pictures = *m_pictures;
    pictures.PackTextures(L"");
    m_back = TakeLogged(pictures, L"back");
    CopyRect(pictures.GetLayerRect(L"back"), m_backRect);
    SetHitRect(float(m_backRect[0]), float(m_backRect[1]), float(m_backRect[2]), float(m_backRect[3]));
    const PsdRect title = pictures.GetLayerRect(L"title");
    m_titlePos[0] = title.x;
    m_titlePos[1] = title.y;

    gui::GButton* close = nullptr;
    if (const CVResultEnum r = CreateGButton(this, m_services, pictures.m_container, this, &close, L"close/", L""); r != CV_OK)
    {
        // A map that could not be closed would hold the player: it leaves by itself.
        delete close;
        CV_LOG_ERROR(L"map: the close button could not be made (code %d); the map closes\n", int(r));
        m_fadeTarget = 0.0f;
        return int(r);
    }
    // Set only after success, so a non-null m_close is a finished button; the other methods rely
    // on that when they test it.
    m_close = close;
    if (m_close->GetLayer())
        m_close->GetLayer()->SetAlpha(0.0f);

    if (m_services)
        m_gearImage = m_services->LoadImage(kGearImage);
    if (!m_gearImage)
        CV_LOG_ERROR(L"map: no picture \"%s\"; no hint gears are drawn\n", std::wstring(kGearImage));
    m_gear = TakeLogged(pictures, L"gear");
    CopyRect(pictures.GetLayerRect(L"gear"), m_gearRect);
    CopyRect(pictures.GetLayerRect(L"hog"), m_hogRect);
    CopyRect(pictures.GetLayerRect(L"text1"), m_text1Rect);
    CopyRect(pictures.GetLayerRect(L"text2"), m_text2Rect);

    // Every chapter keeps its list, empty or not, so that list i is always cluster i + 1.
    m_locations.clear();
    m_locations.resize(kChapters);
    m_lines.clear();
    m_lines.resize(kChapters);
    // The layers themselves tell how many locations there are: counting starts at 1 and ends at
    // the first number without an "in" layer. With chapter_2/1/in and chapter_2/2/in present but
    // no chapter_2/3/in, chapter 2 gets two locations, and a chapter_2/4/in would not be found.
    // Paths are counted the same way below.
    for (int c = 1; c <= kChapters; ++c)
        for (int k = 1; pictures.GetItem(LocationGroup(c, k) + L"in"); ++k)
        {
            QstMapItem location;
            if (const int r = InitLocation(location, pictures, LocationGroup(c, k), this); r != 0)
            {
                CV_LOG_ERROR(L"map: location \"%s\" could not be made (code %d); it is left out\n",
                             LocationGroup(c, k), r);
                // Keeps the numbering: location k is still the table's index k.
                m_locations[size_t(c - 1)].push_back(std::move(location));
                continue;
            }
            // The button joins the tree before the location is moved into the list. Moving copies
            // only the raw pointer, so the tree and the list refer to the same button. If adding
            // fails, the tree does not hold it and it is deleted here.
            if (const CVResultEnum r = AddWidget(location.button); r != CV_OK)
            {
                delete location.button;
                return int(r);
            }
            m_locations[size_t(c - 1)].push_back(std::move(location));
        }
    for (int c = 1; c <= kChapters; ++c)
        for (int k = 1; pictures.GetItem(PathLayer(c, k)); ++k)
        {
            QstMapLine line;
            line.Init(pictures, PathLayer(c, k));
            m_lines[size_t(c - 1)].push_back(std::move(line));
        }

    // The legend's marker sits in the middle of the "hog" layer, by integer division: x 10 and
    // width 41 give 10 + 20 = 30.
    m_legend = MakeMarker(float(m_hogRect[0] + m_hogRect[2] / 2), float(m_hogRect[1] + m_hogRect[3] / 2), true);

    const int cluster = table ? table->mCurCluster : 0;
    // The table counts chapters and locations from 1 and the lists from 0, hence the + 1 on both.
    // Without a table no location is marked open. An opened scene that the store does not have
    // stays open but gets no gear or marker.
    if (table)
        for (size_t i = 0; i < m_locations.size(); ++i)
            for (size_t n = 0; n < m_locations[i].size(); ++n)
            {
                QstMapItem& location = m_locations[i][n];
                if (!table->IsSceneOpened(int(i) + 1, int(n) + 1))
                    continue;
                location.opened = true;
                const std::string name = table->GetSceneName(int(i) + 1, int(n) + 1);
                QstScene* scene = StoreAll::Instance()->GetLevel(base::StringToWString(name, base::STRING_MODE_UTF8));
                if (!scene)
                    continue;
                location.hint = scene->IsHintAvailable();
                location.hogHint = scene->IsHogHintAvailable();
                if (location.hogHint)
                    if (render::ParticleEmitter* marker =
                            MakeMarker(float(location.rect[0] + kMarkerOffset), float(location.rect[1] + kMarkerOffset), true))
                        m_markers.emplace_back(marker);
            }
    // Replaces the chapter given to the constructor. It is used as an index into the lists, and a
    // value outside them, such as -1 for a level found in no cluster, makes ShownLocations return
    // null, so no locations are drawn or clickable.
    m_chapter = cluster;
    return 0;
}

const std::vector<QstMapItem>* QstMap::ShownLocations() const
{
    if (m_chapter < 0 || size_t(m_chapter) >= m_locations.size())
        return nullptr;
    return &m_locations[size_t(m_chapter)];
}

CVResultEnum QstMap::Update(float dt)
{
    // Fading in also ends at its target, so the target is checked too: only a finished fade-out
    // closes the map.
    if (FadeStep(m_alpha, m_fadeTarget) && m_fadeTarget == 0.0f)
    {
        // Update may run again before the board deletes the frame. m_goToPending is not cleared,
        // so this flag is what keeps the board from being told twice and the trip from starting
        // twice.
        if (m_closedTold)
            return CV_OK;
        m_closedTold = true;
        // The board deletes the frame later; the trip starts now.
        if (m_board)
            m_board->CloseMap();
        if (m_goToPending)
            GoToScene();
        return CV_OK;
    }
    const float shown = std::clamp(m_alpha, 0.0f, 1.0f);
    if (m_close && m_close->GetLayer())
        m_close->GetLayer()->SetAlpha(shown);
    UpdateLocations();
    for (const auto& marker : m_markers)
        marker->Update(dt);
    if (m_legend)
        m_legend->Update(dt);
    return CV_OK;
}

// Runs on each Update because the alpha and thus the button layers change during a fade. Buttons
// of other chapters are hidden, so their alpha is left alone.
void QstMap::UpdateLocations()
{
    const bool notice = ShowsNotice();
    const float shown = std::clamp(m_alpha, 0.0f, 1.0f);
    for (size_t c = 0; c < m_locations.size(); ++c)
        for (QstMapItem& location : m_locations[c])
        {
            if (!location.button)
                continue;
            const bool inChapter = int(c) == m_chapter;
            if (inChapter && location.button->GetLayer())
                location.button->GetLayer()->SetAlpha(shown);
            // A closed location gives up its button only if it has a grey picture to stand in for
            // it, the same condition under which PreDraw draws that picture, so the two do not
            // show together.
            HideButton(location.button, notice || !inChapter || (!location.opened && location.grey));
        }
}

// The drawing order sets what covers what: the background, then the paths, then the grey pictures
// over them, and the legend last. The legend is drawn with the notice as well.
CVResultEnum QstMap::PreDraw(render::Graphics* graphics, layer::Layer* layer)
{
    if (!graphics)
        return CV_OK;
    const WindowDrawScope scope(graphics, layer);
    SetFadeColor(graphics, m_alpha);
    DrawAt(graphics, m_back, m_backRect[0], m_backRect[1]);
    if (!ShowsNotice())
    {
        if (m_chapter >= 0 && size_t(m_chapter) < m_lines.size())
            for (const QstMapLine& line : m_lines[size_t(m_chapter)])
                DrawAt(graphics, line.picture.get(), line.rect[0], line.rect[1]);
        if (const auto* locations = ShownLocations())
            for (const QstMapItem& location : *locations)
                if (!location.opened && location.grey)
                    DrawAt(graphics, location.grey.get(), location.rect[0], location.rect[1]);
    }
    else
    {
        const skin::FontScope font(graphics, m_services, kNoticeFont);
        DrawText(graphics, L"unload_data", float(m_backRect[0] + m_backRect[2] / 2),
                 float(m_backRect[1] + m_backRect[3] / 2), 2, 0);
    }
    DrawAt(graphics, m_gear, m_gearRect[0], m_gearRect[1]);
    const skin::FontScope font(graphics, m_services, kLegendFont);
    DrawText(graphics, L"gear_legend", float(m_text1Rect[0]), float(m_text1Rect[1] + m_text1Rect[3] / 2), 0, 2);
    DrawText(graphics, L"hog_legend", float(m_text2Rect[0]), float(m_text2Rect[1] + m_text2Rect[3] / 2), 0, 2);
    return CV_OK;
}

CVResultEnum QstMap::PostDraw(render::Graphics* graphics, layer::Layer* layer)
{
    if (!graphics)
        return CV_OK;
    const WindowDrawScope scope(graphics, layer);
    SetFadeColor(graphics, m_alpha);
    if (!ShowsNotice())
        if (const auto* locations = ShownLocations())
            for (const QstMapItem& location : *locations)
                if (location.opened && location.hint)
                    DrawAt(graphics, m_gearImage, location.rect[0] + location.rect[2] - kGearInset,
                           location.rect[1] + location.rect[3] - kGearInset);
    for (const auto& marker : m_markers)
        graphics->DrawParticles(marker.get());
    if (m_legend)
        graphics->DrawParticles(m_legend);
    return CV_OK;
}

CVResultEnum QstMap::OnButtonClick(widget::Button* button)
{
    if (!button)
        return CV_OK;
    if (button == static_cast<widget::Button*>(m_close))
    {
        m_fadeTarget = 0.0f;
        return CV_OK;
    }
    const auto* locations = ShownLocations();
    if (!locations)
        return CV_OK;
    // The position in the list gives the table's number: m_chapter 1 and n 2 ask for scene (2, 3).
    // This is why Build keeps an entry even for a location that failed. An empty name leaves the
    // map open.
    for (size_t n = 0; n < locations->size(); ++n)
    {
        if (static_cast<widget::Button*>((*locations)[n].button) != button)
            continue;
        const std::string name =
            Table(m_services) ? Table(m_services)->GetSceneName(m_chapter + 1, int(n) + 1) : std::string();
        if (!name.empty())
        {
            m_goToPending = true;
            m_targetScene = base::StringToWString(name, base::STRING_MODE_UTF8);
            m_fadeTarget = 0.0f;
        }
        break;
    }
    return CV_OK;
}

void QstMap::GoToScene()
{
    QstGameControllerScene* controller = QstGameControllerScene::Instance();
    // The level is asked for only when the controller has a level name; otherwise the trip goes on
    // as if there were no current scene.
    QstScene* current = controller->GetLevelName().empty() ? nullptr : controller->GetLevel();
    if (current && current->m_isHog)
    {
        current->ExitHog(m_targetScene, L"");
        return;
    }
    if (!m_services)
        return;
    // The new board is made first, then the old scene's dialog is removed and the music started,
    // and the board is set last. A null board is not set.
    widget::BaseBoard* board = m_services->MakeGameBoard(m_targetScene, L"");
    if (current)
        current->RemoveDialog();
    m_services->PlaySceneMusic(m_targetScene);
    if (board)
        m_services->SetBoard(board);
}

} // namespace Sexy
