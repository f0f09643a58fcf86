#include "Src/Game/quest/TutorialBox.h"
#include "Src/Game/progress/GameControllerCommon.h"

#include "Corvane/Core/Base/ImageInfo.h"
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/Layer/ImageLayer.h"
#include "Corvane/Core/Layer/TextLayer.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/gui/TorvinButton.h"

namespace Sexy
{

namespace
{

// A text layer of the set laid into its rectangle, which is given relative to the back's picture.
void PlaceText(layer::TextLayer* text, const base::ImageInfo& rect, const base::ImageInfo& back, int alignX)
{
    const int x = rect.x - back.x + (alignX == 2 ? rect.width / 2 : 0);
    const int y = rect.y - back.y + rect.height / 2;
    text->SetPosition(float(x), float(y));
    render::TextFormat format = text->GetFormat();
    format.width = float(rect.width);
    format.mode = alignX;
    text->SetFormat(format);
    text->SetAlignment(alignX, 2);
    text->SetHitTestable(false);
}

} // namespace

TutorialBox::TutorialBox(const TutorialRecord* step, GameServices* services, std::function<void()> onSkipAll)
    : m_step(step), m_services(services ? services : GameControllerCommon::Services()), m_onSkipAll(std::move(onSkipAll))
{
    SetListener(static_cast<widget::WidgetListener*>(this), false);
    Build();
    // At once rather than at the end of the frame: a box deleted before a queued addition was made
    // would leave the frame manager a dangling request.
    if (widget::FrameManager* frames = m_services ? m_services->Frames() : nullptr)
        frames->AddFrame(this, false, true, false);
}

void TutorialBox::Build()
{
    m_pictureSet = file::FileManager::Instance()->OpenImageContainer(kPictureSet);
    if (m_step && m_step->arrow)
    {
        m_step->arrow->SetHitTestable(false);
        GetLayer()->AddChild(m_step->arrow.get());
    }
    if (!m_pictureSet)
    {
        CV_LOG_ERROR(L"tutorial box: picture set '%s' does not open; only the step's arrow shows\n",
                     std::wstring(kPictureSet));
        return;
    }
    const int centerX = m_step ? m_step->centerX : 0;
    const int centerY = m_step ? m_step->centerY : 0;
    m_back = CreateImageLayer(m_pictureSet, L"_back", GetLayer());
    const base::ImageInfo& back = *m_back.info;
    m_back.layer->SetPosition(float(centerX - back.width / 2), float(centerY - back.height / 2));
    m_back.layer->SetHitTestable(false);
    // Where the back's picture moved to; the tick boxes keep their places relative to it.
    const math::Point3 offset = m_back.layer->GetPosition() - math::Point3(float(back.x), float(back.y), 0.0f);

    m_ticked = MakeTickBox(L"skip_pr", L"skip_pr", L"skip_pr", offset);
    m_unticked = MakeTickBox(L"skip_in", L"skip_ac", L"skip_ac", offset);
    SetSkip(false);

    m_text = CreateTextLayer(m_pictureSet, L"text", GetTutorialText(m_step ? m_step->textId : std::wstring()),
                             m_back.layer);
    PlaceText(m_text.layer, *m_text.info, back, 2);
    m_skipLabel = CreateTextLayer(m_pictureSet, L"skip_rect", GetTutorialText(L"SkipTutorial"), m_back.layer);
    PlaceText(m_skipLabel.layer, *m_skipLabel.info, back, 0);
}

TorvinSwitchButton* TutorialBox::MakeTickBox(const wchar_t* normal, const wchar_t* over, const wchar_t* on,
                                             const math::Point3& offset)
{
    auto* box = new TorvinSwitchButton;
    if (box->InitFromPsd(m_pictureSet, normal, over, on, L"skip_sh") != CV_OK)
    {
        // Logged by the button; the box shows without it.
        delete box;
        return nullptr;
    }
    box->SetPosition(box->GetPosition() + offset);
    box->SetButtonListener(this);
    AddWidget(box);
    return box;
}

TutorialBox::~TutorialBox()
{
    if (widget::FrameManager* frames = GetFrameManager())
        frames->RemoveFrame(this, false, false);
    for (TorvinSwitchButton* box : {m_ticked, m_unticked})
        if (box)
        {
            RemoveWidget(box, true);
            delete box;
        }
    delete m_text.layer;
    delete m_text.info;
    delete m_skipLabel.layer;
    delete m_skipLabel.info;
    delete m_back.layer;
    delete m_back.info;
    // The arrow is the step's.
    if (m_step && m_step->arrow)
        RemoveLayerFromParent(nullptr, m_step->arrow.get());
    delete m_pictureSet;
    if (m_skip && m_onSkipAll)
        m_onSkipAll();
}

CVResultEnum TutorialBox::OnButtonClick(widget::Button* button)
{
    if (!button)
        return CV_OK;
    if (button == static_cast<widget::Button*>(m_unticked))
        SetSkip(true);
    else if (button == static_cast<widget::Button*>(m_ticked))
        SetSkip(false);
    return CV_OK;
}

void TutorialBox::SetSkip(bool skip)
{
    m_skip = skip;
    // Exactly one of the two shows: the shown one takes the pointer, the hidden one is switched on
    // so that it cannot.
    TorvinSwitchButton* shown = skip ? m_ticked : m_unticked;
    TorvinSwitchButton* hidden = skip ? m_unticked : m_ticked;
    if (shown)
    {
        shown->SetChecked(false);
        shown->SetVisible(true);
    }
    if (hidden)
    {
        hidden->SetChecked(true);
        hidden->SetVisible(false);
    }
}

void TutorialBox::Withdraw()
{
    m_skip = false;
}

} // namespace Sexy
