/*
 * Runs a bottle-shaped button whose level shows how far a charge has come. The charge itself lives
 * in the services, not in the button, so Update and TryUse both work on that shared value. Each
 * Update advances it, turns it into a ratio of the fill time and passes that on to the fill layer,
 * the surface line and the glow. HintLayer then draws the empty part over the remaining height.
 * Init creates the layers; Update checks for each one it touches and skips those that are absent.
 */
#include "Src/Game/gui/HintButton.h"

#include "Corvane/Core/Base/ImageInfo.h"
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/File/IniXml.h"
#include "Corvane/Core/Gui/GameGUISettings.h"
#include "Corvane/Core/Layer/DrawState.h"
#include "Corvane/Core/Layer/ParticlesLayer.h"
#include "Corvane/Core/Math/Scalar.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/Particles.h"
#include "Corvane/Framework/GameApplication.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/gui/SkinSupport.h"
#include "Src/Game/util/GameUtil.h"

#include <algorithm>

CVResultEnum HintLayer::Draw(render::Graphics* graphics)
{
    render::Image* image = GetImage();
    if (!image)
        return CV_OK;
    // A charge above the fill time (a restored one settling down) must not turn the height negative.
    const float height = float(image->GetHeight()) * (1.0f - std::clamp(m_fill, 0.0f, 1.0f));
    // A full bottle has no empty part left to draw.
    if (height <= 0.0f)
        return CV_OK;
    layer::detail::DrawState state(graphics, *this);
    graphics->SetBlendMode(IsAdditive() ? render::BLEND_ADDITIVE : render::BLEND_ALPHA);
    // The part starts at the picture's top, so its lower edge climbs as the bottle fills: a
    // picture 200 high with a fill of 0.7 is drawn 60 high.
    graphics->DrawImagePart(image, 0.0f, 0.0f, float(image->GetWidth()), height);
    return CV_OK;
}

HintButton::HintButton(GameServices* services) : m_services(services)
{
    // The fill time must be above zero, because Update divides by it; zero, a negative value or a
    // NaN all fail the test below and leave the default in place.
    const float configured = g_gameIni.GetFloat("Main", "HintTime", kDefaultHintTime);
    if (configured > 0.0f)
        m_hintTime = configured;
    else
        // A bottle that is full from the start, or divides by zero, helps nobody.
        CV_LOG_ERROR(L"hint button: Main/HintTime %g is not a time; %g seconds are used\n",
                     double(configured), double(kDefaultHintTime));
}

HintButton::~HintButton() = default;

CVResultEnum HintButton::CreateStateLayer(int index, const std::wstring& name, layer::Layer** out)
{
    return DoCreateStateLayer(index, name, out);
}

CVResultEnum HintButton::Init(file::ImageContainer* folder, const std::wstring& normal,
                              const std::wstring& over, const std::wstring& pressed)
{
    if (const CVResultEnum r = gui::GameButton::Init(folder, normal, over, pressed); r != CV_OK)
        return skin::ReportMissingPicture(L"hint button", normal, r);
    if (const CVResultEnum r = AddLayer(L"int/hint/hint_ac", gui::HIT_MODE_NONE, nullptr, &m_active);
        r != CV_OK)
        return skin::ReportMissingPicture(L"hint button", L"int/hint/hint_ac", r);

    // The bubbles only when the particle effects know the bottle.
    if (render::ParticleEmitter* emitter = render::ParticleSystem::Instance()->CreateEmitter("bottle"))
    {
        emitter->SetPosition({0.0f, 0.0f}, 1);
        emitter->SetLoopMode(1);
        emitter->SetState(render::ParticleEmitter::STATE_PLAYING);
        m_particles = new layer::ParticlesLayer;
        m_particles->SetEmitter(emitter, true);
        m_particles->SetPosition(0.0f, 0.0f, 0.0f);
        AttachLayer(m_particles, gui::HIT_MODE_NONE);
    }

    render::Image* image = nullptr;
    base::ImageInfo info;
    if (const CVResultEnum made = skin::CreatePicture(m_services, L"int/hint/hint_empty", folder, &image, &info);
        made != CV_OK)
        return skin::ReportMissingPicture(L"hint button", L"int/hint/hint_empty", made);
    m_fill = new HintLayer;
    m_fill->SetImage(image, true);
    m_fill->SetHitTestListener(static_cast<widget::WidgetHitTestListener*>(this));
    // The picture's place less the button's own position gives a place relative to the button: a
    // picture at (40, 102) and a button at (30, 90) give (10, 10), the y being raised by 2 first.
    m_fill->SetPosition(math::Point3(float(info.x), float(info.y - 2), 0.0f) - GetPosition());
    AttachLayer(m_fill, gui::HIT_MODE_NONE);

    // The first picture that fails ends Init, so the layers after it keep their null pointers.
    for (auto [name, out] :
         {std::pair{L"int/hint/surface", &m_surface}, std::pair{L"int/hint/maska", &m_mask},
          std::pair{L"int/hint/glow", &m_glowLayer}})
        if (const CVResultEnum r = AddLayer(name, gui::HIT_MODE_NONE, nullptr, out); r != CV_OK)
            return skin::ReportMissingPicture(L"hint button", name, r);
    // The glow starts unseen; Update raises its alpha from m_glow.
    m_glowLayer->SetAlpha(0.0f);
    return CV_OK;
}

