#pragma once

#include "Corvane/Core/Gui/GameControl.h"
#include "Corvane/Core/Layer/ImageLayer.h"
#include "Corvane/Core/Widget/Slider.h"

#include <string>

class GameServices;

namespace file
{
class ImageContainer;
}

// The line picture of a slider: draws a source rectangle of its image, without alignment.
class SliderLayer : public layer::ImageLayer
{
public:
    CVResultEnum Draw(render::Graphics* graphics) override;

    // The whole of the new image becomes the source rectangle.
    void SetImage(render::Image* image, bool owns);
    void SetSourceRect(float x, float y, float width, float height);
    float GetSourceWidth() const { return m_srcWidth; }
    float GetSourceHeight() const { return m_srcHeight; }

private:
    float m_srcX = 0, m_srcY = 0, m_srcWidth = 0, m_srcHeight = 0;
};

// A horizontal slider made of a line and a dot from a picture set. A press on the line makes the
// dot glide there at 200 pixels per second, a press on the dot drags it; values in between are
// tracked, the final one committed once. Built empty, then InitFromPsd.
class TorvinSlider : public gui::GameControl,
                     public widget::Slider,
                     public widget::WidgetListener,
                     public widget::WidgetHitTestListener
{
public:
    enum EStateLayer : int
    {
        LAYER_LINE = 0,
        LAYER_DOT = 1, // the holder of the dot picture
    };

    // Its pictures are made through the services' renderer.
    explicit TorvinSlider(const GameServices* services = nullptr);
    ~TorvinSlider() override;

    CV_WIDGET_TYPE_ID(widget::Slider)

    // Both pictures are needed; the third name is accepted and ignored. Commits the maximum, so
    // the dot starts at the right end. The first failing step's code; the picture is logged.
    CVResultEnum InitFromPsd(file::ImageContainer* folder, const std::wstring& lineName,
                             const std::wstring& dotName, const std::wstring& thirdName);

    CVResultEnum Update(float dt) override;
    CVResultEnum OnChangeSliderState(widget::ESliderState state) override;
    CVResultEnum OnSliderUpdateState() override;
    CVResultEnum OnCapturedMouseUp(const widget::CaptureData& capture, const math::Point3& point,
                                   input::MouseButton button) override;
    CVResultEnum OnCapturedMouseDrag(const widget::CaptureData& capture, const math::Point3& point) override;
    CVResultEnum OnWidgetMouseDown(const math::Point3& point, input::MouseButton button) override;
    CVResultEnum GetCaptureData(const math::Point3& point, widget::CaptureData& out) override;

    // The dot holder's x for a value, and the value at a holder x; equal limits give the left end
    // and the minimum.
    float PositionOf(float value) const;
    float ValueAt(float x) const;

    float GetLeftLimit() const { return m_left; }
    float GetRightLimit() const { return m_right; }
    float GetPressFade() const { return m_pressFade; }
    bool IsDragging() const { return m_dragging; }
    bool IsGliding() const { return m_slideDuration != 0.0f; }
    layer::Layer* GetDotHolder() const { return m_states[LAYER_DOT]; }
    SliderLayer* GetLine() const { return m_line; }
    layer::ImageLayer* GetDot() const { return m_dot; }

private:
    float Clamp(float x) const;
    void MoveDot(float x);

    const GameServices* m_services;
    layer::Layer* m_states[2] = {nullptr, nullptr};
    SliderLayer* m_line = nullptr;
    layer::ImageLayer* m_dot = nullptr;
    float m_left = 0.0f;
    float m_right = 0.0f;
    float m_pressFade = 0.0f;
    bool m_dragging = false;
    float m_slideStart = 0.0f;
    float m_slideTarget = 0.0f;
    float m_slideDuration = 0.0f;
    float m_slideElapsed = 0.0f;
};
