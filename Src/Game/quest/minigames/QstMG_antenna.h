#pragma once

#include "Src/Game/quest/Layer/QstFieldMinigame.h"

#include <memory>
#include <vector>

namespace Sexy
{

struct QstMG_antennaStatelite;

// What a station asks of the board it relays on.
class QstMG_antennaStateliteListener
{
public:
    virtual float GetBeamLength(QstMG_antennaStatelite* station) = 0;
    virtual void OnStateliteTurning(QstMG_antennaStatelite* station) = 0;
    virtual void UpdateSignal() = 0;

protected:
    ~QstMG_antennaStateliteListener() = default;
};

// One station of the relay: the start point, a satellite or the goal.
struct QstMG_antennaStatelite
{
    SMGImg* inactivePicture = nullptr;
    SMGImg* activePicture = nullptr;
    SMGImg* wave = nullptr;
    QstMG_antennaStateliteListener* listener = nullptr;
    QstMG_antennaStatelite* next = nullptr;
    // Radians; the beam leaves along (-sin, -cos): 0 is up, growing turns it left.
    float angle = 0.0f;
    float targetAngle = 0.0f;
    float beamLength = 0.0f; // 0: not traced yet
    bool turning = false;
    bool active = false;
    bool fixed = false;
    float x = 0.0f;
    float y = 0.0f;
    float wavePhase = 0.0f;

    // Points the beam at (px, py); a point on the centre leaves the angle as it is.
    void TurnToward(float px, float py);
};

// Satellites turned in eighths of a turn until the signal runs from the start point to the goal;
// the goal's lamp lit for a second wins.
class QstMG_antenna : public QstFieldMinigame, public QstMG_antennaStateliteListener
{
public:
    struct TIndikator
    {
        SMGImg* picture = nullptr;
        float level = 0.0f;
    };

    QstMG_antenna(QstScene* scene, PsdItemSet* pictureSet, const std::wstring& messageKey);
    ~QstMG_antenna() override;

    bool Parce(const QstXmlElement& element, SLoadLayers& layers) override;
    void Draw(render::Graphics* graphics) override;
    void Update(float dt) override;
    bool MouseDown(int x, int y, int button, int clickCount) override;

    void OnStateliteTurning(QstMG_antennaStatelite* station) override;
    void UpdateSignal() override;
    float GetBeamLength(QstMG_antennaStatelite* station) override;

    static constexpr int kSatelliteCount = 14;
    static constexpr float kEighth = 0.7853982f;
    static constexpr float kReach = 20.0f;
    static constexpr float kCatch = 5.0f;
    static constexpr float kTurnSpeed = 2.0f;
    static constexpr float kWaveStep = 30.0f;

    std::vector<std::unique_ptr<QstMG_antennaStatelite>> m_stations;
    SMGImg* m_obstacles = nullptr;
    bool m_isFirstFrame = true;
    std::vector<TIndikator> m_indicators;

private:
    void PassSignal();
};

} // namespace Sexy