bool HintButton::IsReady() const
{
    // At or above the fill time counts as full, so a restored charge that is too high is ready at
    // once, before any Update has set m_charged.
    return m_services && m_services->mHintTime >= m_hintTime;
}

bool HintButton::TryUse()
{
    if (!IsReady())
        return false;
    m_services->mHintTime = 0.0f;
    // Were this left set, Update would go on holding the glow at full over an empty bottle;
    // cleared, it lets the glow fade out.
    m_charged = false;
    return true;
}

CVResultEnum HintButton::Update(float dt)
{
    // Returning here also freezes the glow, the over fade and the bubbles, since all of them are
    // advanced further down.
    if (!m_services || m_services->IsInactive() || m_services->mGameMenuOpen)
        return CV_OK;
    float& charge = m_services->mHintTime;
    const bool arrived = Sexy::Approach(charge, dt, m_hintTime);
    // Stays set until TryUse clears it, so the glow does not depend on arriving again in every
    // frame.
    if (arrived)
        m_charged = true;
    Sexy::Approach(m_glow, dt, arrived || m_charged ? 1.0f : 0.0f);
    if (m_glowLayer)
        m_glowLayer->SetAlpha(m_glow);

    const float ratio = charge / m_hintTime;
    // The line is hidden close to empty and close to full: with a fill time of 10 it shows for
    // charges from 1 to 9.5.
    if (m_surface)
        m_surface->SetVisible(ratio >= 0.1f && ratio <= 0.95f);
    if (m_fill)
    {
        m_fill->SetFill(ratio);
        if (m_surface && m_fill->GetImage())
        {
            const float h = float(m_fill->GetImage()->GetHeight());
            const auto* surfaceImage = dynamic_cast<layer::ImageLayer*>(m_surface);
            // A surface that is not an image layer, or has no image yet, counts as having no
            // height.
            const int halfSurface =
                surfaceImage && surfaceImage->GetImage() ? int(surfaceImage->GetImage()->GetHeight()) / 2 : 0;
            // The level is measured up from the bottom of the fill picture. With the fill layer at
            // y 10, a height of 200, a ratio of 0.25 and a surface 20 high, this is 10 + 200 - 50
            // - 10 + 5 = 155.
            const float y = m_fill->GetPosition().y + h - ratio * h - float(halfSurface) + 5.0f;
            if (m_surface->GetPosition().y != y)
                m_surface->SetPositionY(y);
        }
    }

    // The base class's Update is not called, so the over picture's fade has to be advanced here.
    math::Approach(m_overFade, gui::GameGUISettings::ButtonOverSpeed() * dt,
                   GetState() == STATE_OVER ? 1.0f : 0.0f);
    if (layer::Layer* over = GetStateLayer(LAYER_OVER))
        over->SetAlpha(m_overFade);
    if (m_particles && m_particles->GetEmitter())
        m_particles->GetEmitter()->Update(dt);
    return CV_OK;
}

CVResultEnum HintButton::OnChangeButtonState(int state)
{
    // Any other state leaves the hit flags as the last of these three set them.
    if (state != STATE_NORMAL && state != STATE_OVER && state != STATE_PRESSED)
        return CV_OK;
    for (int i : {LAYER_NORMAL, LAYER_PRESSED})
        if (layer::Layer* l = GetStateLayer(size_t(i)))
            l->SetHitTestable(false);
    if (layer::Layer* over = GetStateLayer(LAYER_OVER))
        over->SetHitTestable(true);
    return CV_OK;
}
