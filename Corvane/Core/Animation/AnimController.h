#pragma once

#include "Corvane/Core/Base/Result.h"

#include <memory>
#include <vector>

namespace layer
{
class Layer;
}

namespace animation
{

class AnimObjectData;

// A clock in seconds that moves only when told to; it neither clamps nor loops.
class TimeController
{
public:
    virtual ~TimeController() = default;
    virtual void SetTime(float time) { m_time = time; }
    virtual float GetTime() const { return m_time; }
    virtual void UpdateTime(float dt) { m_time += dt; }

private:
    float m_time = 0.0f;
};

// Something that poses itself at a time.
class Anim
{
public:
    virtual ~Anim() = default;
    virtual CVResultEnum Apply(float time) = 0;
};

// Applies one object's channels to one layer. Owns neither; its owner keeps both alive.
class LayerAnim : public Anim
{
public:
    LayerAnim(layer::Layer* layer, const AnimObjectData* object) : m_layer(layer), m_object(object) {}

    // Position, rotation and scale through the layer's setters (a changed value marks the
    // transform), alpha = 1 - dissolve clamped to 0..1, and with colour envelopes the colour and
    // tint amount clamped to 0..1.
    CVResultEnum Apply(float time) override;

    layer::Layer* GetLayer() const { return m_layer; }
    const AnimObjectData* GetObject() const { return m_object; }

private:
    layer::Layer* m_layer;
    const AnimObjectData* m_object;
};

// Animations run together on one clock. It owns the animations added to it, not the clock; the
// owner calls DeleteAll while what they animate still lives.
class AnimController
{
public:
    explicit AnimController(const TimeController* clock) : m_clock(clock) {}
    virtual ~AnimController() = default;
    AnimController(const AnimController&) = delete;
    AnimController& operator=(const AnimController&) = delete;

    // Every animation at the clock's time, in the order added; the first error is returned.
    virtual CVResultEnum Apply();
    void Add(Anim* anim) { m_anims.emplace_back(anim); }
    void DeleteAll();

    const std::vector<std::unique_ptr<Anim>>& GetAnims() const { return m_anims; }

private:
    std::vector<std::unique_ptr<Anim>> m_anims;
    const TimeController* m_clock;
};

} // namespace animation
