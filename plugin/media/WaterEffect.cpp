/*
 * Turns a run-length mask of water pixels into a sprite that is partly redrawn at each step. Init
 * has to come first: it reads the settings and the mask, takes the mask's bounding box, fills the
 * sine tables, creates the sprite and sets m_Enabled as its last act. Process does nothing without
 * that flag; otherwise it copies displaced pixels of the front pan layer into the sprite's video
 * surfaces and moves the wave clock on. The clock lives in file-level variables, so a new Init
 * carries on from the current phase.
 */
#include "plugin/media/WaterEffect.h"

#include "engine/CK2dEntity.h"
#include "engine/CKAttributeManager.h"
#include "engine/CKContext.h"
#include "engine/CKDataArray.h"
#include "engine/CKLevel.h"
#include "engine/CKParameter.h"
#include "engine/CKTimeManager.h"
#include "os/Files.h"
#include "os/Paths.h"
#include "plugin/core/Globals.h"
#include "plugin/media/MultiPanEffectManager.h"
#include "plugin/media/PanManager.h"
#include "plugin/tables/ByteReader.h"
#include "shared/DebugLog.h"
#include "shared/GameOptions.h"
#include "shared/Screen.h"

#include <cmath>
#include <cstdio>
#include <cstring>

WaterEffect g_WaterEffect;

namespace {

constexpr std::uint32_t kMaskMagic = 0x204B534D; // "MSK "
// Masks cover a background picture; a position further out than any picture
// is a corrupt file, and keeps the pixel arithmetic far from overflow.
constexpr int kMaxMaskCoordinate = 1 << 20;
// No background has more water than this; a larger file is refused unread.
constexpr std::size_t kMaxMaskFileBytes = 64u << 20;

// The ripple's clock: wave time in ms (never reset) and the frame of the
// four-frame pattern.
int g_WaveTime = 0;
// Process takes the row parity from the low bit and the column parity from the next one, so the
// value has to stay within 0..3.
int g_WaveFrame = 0;

bool InRange(int value) {
    return value >= -kMaxMaskCoordinate && value <= kMaxMaskCoordinate;
}

} // namespace

// Parses into a local vector and moves it into rows at the very end, so a failure halfway through
// cannot leave a partial mask. The order read is magic, four skipped bytes and row count; per row
// y and run count; per run x, value, pixel count and the opacity bytes. Bytes after the last row
// are ignored.
WaterMaskStatus ParseWaterMask(std::span<const std::uint8_t> bytes, std::vector<WaterMaskRow> &rows) {
    rows.clear();
    CByteReader reader(bytes);
    std::uint32_t magic = 0;
    // A file too short to hold the magic also ends here and counts as a wrong header, not as a
    // corrupt one.
    if (!reader.ReadUInt32(magic) || magic != kMaskMagic)
        return WaterMaskStatus::WrongHeader;
    // The limit divides the bytes left instead of multiplying the count, so it cannot overflow:
    // with 20 bytes left, 20 / 8 allows at most two rows.
    std::int32_t rowCount = 0;
    // Each row takes at least 8 bytes and each run 12: a count that cannot fit
    // in what remains is a corrupt file, never an allocation.
    if (!reader.Skip(4) || !reader.ReadInt32(rowCount) || rowCount < 0 ||
        static_cast<std::size_t>(rowCount) > reader.Remaining() / 8)
        return WaterMaskStatus::Corrupt;
    std::vector<WaterMaskRow> read;
    read.reserve(static_cast<std::size_t>(rowCount));
    for (std::int32_t r = 0; r < rowCount; ++r) {
        WaterMaskRow row;
        std::int32_t runCount = 0;
        // The tests run left to right, so Remaining() is taken after both numbers of the row have
        // been read and covers just the bytes its runs can use.
        if (!reader.ReadInt32(row.y) || !reader.ReadInt32(runCount) || !InRange(row.y) || runCount < 0 ||
            static_cast<std::size_t>(runCount) > reader.Remaining() / 12)
            return WaterMaskStatus::Corrupt;
        row.runs.reserve(static_cast<std::size_t>(runCount));
        for (std::int32_t n = 0; n < runCount; ++n) {
            WaterMaskRun run;
            std::int32_t count = 0;
            if (!reader.ReadInt32(run.x) || !reader.ReadInt32(run.value) || !reader.ReadInt32(count) ||
                !InRange(run.x) || count < 0 || static_cast<std::size_t>(count) > reader.Remaining() ||
                count > kMaxMaskCoordinate)
                return WaterMaskStatus::Corrupt;
            // Taken before the Skip below, while Position() still points at the first opacity
            // byte. The test above has shown that count bytes remain, so the copy stays inside the
            // buffer.
            const std::uint8_t *first = bytes.data() + reader.Position();
            run.opacities.assign(first, first + count);
            reader.Skip(static_cast<std::size_t>(count));
            row.runs.push_back(std::move(run));
        }
        read.push_back(std::move(row));
    }
    rows = std::move(read);
    return WaterMaskStatus::Ok;
}

