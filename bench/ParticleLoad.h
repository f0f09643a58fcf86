#pragma once

// The particle load of the frame benchmarks: 50 emitters of a steady stream of about 200 live
// particles each (10,000 in all), one 60 Hz frame at a time.

namespace particle_bench
{

constexpr int kEmitters = 50;
constexpr int kParticles = 200;
constexpr double kFrameMs = 1000.0 / 60.0;

// A steady stream: 200 per second living one second, pre-warmed to the steady state.
inline const char* kEffect = R"(<effects version="1">
  <atlas file="fx_atlas.png" width="64" height="64"/>
  <emitter name="stream" duration="4000" interval1="1500" loop="1" seed="3">
    <particles atlas="0" blend="add" max="200" rate="200" life="1000" speed="80" speed_var="30" spread="360"
               gravity_y="60" angle_var="180" spin_var="90" size_var="0.2">
      <frame x="0" y="0" w="32" h="32"/><frame x="32" y="0" w="32" h="32"/>
      <size t="0" v="4"/><size t="0.3" v="12"/><size t="1" v="2"/>
      <color t="0" argb="00FFFFFF"/><color t="0.2" argb="FFFFF0C0"/><color t="1" argb="00FF8040"/>
    </particles>
  </emitter>
</effects>)";

} // namespace particle_bench
