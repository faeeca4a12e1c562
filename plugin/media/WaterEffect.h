#pragma once
// The water ripple over the background of some scenes: a mask file marks the
// water pixels of the front layer, each with an opacity, and a sprite just
// above that layer shows copies of nearby background pixels displaced along
// one direction by a travelling sine wave. A quarter of the water pixels is
// recomputed every frame, in a rotating pattern.

#include "engine/CKTypes.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class CKDataArray;
class CKSprite;

struct WaterMaskRun {
    int x = 0;
    int value = 0; // stored with the run, not used by the effect
    std::vector<std::uint8_t> opacities;
};

struct WaterMaskRow {
    int y = 0;
    std::vector<WaterMaskRun> runs;
};

// The mask file ("MSK " and 32-bit little-endian counts and positions, one
// opacity byte per pixel). False, with the reason, on a wrong header or a file
// whose counts do not fit in its bytes; rows stays empty then.
enum class WaterMaskStatus { Ok, WrongHeader, Corrupt };
WaterMaskStatus ParseWaterMask(std::span<const std::uint8_t> bytes, std::vector<WaterMaskRow> &rows);

class WaterEffect {
public:
    void Init(int scene, int state, CKSprite *source);
    // scrollX: the pan camera's horizontal scroll in whole pixels.
    void Process(int scrollX);
    void Clear();

    bool IsEnabled() const { return m_Enabled; }
    CKSprite *GetSprite() const;
    int GetX() const { return m_X; }
    int GetY() const { return m_Y; }
    const std::vector<WaterMaskRow> &GetRows() const { return m_Rows; }
    int GetDirection1() const { return m_Direction1; }
    int GetMaxAmplitude1() const { return m_MaxAmplitude1; }
    int GetOndulation() const { return m_Ondulation; }
    int GetAttenuation() const { return m_Attenuation; }
    const float *GetSineX() const { return m_SineX; }
    const float *GetSineY() const { return m_SineY; }

    // The wave time (ms) and the frame counter (0..3) run across scenes; tests
    // set them to pin a step.
    static int GetWaveTime();
    static int GetFrameCounter();
    static void SetWaveClock(int time, int frame);

private:
    bool FindSettings();
    bool ReadMask(const std::string &path);
    void BuildSineTables();
    bool GetMaskBounds(float &minX, float &minY, float &maxX, float &maxY) const;
    void DestroySprite();

    CK_ID m_Sprite = 0;
    int m_X = 0;
    int m_Y = 0;
    std::vector<WaterMaskRow> m_Rows;
    int m_Scene = 0;
    int m_SceneState = 0;
    int m_SourceWidth = 0;
    int m_SurfaceCount = 0;
    float m_SineX[32] = {};
    float m_SineY[32] = {};
    int m_Direction1 = 73;
    int m_MaxAmplitude1 = 2;
    int m_Direction2 = 78;
    int m_MaxAmplitude2 = 2;
    int m_Ondulation = 5;
    int m_Attenuation = 128;
    bool m_Enabled = false;
};

extern WaterEffect g_WaterEffect;
