/*
 * Stores slider values and tells interested code about them. The range and value setters end in
 * Stored, which writes one field and can let a subclass rearrange its parts. CommitValue and
 * TrackValue differ only in the listener call they make first; when the slider is its own
 * listener, that call ends in a value callback.
 */
#include "Corvane/Core/Widget/Slider.h"

namespace widget
{

Slider::Slider()
{
    m_captureOnPress = 1;
}

CVResultEnum Slider::OnSliderValueChanged(Slider* slider, float value)
{
    return m_valueChanged.IsEmpty() ? CV_OK : m_valueChanged(slider, value);
}

CVResultEnum Slider::OnSliderValueChanging(Slider* slider, float value)
{
    return m_valueChanging.IsEmpty() ? CV_OK : m_valueChanging(slider, value);
}

CVResultEnum Slider::Stored(float& field, float value, bool update)
{
    field = value;
    return update ? OnSliderUpdateState() : CV_OK;
}

CVResultEnum Slider::SetMinValue(float value, bool update)
{
    return Stored(m_minValue, value, update);
}

CVResultEnum Slider::SetMaxValue(float value, bool update)
{
    return Stored(m_maxValue, value, update);
}

CVResultEnum Slider::SetValue(float value, bool update)
{
    return Stored(m_value, value, update);
}

CVResultEnum Slider::CommitValue(float value, bool update)
{
    if (m_sliderListener)
        if (const CVResultEnum r = m_sliderListener->OnSliderValueChanged(this, value); r != CV_OK)
            return r;
    return Stored(m_value, value, update);
}

CVResultEnum Slider::TrackValue(float value, bool update)
{
    if (m_sliderListener)
        if (const CVResultEnum r = m_sliderListener->OnSliderValueChanging(this, value); r != CV_OK)
            return r;
    return Stored(m_value, value, update);
}

CVResultEnum Slider::SetState(ESliderState state)
{
    if (state == m_state)
        return CV_OK;
    if (const CVResultEnum r = OnChangeSliderState(state); r != CV_OK)
        return r;
    // The hook runs before this assignment, so GetState still gives the old state inside it, and a
    // failing hook leaves the state unchanged.
    m_state = state;
    return CV_OK;
}

} // namespace widget