int WaterEffect::GetWaveTime() {
    return g_WaveTime;
}
int WaterEffect::GetFrameCounter() {
    return g_WaveFrame;
}
void WaterEffect::SetWaveClock(int time, int frame) {
    g_WaveTime = time;
    // The mask wraps negative values too: -1 & 3 is 3, where -1 % 4 would give -1 and a starting
    // row of 2 in Process.
    g_WaveFrame = frame & 3;
}

// The sprite is held as an engine id and looked up at each call, so no pointer is kept that could
// outlive the object. Callers have to expect null.
CKSprite *WaterEffect::GetSprite() const {
    return g_NemoContext && m_Sprite ? CKCast<CKSprite>(g_NemoContext->GetObject(m_Sprite), CKCID_SPRITE)
                                     : nullptr;
}

// Can be called with no sprite present: the id and the surface count are zeroed either way.
void WaterEffect::DestroySprite() {
    if (CKSprite *sprite = GetSprite())
        g_NemoContext->DestroyObject(sprite);
    m_Sprite = 0;
    m_SurfaceCount = 0;
}

// Overwrites the six settings from the first row that matches both scene and state; later
// duplicates are not reached. When the array does not exist it is created with its eight columns
// and no rows, and false is returned, which leaves the caller's defaults in force.
bool WaterEffect::FindSettings() {
    if (!g_NemoContext)
        return false;
    auto *array = CKCast<CKDataArray>(
        g_NemoContext->GetObjectByNameAndClass("WaterEffectArray", CKCID_DATAARRAY), CKCID_DATAARRAY);
    if (!array) {
        array = CKCast<CKDataArray>(g_NemoContext->CreateObject(CKCID_DATAARRAY, "WaterEffectArray"),
                                    CKCID_DATAARRAY);
        if (!array)
            return false;
        for (const char *column : {"Scene Number", "SceneState", "MaxAmplitude1", "Direction1",
                                   "MaxAmplitude2", "Direction2", "Ondulation", "Attenuation"})
            array->InsertColumn(-1, CKARRAYTYPE_INT, column);
        array->SetKeyColumn(0);
        if (CKLevel *level = g_NemoContext->GetCurrentLevel())
            level->AddObject(array);
        return false;
    }
    for (int row = 0; row < array->GetRowCount(); ++row) {
        int scene = 0, state = 0;
        if (!array->GetElementValue(row, 0, &scene) || !array->GetElementValue(row, 1, &state) ||
            scene != m_Scene || state != m_SceneState)
            continue;
        // Read by column position, so this order has to follow the column list above: i = 0 reads
        // column 2, MaxAmplitude1, and i = 5 reads column 7, Attenuation.
        int *settings[] = {&m_MaxAmplitude1, &m_Direction1, &m_MaxAmplitude2,
                           &m_Direction2,    &m_Ondulation, &m_Attenuation};
        for (int i = 0; i < 6; ++i)
            array->GetElementValue(row, i + 2, settings[i]);
        return true;
    }
    return false;
}

bool WaterEffect::ReadMask(const std::string &path) {
    // Asking for one byte more than the limit tells a file of exactly 64 MB, which is accepted,
    // from a longer one, without loading the rest.
    const auto bytes = os::ReadFileHead(os::ResolvePath(path), kMaxMaskFileBytes + 1);
    if (!bytes)
        return false;
    if (bytes->size() > kMaxMaskFileBytes) {
        Assert("WaterEffect::ReadMask: MSK File too large: %s", path.c_str());
        return false;
    }
    // On both failures the parser has already left m_Rows empty; what differs is the message.
    switch (ParseWaterMask(*bytes, m_Rows)) {
    case WaterMaskStatus::Ok:
        return true;
    case WaterMaskStatus::WrongHeader:
        Assert("Wrong header for the MSK File");
        return false;
    case WaterMaskStatus::Corrupt:
        Assert("WaterEffect::ReadMask: Corrupted MSK File: %s", path.c_str());
        return false;
    }
    return false;
}

