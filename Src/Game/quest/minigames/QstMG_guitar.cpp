/*
 * Runs a repeat-the-melody game as a state machine driven by Update. Captions grow and fade, and
 * the end of each one moves the game on through NextCaptionState: the countdown leads to the
 * playing of m_level notes, then to the player's turn. MouseDown queues timed presses, and
 * JudgePresses compares them with kMelody once they are old enough, which raises the level, fails
 * back to level 1 or wins. The running clock m_time is shared by the notes, the presses and the
 * fades in Draw.
 */
#include "Src/Game/quest/minigames/QstMG_guitar.h"

#include "Corvane/Core/Math/Scalar.h"
#include "Corvane/Core/Render/Font.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Src/Game/gui/SkinSupport.h"

#include <algorithm>
#include <cmath>

namespace Sexy
{

namespace
{

constexpr float kPi = 3.14159265f;
constexpr int kCaptionFont = 0;
constexpr float kCaptionX = 512.0f;
constexpr float kCaptionY = 384.0f;
// Distance between neighbouring stars; Draw subtracts it from y, so star 7 sits 350 above star 0.
constexpr float kStarStep = 50.0f;
constexpr float kLightningRise = 120.0f;
constexpr float kFlicker = 0.15f;

} // namespace

const QstMG_guitar::TColors QstMG_guitar::kMelody[kMelodyLength] = {kRed, kGreen, kGreen, kBlue,
                                                                    kRed, kYellow, kBlue, kYellow};

QstMG_guitar::QstMG_guitar(QstFieldHost* host, PsdItemSet* pictureSet, const std::wstring& messageKey)
    : QstFieldMinigame(host, pictureSet, messageKey)
{
    m_isFrameShown = false;
}

QstMG_guitar::~QstMG_guitar() = default;

bool QstMG_guitar::Parce(const QstXmlElement& element, SLoadLayers& layers)
{
    if (!QstFieldMinigame::Parce(element, layers))
        return false;
    std::vector<SMGImg*> pictures;
    if (!AddRequiredImages(layers, {L"r", L"g", L"y", L"b", L"red", L"green", L"yellow", L"blue", L"lightning",
                                    L"star_off", L"star_on"},
                           pictures))
        return false;
    // The order of the names is the order of TColors: entries 0 to 3 are the strings and 4 to 7
    // their lit pictures, so the lit picture of a colour is always found at 4 + colour.
    std::copy_n(pictures.begin(), 8, m_pictures);
    m_lightning = pictures[8];
    m_starOff = pictures[9];
    m_starOn = pictures[10];
    return true;
}

void QstMG_guitar::PlayColor(TColors colour)
{
    static const wchar_t* const kSounds[] = {L"red", L"green", L"yellow", L"blue"};
    if (colour >= kRed && colour <= kBlue)
        PlaySound(kSounds[colour]);
}

// Restarts the caption animation from nothing. Update takes the scale to 2, then on to 4 while the
// text fades out, and only then calls NextCaptionState, so the state should be set together with
// this call.
void QstMG_guitar::ShowCaption(const wchar_t* text)
{
    m_captionAlpha = 0.0f;
    m_captionAlphaTarget = 1.0f;
    m_captionScale = 0.0f;
    m_captionScaleTarget = 2.0f;
    m_caption = text;
}

void QstMG_guitar::NextCaptionState()
{
    switch (m_state)
    {
    case kBeReady:
        m_state = kThree;
        ShowCaption(L"3");
        break;
    case kThree:
        m_state = kTwo;
        ShowCaption(L"2");
        break;
    case kTwo:
        m_state = kOne;
        ShowCaption(L"1");
        break;
    case kOne:
        m_state = kPlaying;
        // The notes are indexed by whole seconds of m_time, so the melody has to start from 0.
        m_time = 0.0f;
        break;
    case kRepeat:
        m_state = kPlayerTurn;
        // Drops presses left unjudged when the last turn ended, which would otherwise count as
        // answers in this one.
        m_presses.clear();
        m_answers.clear();
        break;
    case kFailed:
        m_state = kBeReady;
        m_level = 1;
        ShowCaption(L"Be ready...");
        break;
    default:
        break;
    }
}

// Turns each press that is at least kJudgeDelay old into the next answer, oldest first, and checks
// it against the note at the same position. At level 3 the turn ends well when the third answer is
// right; a wrong one fails at once, whatever the count.
void QstMG_guitar::JudgePresses()
{
    bool failed = false;
    for (auto press = m_presses.begin(); press != m_presses.end();)
    {
        if (m_time - press->time < kJudgeDelay)
        {
            ++press;
            continue;
        }
        const TColors colour = press->colour;
        // erase returns the following press, so the loop must not advance the iterator itself on
        // this path.
        press = m_presses.erase(press);
        // The melody has eight notes: a press judged past them (after the win) counts for nothing.
        if (m_answers.size() >= size_t(kMelodyLength))
            continue;
        m_answers.push_back(colour);
        if (colour != kMelody[m_answers.size() - 1])
        {
            failed = true;
            m_state = kFailed;
            ShowCaption(L"Fail. Try again");
        }
    }
    if (failed || m_answers.size() != size_t(m_level))
        return;
    // Level 8 uses the whole melody, so completing it wins instead of raising the level to 9.
    if (m_level + 1 > kMelodyLength)
        OnWinMinigame();
    else
    {
        ++m_level;
        m_state = kBeReady;
        ShowCaption(L"Be ready...");
    }
}

void QstMG_guitar::Update(float dt)
{
    QstFieldMinigame::Update(dt);
    if (m_isBoardEmpty)
        return;
    m_time += dt;
    EaseToward(m_captionScale, m_captionScaleTarget, dt);
    EaseToward(m_captionAlpha, m_captionAlphaTarget, dt);
    switch (m_state)
    {
    case kBeReady:
    case kThree:
    case kTwo:
    case kOne:
    case kRepeat:
    case kFailed:
        // The caption has two legs, told apart by the scale it rests at: 2 starts the fade and the
        // growth to 4, and 4 ends the caption. While kWaiting neither leg is handled, so the
        // opening text stays up until a click.
        if (m_captionScale != m_captionScaleTarget)
            break;
        if (m_captionScale == 2.0f)
        {
            m_captionAlphaTarget = 0.0f;
            m_captionScale = 2.0f;
            m_captionScaleTarget = 4.0f;
        }
        else if (m_captionScale == 4.0f)
            NextCaptionState();
        break;
    case kPlaying:
        // Each note lasts one second: at level 3, times from 0 up to 3 give notes 0, 1 and 2, and
        // time 3 ends the playing. m_lastNote keeps a note from sounding again on every update
        // within its second.
        if (m_time >= float(m_level))
        {
            // Without this reset, a following one-note melody would find note 0 already marked as
            // played and stay silent.
            m_lastNote = -1;
            m_state = kRepeat;
            ShowCaption(L"Repeat");
        }
        else if (const int note = int(m_time); note != m_lastNote)
        {
            m_lastNote = note;
            PlayColor(kMelody[note]);
        }
        break;
    case kPlayerTurn:
        JudgePresses();
        break;
    default:
        break;
    }
}

bool QstMG_guitar::MouseDown(int x, int y, int button, int clickCount)
{
    if (!m_isBoardEmpty && m_state == kWaiting)
    {
        m_level = 1;
        m_state = kBeReady;
        ShowCaption(L"Be ready...");
    }
    else if (!m_isBoardEmpty && m_state == kPlayerTurn)
        for (int colour = kRed; colour <= kBlue; ++colour)
        {
            const SMGImg* string = m_pictures[colour];
            if (!string->texture)
                continue;
            const int left = int(string->x), top = int(string->y);
            if (x < left || x >= left + string->texture->GetWidth() || y < top ||
                y >= top + string->texture->GetHeight())
                continue;
            // The string sounds at once, but the press is only queued; JudgePresses decides on it
            // a second later.
            PlayColor(TColors(colour));
            m_presses.push_back({m_time, TColors(colour)});
            break;
        }
    return QstFieldMinigame::MouseDown(x, y, button, clickCount);
}

void QstMG_guitar::Draw(render::Graphics* graphics)
{
    QstFieldMinigame::Draw(graphics);
    if (m_isBoardEmpty)
        return;
    if (m_captionAlpha > 0.0f)
    {
        graphics->SetColor(1.0f, 1.0f, 1.0f, m_captionAlpha);
        // Without the game's font the one set stays.
        const skin::FontScope font(graphics, Services(), kCaptionFont);
        if (graphics->font)
        {
            auto call = graphics->DrawText(m_caption);
            call->alignX = 2;
            call->alignY = 2;
            call.Scale2D(m_captionScale).Translate2D(kCaptionX, kCaptionY);
        }
    }
    graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    for (int colour = kRed; colour <= kBlue; ++colour)
        DrawPicture(graphics, m_pictures[colour]);
    for (int i = 0; i < kMelodyLength; ++i)
    {
        DrawPicture(graphics, m_starOff, 0.0f, -kStarStep * float(i));
        if (i < m_level)
            DrawPicture(graphics, m_starOn, 0.0f, -kStarStep * float(i));
    }
    if (m_state == kPlayerTurn)
        for (const TPressInfo& press : m_presses)
        {
            const float age = m_time - press.time;
            if (age >= kJudgeDelay)
                continue;
            const SMGImg* string = m_pictures[press.colour];
            if (age < 0.5f && m_lightning->texture)
            {
                // The lightning lives for the first half of the press. At age 0.25, s is 0.5: it
                // is fully opaque and its centre is 120 + 60 = 180 above the middle of the string.
                const float s = 2.0f * age;
                graphics->SetColor(1.0f, 1.0f, 1.0f, std::sin(s * kPi));
                const float hw = float(m_lightning->texture->GetWidth()) / 2,
                            hh = float(m_lightning->texture->GetHeight()) / 2;
                // Mirrored left to right for half of every flicker period.
                const float sx = m_time - kFlicker * std::trunc(m_time / kFlicker) < kFlicker / 2 ? -1.0f : 1.0f;
                // A negative x scale makes the picture extend to the left of its origin, so the
                // origin moves to the other side with sx * hw. Both orientations then cover the
                // same area, centred on the string.
                graphics->DrawImage(m_lightning->texture.get())
                    .Scale2D(math::Point2<float>(sx, 1.0f))
                    .Translate2D(string->x + string->width / 2 - sx * hw,
                                 string->y + string->height / 2 - kLightningRise - kLightningRise * s - hh);
            }
            graphics->SetColor(1.0f, 1.0f, 1.0f, std::sin(age * kPi));
            DrawPicture(graphics, m_pictures[4 + press.colour]);
        }
    if (m_state == kPlaying)
    {
        const int note = int(m_time);
        // Keeps the index inside kMelody.
        if (note < kMelodyLength)
        {
            // The fraction of the current second drives the fade: dark at the start of a note,
            // brightest halfway, dark again at its end.
            graphics->SetColor(1.0f, 1.0f, 1.0f, std::sin((m_time - float(note)) * kPi));
            DrawPicture(graphics, m_pictures[4 + kMelody[note]]);
        }
    }
}

} // namespace Sexy
