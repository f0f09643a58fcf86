/*
 * Turns a scene's picture elements into layers that load, draw, highlight and hit-test a picture.
 * Parsing binds the description to a picture record; loading takes the picture and an optional
 * highlight from the listener and sets the layer's size from the picture. The runtime layer reads
 * both through m_imageData, and asks for them while drawing if no load was tried yet. Duplicates
 * share one description, so a load or release reaches them all at once. The sea layer only alters
 * the transform before passing it to the ordinary picture drawing.
 */
#include "Src/Game/quest/Layer/QstImageLayer.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/Math/Transform.h"
#include "Corvane/Core/Render/DrawParam.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/util/GameUtil.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace Sexy
{
namespace
{

// A name that climbs out of the folder it is put under.
bool HasParentStep(const std::wstring& name)
{
    // Compares whole steps between slashes, so "a/../b" is caught at its second step while "a..b"
    // passes. After a trailing slash start equals the length, which find and compare both accept,
    // and the empty last step ends the loop.
    size_t start = 0;
    for (;;)
    {
        const size_t end = name.find(L'/', start);
        if (name.compare(start, end == std::wstring::npos ? std::wstring::npos : end - start, L"..") == 0)
            return true;
        if (end == std::wstring::npos)
            return false;
        start = end + 1;
    }
}

// Takes the transform with its origin at the box's centre, so callers do not subtract half the
// size as they must for DrawAt, which takes the corner.
void DrawCentred(render::Graphics* graphics, render::Image* image, const math::Transform2D& transform)
{
    render::DrawTransform2DParam<render::DrawImageParam> draw(render::DrawImageParam(graphics, image),
                                                              transform);
    draw->alignX = 2;
    draw->alignY = 2;
}

void DrawAt(render::Graphics* graphics, render::Image* image, float x, float y)
{
    render::DrawTranslate2DParam<render::DrawImageParam> draw(render::DrawImageParam(graphics, image), x, y);
}

} // namespace

// [SECTION] the description

QstImageLayerData::~QstImageLayerData()
{
    // Also pictures taken by a load that did not go through the loaded flag.
    DoReleaseResources();
}

bool QstImageLayerData::DoParce(const QstXmlElement& element, SLoadLayers& layers, const std::wstring& owner,
                                math::Point2<float>* position, QstFieldLayer* fieldLayer)
{
    // Set before anything can fail, because the messages below are built from it.
    m_psdName = layers.pictureSetName;
    if (!QstLayerData::DoParce(element, layers, owner, position, fieldLayer))
        return false;
    if (!element.ReadWString("image", m_layerName) || m_layerName.empty())
    {
        CV_LOG_ERROR(L"No attribute image layer: \"%s\"", m_psdName + m_layerName);
        return false;
    }
    SLoadLayerData* record = FindLoadLayerData(layers, m_layerName);
    if (!record)
    {
        CV_LOG_ERROR(L"Image layer data is null: \"%s\"", m_psdName + m_layerName);
        return element.ReportError("Image \"" + base::WStringToString(m_psdName + m_layerName, 1) +
                                   "\" not found in psd");
    }
    // Done only once the record is found, so a failed parse leaves no record marked as used and no
    // field layer attached to one.
    TakeRecordPlace(*record, position, fieldLayer);
    // Runs after the attributes were read, and the name can only switch flags one way, so the name
    // wins: a layer ending in "_fx" stays out of the mouse's reach even with mouse_visible set to
    // true.
    ApplyNameFlags(m_layerName);
    return true;
}

void QstImageLayerData::DoLoadResources()
{
    // A second load without a release in between would lose the pictures taken before.
    DoReleaseResources();
    // Set before the listener is checked, so a failure counts as a try too and DoDraw does not
    // repeat the request and its log line on every frame.
    m_loadTried = true;
    if (!m_listener)
    {
        CV_LOG_ERROR(L"Image not found listener: \"%s\"", m_psdName + m_layerName);
        return;
    }
    m_texture = m_listener->DoLayerTakeTexture(m_layerName);
    if (!m_texture)
        CV_LOG_ERROR(L"Image not found: \"%s\"---%s", m_psdName + m_layerName, m_layerName);
    // The highlight is optional, so a missing one is not logged; DoUpdate then never raises the
    // highlight alpha.
    m_lightTexture = m_listener->DoLayerTakeTexture(m_layerName + kLightSuffix);
    if (m_texture)
    {
        // DoDraw halves this size to get from the centre to the corner, so it has to match the
        // picture. Without a picture the earlier size stays.
        m_width = float(m_texture->GetWidth());
        m_height = float(m_texture->GetHeight());
    }
}

// Deletes what DoLoadResources took, since the description owns both pictures. The pointers are
// cleared because the destructor comes through here again, and clearing m_loadTried lets DoDraw
// ask anew.
void QstImageLayerData::DoReleaseResources()
{
    delete m_texture;
    m_texture = nullptr;
    delete m_lightTexture;
    m_lightTexture = nullptr;
    m_loadTried = false;
}

bool QstImageLayerData::DoIsInVisibleGroup(const std::wstring& /*name*/, const std::wstring& mask)
{
    // A plain prefix test: the mask "sky" takes both "sky/sun" and "skyline", an empty mask takes
    // every name, and a name shorter than the mask never matches.
    return m_layerName.compare(0, mask.size(), mask) == 0;
}

std::string QstImageLayerData::DoGetFirstFramePngFileName(int& width, int& height)
{
    // The flag is raised before the call, as in DoDraw and FinishVisibilityChange, so that code
    // checking it does not start a second load.
    if (!m_isLoaded)
    {
        m_isLoaded = true;
        DoLoadResources();
    }
    const std::wstring path = L"loc/" + m_layerName + L".png";
    const std::string narrow = base::WStringToString(path, 1);
    file::FileManager* files = file::FileManager::Instance();
    // Only tests whether the file is there; the unique_ptr frees the stream at once. In that case
    // width and height keep the values the caller passed in.
    if (std::unique_ptr<base::Stream>(files->FileManagerOSX::Open(path)))
        return narrow;
    if (m_texture)
    {
        width = m_texture->GetWidth();
        height = m_texture->GetHeight();
    }
    // The name comes from the scene file; one that climbs out of loc/ is not written.
    if (HasParentStep(m_layerName))
        return narrow;
    // The path always holds a slash because of the "loc/" prefix, so rfind cannot fail:
    // "room/lamp" needs the folder "loc/room" before the copy.
    files->CreateFolder(path.substr(0, path.rfind(L'/')));
    files->CopyFile(m_psdName + L"/" + m_layerName + L".png", path, false);
    return narrow;
}

// [SECTION] the runtime layer

QstImageLayer::QstImageLayer(QstLayerListener* listener, QstImageLayerData* data)
    : QstLayer(listener, data), m_imageData(data)
{
}

// Shares the description but none of the running state: highlight, mouse and drag flags start at
// their defaults, and the base copy leaves the position at 0.
QstImageLayer::QstImageLayer(const QstImageLayer& other) : QstLayer(other), m_imageData(other.m_imageData) {}

QstLayer* QstImageLayer::Duplicate()
{
    return new QstImageLayer(*this);
}

QstImageLayer* QstImageLayer::CreateForRecord(QstLayerDataListener* owner, QstLayerListener* listener,
                                              const SLoadLayers& layers, const SLoadLayerData& record,
                                              int zOrder)
{
    // The new layer owns this description and deletes it. No element is parsed here, so apart from
    // the name's flags the description keeps its defaults, and the record is neither marked as
    // used nor given a field layer.
    auto* data = new QstImageLayerData(owner, zOrder);
    data->m_psdName = layers.pictureSetName;
    data->m_layerName = record.name;
    data->ApplyNameFlags(record.name);
    auto* layer = new QstImageLayer(listener, data);
    layer->m_x = record.x;
    layer->m_y = record.y;
    return layer;
}

void QstImageLayer::DoUpdate(float dt)
{
    // At a speed of 2 per second a full rise takes half a second. The highlight rises only while
    // the description's own alpha is exactly 1; otherwise it sinks back from wherever it stands.
    const float step = kLightSpeed * dt;
    if (m_imageData->m_lightTexture && m_isUnderMouse && m_data->m_color.a == 1.0f)
        Approach(m_lightAlpha, step, 1.0f);
    else if (m_lightAlpha > 0.0f)
        Approach(m_lightAlpha, step, 0.0f);
    QstLayer::DoUpdate(dt);
}

void QstImageLayer::DoDraw(render::Graphics* graphics, const math::Transform2D& transform,
                           TModGraph* /*mesh*/)
{
    if (m_data->m_isNoDraw || m_isDrag)
        return;
    // The early return above comes before this, so a skipped layer leaves the graphics colour
    // alone. Every path from here on must reach the restore at the end, or the tint would leak
    // into later layers.
    const math::Color saved = MultiplyLayerColor(graphics, m_data->m_color, m_alpha);
    // A scene with a distortion record draws its pictures undistorted: the distortion mesh is not
    // drawn by this layer, and leaving the picture out would hide the whole scene.
    render::Image* texture = m_imageData->m_texture;
    render::Image* light = m_lightAlpha > 0.0f ? m_imageData->m_lightTexture : nullptr;
    if (transform.HasRotation() || transform.HasScale() || transform.IsMatrixMode())
    {
        if (texture)
        {
            DrawCentred(graphics, texture, transform);
            if (light)
            {
                // The highlight is drawn over the picture in white with its own alpha, so the
                // layer's tint and fade do not affect it.
                graphics->SetColor(1.0f, 1.0f, 1.0f, m_lightAlpha);
                DrawCentred(graphics, light, transform);
                graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
            }
        }
    }
    else if (texture)
    {
        // The translation is the box's centre: at (100, 60) a picture of 40 by 20 is drawn from
        // (80, 50).
        const math::Point2<float> at = transform.GetTranslation();
        const float x = at.x - m_data->m_width / 2, y = at.y - m_data->m_height / 2;
        DrawAt(graphics, texture, x, y);
        if (light)
        {
            graphics->SetColor(1.0f, 1.0f, 1.0f, m_lightAlpha);
            DrawAt(graphics, light, x, y);
            graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        }
    }
    else if (!m_imageData->m_loadTried)
    {
        // Drawn from the next frame on. A picture that could not be had is not asked for again on
        // every frame: that waits for a release and a new request.
        m_data->m_isLoaded = true;
        m_data->DoLoadResources();
    }
    graphics->SetColor(saved);
}

bool QstImageLayer::DoIsPointVisible(int x, int y)
{
    return m_imageData->m_texture && m_imageData->m_texture->IsPointVisible(x, y);
}

bool QstImageLayer::DoMayHoldPointsNear(int x, int y, int margin)
{
    // Must never be stricter than DoIsPointVisible, or the pick would miss visible points. With a
    // width of 100 and a margin of 5, x from -5 to 104 passes. No picture means no visible point,
    // so false is right then.
    const render::Image* texture = m_imageData->m_texture;
    return texture && x + margin >= 0 && y + margin >= 0 && x - margin < texture->GetWidth() &&
           y - margin < texture->GetHeight();
}

// [SECTION] the sea

QstLayer* QstSeaLayer::Duplicate()
{
    // The copy starts its sway at phase 0, whatever the phase of this layer.
    return new QstSeaLayer(*this);
}

// The slow wave in DoDraw takes 2 / 0.15 = 40/3 s and the fast one half of that, so the wrap ends
// both on a whole cycle. Changing either frequency there means changing the period here, or the
// picture jumps at the wrap.
void QstSeaLayer::DoUpdate(float dt)
{
    // Both waves repeat after 40/3 s; wrapping there keeps the phase exact however long the
    // scene stays.
    m_phase = std::fmod(m_phase + dt, 40.0f / 3.0f);
    QstImageLayer::DoUpdate(dt);
}

void QstSeaLayer::DoDraw(render::Graphics* graphics, const math::Transform2D& transform, TModGraph* mesh)
{
    constexpr float kPi = std::numbers::pi_v<float>;
    math::Transform2D sway = transform;
    // Moves the pivot (512, 384) to the origin, turns, and moves it back, so the turn is about
    // that point. The angle peaks at about 0.157 degrees at phase 10/3, where the vertical shift
    // passes through 0; the shift first peaks at 7 at phase 5/3.
    sway.Translate(-512.0f, -384.0f);
    sway.RotateDeg(std::sin(0.15f * kPi * m_phase) * 0.15708f);
    sway.Translate(512.0f, 384.0f);
    sway.Translate(0.0f, 7.0f * std::sin(0.3f * kPi * m_phase));
    QstImageLayer::DoDraw(graphics, sway, mesh);
}

// [SECTION] the bounding rectangle

QstLayer* QstBRectLayer::Duplicate()
{
    // The copy points at the same description and does not delete it.
    return new QstBRectLayer(*this);
}

} // namespace Sexy