// Fills one full sine turn in 32 steps, scaled to half the amplitude and split into x and y parts
// along Direction1. It has to run again whenever MaxAmplitude1 or Direction1 changes, which is why
// Init calls it after FindSettings. With the defaults 2 and 73 degrees, entry 8 (the crest) holds
// about 0.29 and 0.96.
void WaterEffect::BuildSineTables() {
    const float cosine = std::cos(static_cast<float>(m_Direction1) * 0.017453292f);
    const float sine = std::sin(static_cast<float>(m_Direction1) * 0.017453292f);
    for (int i = 0; i < 32; ++i) {
        const float s = std::sin(static_cast<float>(i) * 0.19634955f);
        m_SineX[i] = s * static_cast<float>(m_MaxAmplitude1) * 0.5f * cosine;
        m_SineY[i] = s * static_cast<float>(m_MaxAmplitude1) * 0.5f * sine;
    }
}

// The box starts inverted, with the screen size as minimum and 0 as maximum, so a mask without
// rows ends with a negative width and gives false. A run at x 100 with 20 opacities raises maxX to
// 120, one past its last pixel.
bool WaterEffect::GetMaskBounds(float &minX, float &minY, float &maxX, float &maxY) const {
    minX = static_cast<float>(kScreenWidth);
    minY = static_cast<float>(kScreenHeight);
    maxX = 0.0f;
    maxY = 0.0f;
    for (const WaterMaskRow &row : m_Rows) {
        minY = std::fmin(minY, static_cast<float>(row.y));
        maxY = std::fmax(maxY, static_cast<float>(row.y));
        for (const WaterMaskRun &run : row.runs) {
            minX = std::fmin(minX, static_cast<float>(run.x));
            maxX = std::fmax(maxX, static_cast<float>(run.x + static_cast<int>(run.opacities.size())));
        }
    }
    // A mask without rows or runs has no area to ripple.
    return static_cast<int>(maxX - minX) > 0 && static_cast<int>(maxY - minY) > 0;
}

