/*
 * Poses layers from keyframe curves at one moment in time. The controller reads its clock once and
 * hands that same time to its animations in turn. A layer animation evaluates its object's curves
 * there and writes the results through the layer's setters.
 */
#include "Corvane/Core/Animation/AnimController.h"

#include "Corvane/Core/Animation/AnimData.h"
#include "Corvane/Core/Layer/Layer.h"

namespace animation
{
namespace
{

// NaN counts as 0.
float Unit(float v)
{
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

} // namespace

CVResultEnum LayerAnim::Apply(float x)
{
    const Envelope* c = m_object->channels;
    layer::Layer* l = m_layer;
    l->SetPositionX(c[CHANNEL_POSITION_X].Evaluate(x));
    l->SetPositionY(c[CHANNEL_POSITION_Y].Evaluate(x));
    l->SetPositionZ(c[CHANNEL_POSITION_Z].Evaluate(x));
    // The channels store heading before pitch, so the indices cross here: channel 4 turns about x
    // and channel 3 about y.
    l->SetRotationX(c[CHANNEL_PITCH].Evaluate(x));
    l->SetRotationY(c[CHANNEL_HEADING].Evaluate(x));
    l->SetRotationZ(c[CHANNEL_BANK].Evaluate(x));
    l->SetScaleX(c[CHANNEL_SCALE_X].Evaluate(x));
    l->SetScaleY(c[CHANNEL_SCALE_Y].Evaluate(x));
    l->SetScaleZ(c[CHANNEL_SCALE_Z].Evaluate(x));
    // Alpha is applied while drawing, so storing it marks nothing.
    l->SetAlpha(1.0f - Unit(c[CHANNEL_DISSOLVE].Evaluate(x)));
    if (const auto& colour = m_object->colorEnvelopes)
    {
        l->SetColor(Unit((*colour)[0].Evaluate(x)), Unit((*colour)[1].Evaluate(x)), Unit((*colour)[2].Evaluate(x)),
                    l->GetColor().a);
        l->SetTintAmount(Unit((*colour)[3].Evaluate(x)));
    }
    return CV_OK;
}

CVResultEnum AnimController::Apply()
{
    const float time = m_clock ? m_clock->GetTime() : 0.0f;
    // Animations before a failing one keep their new pose; those after it are not reached.
    for (const auto& anim : m_anims)
        if (const CVResultEnum r = anim->Apply(time); r != CV_OK)
            return r;
    return CV_OK;
}

void AnimController::DeleteAll()
{
    m_anims.clear();
}

} // namespace animation
