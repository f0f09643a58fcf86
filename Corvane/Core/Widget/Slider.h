#pragma once

#include "Corvane/Core/Base/Delegate.h"
#include "Corvane/Core/Widget/Widget.h"

namespace widget
{

class Slider;

// Hears a slider's values: Changed for a final value (a release, the end of an animated move),
// Changing for the values in between.
class SliderListener
{
public:
    virtual ~SliderListener() = default;
    virtual CVResultEnum OnSliderValueChanged(Slider* /*slider*/, float /*value*/) { return CV_OK; }
    virtual CVResultEnum OnSliderValueChanging(Slider* /*slider*/, float /*value*/) { return CV_OK; }
};

// The states a slider may be put in; nothing in the engine sets one.
enum ESliderState : int
{
    SLIDER_NORMAL = 0,
    SLIDER_OVER = 1,
    SLIDER_DRAGGING = 2,
};

// A widget holding a value between a minimum and a maximum, not clamped to them. Its listener is
// the slider itself unless one is set (not owned); as its own listener it calls the value
// callbacks. A listener is told before the value is stored: it still reads the previous value, and
// a failing listener keeps it. Subclasses place their visual parts in OnSliderUpdateState.
class Slider : public Widget, public SliderListener
{
public:
    using ValueCallback = base::Callback2<CVResultEnum, Slider*, float>;

    Slider();

    CV_WIDGET_TYPE_ID(Widget)
    CVResultEnum OnSliderValueChanged(Slider* slider, float value) override;
    CVResultEnum OnSliderValueChanging(Slider* slider, float value) override;
    virtual CVResultEnum OnChangeSliderState(ESliderState /*state*/) { return CV_OK; }
    virtual CVResultEnum OnSliderUpdateState() { return CV_OK; }

    // With update, OnSliderUpdateState afterwards.
    CVResultEnum SetMinValue(float value, bool update);
    CVResultEnum SetMaxValue(float value, bool update);
    // Stores the value without telling the listener.
    CVResultEnum SetValue(float value, bool update);
    // Tells the listener (Changed or Changing), then stores the value.
    CVResultEnum CommitValue(float value, bool update);
    CVResultEnum TrackValue(float value, bool update);
    CVResultEnum SetState(ESliderState state);

    void SetSliderListener(SliderListener* listener) { m_sliderListener = listener; }
    SliderListener* GetSliderListener() const { return m_sliderListener; }
    void SetValueChangedCallback(const ValueCallback& callback) { m_valueChanged = callback; }
    void SetValueChangingCallback(const ValueCallback& callback) { m_valueChanging = callback; }
    ESliderState GetState() const { return m_state; }
    float GetMinValue() const { return m_minValue; }
    float GetMaxValue() const { return m_maxValue; }
    float GetValue() const { return m_value; }

private:
    CVResultEnum Stored(float& field, float value, bool update);

    SliderListener* m_sliderListener = this;
    ValueCallback m_valueChanged;
    ValueCallback m_valueChanging;
    ESliderState m_state = SLIDER_NORMAL;
    float m_minValue = 0.0f;
    float m_maxValue = 1.0f;
    float m_value = 0.0f;
};

} // namespace widget