// Each early return leaves m_Enabled false, so Process stays idle. The defaults are assigned first
// because FindSettings replaces them only when it finds a row for this scene and state.
void WaterEffect::Init(int scene, int state, CKSprite *source) {
    m_Scene = scene;
    m_SceneState = state;
    m_MaxAmplitude1 = 2;
    m_Direction1 = 73;
    m_MaxAmplitude2 = 2;
    m_Direction2 = 78;
    m_Ondulation = 5;
    m_Attenuation = 128;
    // The previous scene's water goes first, also when this scene has none:
    // otherwise it would stay on screen, frozen.
    DestroySprite();
    m_Rows.clear();
    m_Enabled = false;

    if (g_GameOptions.GetDetailLevel() == 0)
        return;
    // Comes before the source test because the call also creates the settings array when it is
    // missing, even if this scene ends up without water.
    const bool found = FindSettings();
    if (!source) {
        Assert("WaterEffect : Source sprite was NULL");
        return;
    }

    char path[64];
    // The scene is padded to five digits and the state is not: scene 1234 in state 1 reads
    // wa01234-1.msk.
    std::snprintf(path, sizeof(path), "data\\WaterMask\\wa%.5d-%d.msk", scene, state);
    if (!ReadMask(path)) {
        m_Rows.clear();
        return;
    }
    // A mask without a settings row is reported but still shown, driven by the defaults set above.
    if (!found)
        Assert("WaterEffect::Init: Error: Scene %i state %i has a water .MSK but is not in WaterEffectArray!",
               scene, state);

    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    if (!GetMaskBounds(minX, minY, maxX, maxY)) {
        m_Rows.clear();
        return;
    }
    BuildSineTables();
    m_X = static_cast<int>(minX);
    m_Y = static_cast<int>(minY);

    if (!g_NemoContext)
        return;
    auto *sprite = CKCast<CKSprite>(
        g_NemoContext->CreateObject(CKCID_SPRITE, "WaterSprite", CK_OBJECTCREATION_DYNAMIC), CKCID_SPRITE);
    if (!sprite)
        return;
    // Stored at once, because DestroySprite works from this id and has to find the sprite if
    // Create fails below.
    m_Sprite = sprite->GetID();
    CKSprite *front = g_MultiPanEffectManager.GetSprite(0);
    sprite->SetBackground(true);
    // One step above the front pan layer, so the water covers it; without a front layer the order
    // is 1.
    sprite->SetZOrder((front ? front->GetZOrder() : 0) + 1);
    if (!sprite->Create(static_cast<int>(maxX - minX), static_cast<int>(maxY - minY), 32, 0)) {
        DestroySprite();
        m_Rows.clear();
        return;
    }
    sprite->SetRect(VxRect(minX, minY, maxX, maxY));
    sprite->SystemToVideoMemory(g_NemoContext->GetPlayerRenderContext(), false);
    sprite->SetSystemCaching(2);
    if (CKAttributeManager *attributes = g_NemoContext->GetAttributeManager()) {
        // The attribute type is looked up by name first and registered only when the lookup gives
        // a negative number, so later scenes reuse the same type.
        CKAttributeType fog = attributes->GetAttributeTypeByName("ExcludeFromFog2");
        if (fog < 0)
            fog = attributes->RegisterNewAttributeType("ExcludeFromFog2", CKPGUID_NONE, CKCID_RENDEROBJECT,
                                                       0x20);
        if (fog >= 0)
            sprite->SetAttribute(fog);
    }
    if (CKLevel *level = g_NemoContext->GetCurrentLevel())
        level->AddObject(sprite);
    char sceneName[32];
    std::snprintf(sceneName, sizeof(sceneName), "Scene%d", scene);
    if (auto *sceneObject =
            CKCast<CKScene>(g_NemoContext->GetObjectByNameAndClass(sceneName, CKCID_SCENE), CKCID_SCENE))
        sceneObject->AddObjectToScene(sprite, true);
    sprite->Show();

    // Format 1 is 8-8-8-8 with alpha. Process writes four bytes per pixel and puts the mask's
    // opacity in the alpha byte, so it depends on this layout.
    sprite->SetDesiredVideoFormat(1);
    if (std::uint8_t *pixels = sprite->LockSurfacePtr()) {
        // Zero alpha makes the whole sprite transparent. Pixels outside the mask stay that way,
        // and water pixels appear as the four-step pattern reaches them.
        std::memset(pixels, 0, static_cast<std::size_t>(sprite->GetWidth()) * sprite->GetHeight() * 4);
        sprite->SetBlending(true, kBlendSrcAlpha, kBlendInvSrcAlpha);
        sprite->ReleaseSurfacePtr();
    } else {
        sprite->SetBlending(true, kBlendSrcAlpha, kBlendInvSrcAlpha);
    }
    // Remembered so that Process can compare it with the front layer's width before it reads
    // pixels with this row length.
    m_SourceWidth = source->GetWidth();
    m_SurfaceCount = sprite->GetVideoSurfaceCount();
    m_Enabled = true;
}

// One call is one step of the animation. The clock moves at the very end, so each early return
// also leaves the wave where it was.
void WaterEffect::Process(int scrollX) {
    if (!m_Enabled)
        return;
    CKSprite *sprite = GetSprite();
    if (!sprite)
        return;
    // The mask's position is in picture coordinates; taking the scroll away keeps the sprite fixed
    // to the background while the view pans.
    sprite->SetPosition(static_cast<float>(m_X) - g_PanManager.GetScrollX(),
                        static_cast<float>(m_Y) - g_PanManager.GetScrollY());

    // The sum is cut to 0..31 to be a valid shift. The defaults 5 + 128 = 133 give a shift of 5,
    // so the wave moves one table entry every 32 ms and a full turn takes 1024 ms.
    const int p = g_WaveTime >> ((m_Ondulation + m_Attenuation) & 31);
    // Frames 0 to 3 start at (row, column) (1,1), (0,1), (1,0) and (0,0). With the steps of two
    // below, four calls cover each mask pixel once. The parity counts positions in the row list
    // and within a run, not screen coordinates.
    const int r0 = 1 - (g_WaveFrame % 2);
    const int c0 = 1 - ((g_WaveFrame / 2) % 2);

    // The front layer's picture in system memory, as the mask was drawn on it.
    CKSprite *front = g_MultiPanEffectManager.GetSprite(0);
    const std::uint8_t *sourceBytes = front ? front->LockSurfacePtr() : nullptr;
    const int sourceWidth = m_SourceWidth;
    const int sourceHeight = front ? front->GetHeight() : 0;
    // The pixel index below multiplies by m_SourceWidth, so a front layer of another width would
    // be read askew. Nothing is drawn then, though the clock still runs.
    const bool sourceFits = sourceBytes && front->GetWidth() == sourceWidth;

    m_SurfaceCount = sprite->GetVideoSurfaceCount();
    for (int i = 0; i < m_SurfaceCount; ++i) {
        VxImageDescEx desc;
        VxRect rect;
        if (!sprite->GetVideoSurfaceRect(i, rect) || !sprite->LockVideoSurface(i, desc) ||
            desc.bitsPerPixel != 32) {
            DebugLog("Water Effect : Failed to lock surface %d\n", i);
            return;
        }
        // The rectangle is the part of the sprite this video surface covers, in sprite
        // coordinates: ry compares with it directly, while x needs m_X added to the edges.
        const int left = static_cast<int>(rect.left);
        const int top = static_cast<int>(rect.top);
        const int right = static_cast<int>(rect.right);
        const int bottom = static_cast<int>(rect.bottom);
        const int w = desc.width;
        if (sourceFits) {
            const auto *source = reinterpret_cast<const std::uint32_t *>(sourceBytes);
            for (std::size_t r = static_cast<std::size_t>(r0); r < m_Rows.size(); r += 2) {
                const WaterMaskRow &row = m_Rows[r];
                const int ry = row.y - m_Y;
                // Leaving the loop here relies on the mask listing its rows by rising y; a lower
                // row placed later would be missed.
                if (ry >= bottom)
                    break;
                if (ry < top)
                    continue;
                // Steps by the surface's own line length in bytes, which may be larger than its
                // width times four.
                auto *line = reinterpret_cast<std::uint32_t *>(
                    desc.image +
                    static_cast<std::size_t>(ry - top) * static_cast<std::size_t>(desc.bytesPerLine));
                for (const WaterMaskRun &run : row.runs) {
                    const int count = static_cast<int>(run.opacities.size());
                    for (int k = c0; k < count; k += 2) {
                        const int x = run.x + k;
                        if (x >= m_X + right)
                            break;
                        if (x < m_X + left)
                            continue;
                        // The phase follows the picture's x, so neighbouring runs and surfaces
                        // join without a seam. x = 100 with p = 3 gives 103 & 31 = 7.
                        const int idx = (x + p) & 31;
                        const int sx = static_cast<int>(m_SineX[idx]) + x;
                        // The cast drops the fraction: with the default settings entry 24 holds
                        // about -0.96 and turns row 10 into 9, while +0.96 at entry 8 leaves it at
                        // 10.
                        const int sy = static_cast<int>(static_cast<float>(ry) + m_SineY[idx]);
                        // A pixel skipped here or by the next test keeps the colour an earlier
                        // step gave it.
                        if (sy < 0 || sy >= kScreenHeight || sx < scrollX || sx - m_X - left >= w + scrollX)
                            continue;
                        // The displaced pixel must lie on the picture itself.
                        const int sourceRow = sy + m_Y;
                        if (sourceRow < 0 || sourceRow >= sourceHeight || sx < 0 || sx >= sourceWidth)
                            continue;
                        const std::uint32_t colour = source[static_cast<std::size_t>(sourceRow) *
                                                                static_cast<std::size_t>(sourceWidth) +
                                                            static_cast<std::size_t>(sx)];
                        // The source's top byte is masked off first, or it would add into the
                        // opacity: opacity 0x80 with colour 0xFF336699 gives 0x80336699.
                        line[x - m_X - left] =
                            (static_cast<std::uint32_t>(run.opacities[static_cast<std::size_t>(k)]) << 24) +
                            (colour & 0xFFFFFFu);
                    }
                }
            }
        }
        sprite->UnlockVideoSurface(i);
    }

    // Without a time manager the wave stands still, but the four-step pattern below still
    // advances.
    float dt = 0.0f;
    if (g_NemoContext && g_NemoContext->GetTimeManager())
        dt = g_NemoContext->GetTimeManager()->GetLastDeltaTime();
    g_WaveTime = static_cast<int>(static_cast<float>(g_WaveTime) + dt);
    g_WaveFrame = (g_WaveFrame + 1) % 4;
}

// Forgets the mask and the sprite but keeps the settings and the wave clock; Init has to run again
// before Process draws.
void WaterEffect::Clear() {
    m_Rows.clear();
    // The engine's reset destroys the sprite itself.
    m_Sprite = 0;
    m_SurfaceCount = 0;
    m_Enabled = false;
}
