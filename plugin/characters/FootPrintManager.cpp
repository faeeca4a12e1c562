/*
 * Keeps three pools of floor marks and draws each pool as one batch of quads. Adding a print takes
 * a slot from the free list, links it at the tail of the active list and lays its four corners on
 * the floor. The render callbacks then age the active prints, return expired ones to the free list
 * and copy the rest into the draw buffers. Systems start with empty pools, so CreateSystems and
 * then UpdateNumberOfFootPrint must run before a print can be added. Most settings are copied into
 * a print when it is added, so later changes leave living prints alone.
 */
#include "plugin/characters/FootPrintManager.h"

#include "plugin/characters/FloorManager.h"
#include "plugin/characters/Perso.h"
#include "plugin/core/Globals.h"
#include "plugin/core/SceneLink.h"
#include "plugin/media/MirrorManager.h"
#include "shared/DebugLog.h"
#include "shared/GameOptions.h"

#include "engine/CK3dEntity.h"
#include "engine/CKBehavior.h"
#include "engine/CKContext.h"
#include "engine/CKTimeManager.h"
#include "engine/VxColor.h"

#include <algorithm>
#include <cmath>

CFootPrintManager g_FootPrintManager;

namespace {

// Lives closer to zero than this count as zero, which Age treats as a print that does not run
// down.
constexpr float kEpsilon = 1.1920929e-7f;
constexpr float kHalfExtentScale = 0.035f;
constexpr float kDepthNudge = 1.001f;
constexpr CKDWORD kFrameEntityFlag = 2;
constexpr CKDWORD kFrameObjectFlag = 0x20;
constexpr float kSnowValue = 150.0f;

// Without a context or time manager no time passes, so prints are drawn but do not age.
float LastFrameMs() {
    const CKTimeManager *time = g_NemoContext ? g_NemoContext->GetTimeManager() : nullptr;
    return time ? time->GetLastDeltaTime() : 0.0f;
}

CKDWORD Pack(const std::array<float, 4> &color) {
    return VxColor(color[0], color[1], color[2], color[3]).GetRGBA();
}

// A zero vector has no direction to normalize and is handed back as it is. A foot bone pointing
// straight up or down ends up here once its height part is removed.
VxVector Unit(const VxVector &v) {
    return v == VxVector() ? v : Normalize(v);
}

// The foot prints' two texture slots, corners 0 to 3.
constexpr float kSlotUVs[2][8] = {
    {0.0f, 0.5f, 0.25f, 0.5f, 0.0f, 1.0f, 0.25f, 1.0f},
    {0.25f, 0.0f, 0.75f, 0.0f, 0.25f, 0.5f, 0.75f, 0.5f},
};

} // namespace

// ---- CFootPrintSystem: the pool ---------------------------------------------------------------

CFootPrintSystem::CFootPrintSystem(FootPrintKind kind) : m_Kind(kind) {
    // Kept for the snow system's look; nothing reads it.
    (void)kSnowValue;
}

// Replaces the pool, so living prints are lost; a negative count gives an empty pool. Each print
// needs 4 corners of 3 floats, 4 colours, 4 UV pairs and 6 indices: 200 prints take 2400 position
// floats, 800 colours, 1600 UV floats and 1200 indices.
void CFootPrintSystem::Resize(int count) {
    const std::size_t size = static_cast<std::size_t>(std::max(count, 0));
    m_Pool.assign(size, CFootPrint{});
    m_Positions.assign(size * 4 * 3, 0.0f);
    m_Colors.assign(size * 4, 0);
    m_TexCoords.assign(size * 4 * 2, 0.0f);
    m_Indices.assign(size * 6, 0);
    Clear();
}

// Threads every slot onto the free list in index order, so three slots link 0, 1, 2, -1 and slot 0
// is handed out first. The pool keeps its size.
void CFootPrintSystem::Clear() {
    const int size = static_cast<int>(m_Pool.size());
    for (int i = 0; i < size; ++i) {
        CFootPrint &print = m_Pool[static_cast<std::size_t>(i)];
        print.life = -1.0f;
        print.previous = -1;
        print.next = i + 1 < size ? i + 1 : -1;
    }
    m_Free = size > 0 ? 0 : -1;
    m_Head = m_Tail = -1;
    m_Count = 0;
}

// The index must be on the active list, because the count drops unconditionally. A missing
// neighbour means the slot was at that end, so the head or tail moves instead. The slot itself
// belongs to no list until ReleaseToFree takes it.
void CFootPrintSystem::Unlink(int index) {
    CFootPrint &print = m_Pool[static_cast<std::size_t>(index)];
    if (print.previous >= 0)
        m_Pool[static_cast<std::size_t>(print.previous)].next = print.next;
    else
        m_Head = print.next;
    if (print.next >= 0)
        m_Pool[static_cast<std::size_t>(print.next)].previous = print.previous;
    else
        m_Tail = print.previous;
    --m_Count;
}

// Pushes the slot on the front of the free list, so the last one freed is the next one used. It
// overwrites both links, so Unlink has to come first.
void CFootPrintSystem::ReleaseToFree(int index) {
    CFootPrint &print = m_Pool[static_cast<std::size_t>(index)];
    print.life = -1.0f;
    print.previous = -1;
    print.next = m_Free;
    m_Free = index;
}

// The slot comes back already linked as the newest print and counted, but its life is still
// negative. The caller must set a life or give the slot back, otherwise the next Update frees it.
// Returns -1 only when the pool has no slots.
int CFootPrintSystem::TakeFreeElement() {
    if (m_Free < 0 && m_Head >= 0) {
        // Full: the oldest print (always the head of the active list) dies.
        m_Pool[static_cast<std::size_t>(m_Head)].life = -1.0f;
        // A step of zero frees the print just marked, and others already expired, without taking
        // any life from the rest.
        Update(0.0f);
    }
    if (m_Free < 0)
        return -1;
    const int index = m_Free;
    m_Free = m_Pool[static_cast<std::size_t>(index)].next;
    CFootPrint &print = m_Pool[static_cast<std::size_t>(index)];
    print.previous = m_Tail;
    print.next = -1;
    if (m_Tail >= 0)
        m_Pool[static_cast<std::size_t>(m_Tail)].next = index;
    else
        m_Head = index;
    m_Tail = index;
    ++m_Count;
    return index;
}

// The pointers lead into the pool itself: Resize invalidates them, and a slot may be reused for
// another print after Update or AddPrint.
std::vector<const CFootPrint *> CFootPrintSystem::GetActivePrints() const {
    std::vector<const CFootPrint *> prints;
    for (int i = m_Head; i >= 0; i = m_Pool[static_cast<std::size_t>(i)].next)
        prints.push_back(&m_Pool[static_cast<std::size_t>(i)]);
    return prints;
}

// ---- CFootPrintSystem: adding -----------------------------------------------------------------

bool CFootPrintSystem::AddPrint(CPerso &perso, CK3dEntity *footTag, int slot) {
    // Tested before a slot is taken, so a refused call never costs the oldest print its place.
    if (!g_FootPrintManager.IsEnabled() || !footTag)
        return false;
    const int index = TakeFreeElement();
    if (index < 0)
        return false;
    CFootPrint &print = m_Pool[static_cast<std::size_t>(index)];
    print.slot = static_cast<std::uint8_t>(slot);
    // The settings also carry the working values of this print: position, direction and up are
    // written here and read back by PlaceCorners, so they must be set before it runs.
    footTag->GetPosition(&settings.position);
    const CK3dEntity *parent = footTag->GetParent();
    if (!parent) {
        // Without the foot's bone the print has no direction: it is dropped.
        Assert("CFootPrintSystem::AddFootPrint : No Parent (Need it ) ..!");
        // The slot is already on the active list. Unlink needs its links, which ReleaseToFree
        // overwrites, so the order matters.
        Unlink(index);
        ReleaseToFree(index);
        return false;
    }
    VxVector forward;
    parent->GetOrientation(&forward, nullptr);
    // Only the heading counts; the pitch of the foot during a step must not shorten or tilt the
    // print.
    forward.y = 0.0f;
    settings.direction = Unit(forward);
    // Splash rings lie level whatever the slope, while the other prints follow the floor under the
    // character.
    settings.up = m_Kind == FootPrintKind::Splash ? VxVector(0.0f, 1.0f, 0.0f)
                                                  : Unit(g_FloorManager.GetFloorNormal(perso));
    PlaceCorners(print, perso);

    const float alpha = settings.color[3];
    print.life = settings.lifeSpan;
    print.fadingTime = settings.fadingTime;
    print.color = settings.color;
    // The unfaded colour is kept apart because Age multiplies it by the current alpha each time;
    // multiplying the faded colour again would darken it too fast.
    print.baseColor = {settings.color[0], settings.color[1], settings.color[2]};
    print.packedColor = Pack(print.color);
    // A life or fading time of 0 or less never fades nor grows.
    const bool fades = settings.lifeSpan > 0.0f && settings.fadingTime > 0.0f;
    if (m_Kind == FootPrintKind::Splash) {
        // A splash fades over its whole life: alpha 1 and a life of 5000 ms give -0.0002 per ms,
        // which reaches zero as the life ends.
        print.fadeRate = settings.lifeSpan > 0.0f ? -alpha / settings.lifeSpan : 0.0f;
        // The rate belongs to the system, not the print, so the newest splash sets the growth of
        // all living ones. Sizes 0.25 to 1 over 1000 ms give 0.00075 per ms.
        m_GrowthRate = fades ? (endSize - startSize) / settings.fadingTime : 0.0f;
    } else {
        // Here the fade covers only the last part of the life: alpha 1 over a fading time of 1000
        // ms gives -0.001 per ms.
        print.fadeRate = fades ? -alpha / settings.fadingTime : 0.0f;
    }
    // The whole pool is drawn in one call with one material, so the last print added decides it
    // for the older ones too.
    m_DrawMaterial = static_cast<CKMaterial *>(settings.material);
    return true;
}

void CFootPrintSystem::PlaceCorners(CFootPrint &print, CPerso &perso) {
    const VxVector up = settings.up;
    VxVector centre = settings.position;
    // Only the height is replaced: the foot tag may be in the air in mid-step, but the mark
    // belongs at the level of the character's floor reference.
    centre.y = g_FloorManager.GetFloorReferencePosition(perso).y;
    centre += up * settings.offset;
    // The double cross product drops the part of the world Z axis that points along up, leaving an
    // axis in the floor plane. On a level floor the two axes come out as (0, 0, 1) and (1, 0, 0).
    const VxVector forwardAxis = CrossProduct(CrossProduct(up, VxVector(0.0f, 0.0f, 1.0f)), up);
    const VxVector rightAxis = Unit(CrossProduct(up, forwardAxis));
    const bool splash = m_Kind == FootPrintKind::Splash;
    // These are half extents: a size of 1 becomes 0.035 each way, so the quad is 0.07 long. A
    // splash starts as a square from startSize and ignores the size setting.
    const float h1 = splash ? startSize : settings.size[0] * kHalfExtentScale;
    const float h2 = splash ? startSize : settings.size[1] * kHalfExtentScale;
    // CornerUVs and the index order in Render rely on this corner order: front right, back right,
    // front left, back left, before the turn.
    print.corners = {centre + forwardAxis * h1 + rightAxis * h2, centre - forwardAxis * h1 + rightAxis * h2,
                     centre + forwardAxis * h1 - rightAxis * h2, centre - forwardAxis * h1 - rightAxis * h2};

    // Turn the quad about its centre so that its length follows the foot.
    CK3dEntity *frame = g_FootPrintManager.GetFootStepFrame();
    // Without the frame the quad stays aligned to the world axes but is still a usable print.
    if (!frame)
        return;
    const VxVector centroid =
        (print.corners[0] + print.corners[1] + print.corners[2] + print.corners[3]) * 0.25f;
    // The foot's direction with its part along up removed, so that the frame's forward and up axes
    // are at right angles.
    const VxVector frameForward = CrossProduct(up, CrossProduct(settings.direction, up));
    frame->SetPosition(&centroid);
    frame->SetOrientation(&frameForward, &up);
    // Each offset from the centre is read as a position local to the frame and turned back into
    // world space. On a level floor an offset of 0.035 along Z becomes 0.035 along the foot.
    for (VxVector &corner : print.corners) {
        const VxVector local = corner - centroid;
        frame->Transform(&corner, &local);
    }
}

// ---- CFootPrintSystem: ageing and drawing -----------------------------------------------------

void CFootPrintSystem::Age(CFootPrint &print, float ms) const {
    // A life of zero means the print does not expire by itself. A countdown that lands on zero
    // must not be taken for that, so it is pushed below: 16 ms left minus a 16 ms frame gives 0,
    // then -1, and the next Update frees the print.
    if (std::fabs(print.life) > kEpsilon) {
        print.life -= ms;
        if (std::fabs(print.life) < kEpsilon)
            print.life -= 1.0f;
    }
    const bool splash = m_Kind == FootPrintKind::Splash;
    // Splashes fade from their first frame. The others wait until their life is below the fading
    // time: with 5000 and 1000 ms, the colour starts to change after 4000 ms.
    if (splash || print.life < print.fadingTime) {
        // Alpha stops at zero, and the colour is scaled by it: at -0.001 per ms, 250 ms take alpha
        // from 1 to 0.75, and a base red of 0.8 becomes 0.6.
        print.color[3] = std::max(print.color[3] + ms * print.fadeRate, 0.0f);
        for (int c = 0; c < 3; ++c)
            print.color[static_cast<std::size_t>(c)] =
                print.baseColor[static_cast<std::size_t>(c)] * print.color[3];
        print.packedColor = Pack(print.color);
    }
    if (splash) {
        const VxVector centroid =
            (print.corners[0] + print.corners[1] + print.corners[2] + print.corners[3]) * 0.25f;
        // Each corner moves out by a share of its current distance, so growth compounds over the
        // frames. A 16 ms frame at 0.00075 per ms moves the corners 1.2 percent further out.
        for (VxVector &corner : print.corners)
            corner += (corner - centroid) * (ms * m_GrowthRate);
    }
}

void CFootPrintSystem::Update(float ms) {
    for (int i = m_Head; i >= 0;) {
        CFootPrint &print = m_Pool[static_cast<std::size_t>(i)];
        // Read before the print is handled, because ReleaseToFree points next into the free list
        // and the walk would leave the active one.
        const int next = print.next;
        // Tested before ageing, so a print that runs out in this pass is still drawn once and is
        // freed in the next pass.
        if (print.life < 0.0f) {
            Unlink(i);
            ReleaseToFree(i);
        } else {
            Age(print, ms);
        }
        i = next;
    }
}

// Returns U and V pairs in the corner order of PlaceCorners.
std::array<float, 8> CFootPrintSystem::CornerUVs(const CFootPrint &print) const {
    std::array<float, 8> uv{};
    switch (m_Kind) {
    case FootPrintKind::Foot: {
        int slot = print.slot;
        // The table has two rows, so a higher slot must be replaced before the lookup.
        if (slot > 1) {
            Assert("RenderFootPrint: Invalid Texture Slot, using the default one!");
            slot = 0;
        }
        std::copy(std::begin(kSlotUVs[slot]), std::end(kSlotUVs[slot]), uv.begin());
        break;
    }
    case FootPrintKind::Splash: {
        // Read at draw time, so a change to these UVs also shows on splashes already on the floor.
        const auto &r = settings.uv;
        uv = {r[0], r[1], r[2], r[1], r[0], r[3], r[2], r[3]};
        break;
    }
    case FootPrintKind::Snow: {
        // Snow uses quarter-wide tiles in the lower half of the texture: slot 2 covers U from 0.5
        // to 0.75.
        const float u0 = static_cast<float>(print.slot) * 0.25f, u1 = u0 + 0.25f;
        uv = {u0, 0.5f, u1, 0.5f, u0, 1.0f, u1, 1.0f};
        break;
    }
    }
    return uv;
}

void CFootPrintSystem::Render(CKRenderContext *renderContext) {
    if (!renderContext)
        return;
    // Ageing depends on this call, so a second Render in one frame would take the frame's time off
    // twice. While the engine is not playing, prints are drawn but stand still.
    if (renderContext->GetCKContext()->IsPlaying())
        Update(LastFrameMs());
    int quads = 0;
    // Living prints are packed at the front of the buffers, oldest first. The active list cannot
    // be longer than the pool, so they always fit.
    for (int i = m_Head; i >= 0; i = m_Pool[static_cast<std::size_t>(i)].next, ++quads) {
        const CFootPrint &print = m_Pool[static_cast<std::size_t>(i)];
        const std::array<float, 8> uv = CornerUVs(print);
        const std::size_t v = static_cast<std::size_t>(quads) * 4;
        for (std::size_t c = 0; c < 4; ++c) {
            m_Positions[(v + c) * 3 + 0] = print.corners[c].x;
            m_Positions[(v + c) * 3 + 1] = print.corners[c].y;
            m_Positions[(v + c) * 3 + 2] = print.corners[c].z;
            m_Colors[v + c] = print.packedColor;
            m_TexCoords[(v + c) * 2 + 0] = uv[c * 2];
            m_TexCoords[(v + c) * 2 + 1] = uv[c * 2 + 1];
        }
        const std::size_t k = static_cast<std::size_t>(quads) * 6;
        const auto base = static_cast<CKWORD>(v);
        // Two triangles share the edge between corners 1 and 2. The second quad starts at vertex 4
        // and gets 4, 5, 6, 5, 7, 6.
        const CKWORD order[6] = {0, 1, 2, 1, 3, 2};
        for (std::size_t j = 0; j < 6; ++j)
            m_Indices[k + j] = static_cast<CKWORD>(base + order[j]);
    }
    if (quads * 4 < 3)
        return;
    VxDrawPrimitiveData data;
    data.vertexCount = quads * 4;
    data.flags = CKRST_VF_DIFFUSE | CKRST_VF_TEX1;
    data.positions = m_Positions.data();
    data.positionStride = 3 * sizeof(float);
    data.colors = m_Colors.data();
    data.colorStride = sizeof(CKDWORD);
    data.texCoords = m_TexCoords.data();
    data.texCoordStride = 2 * sizeof(float);
    // The corners are already in world space, so no object transform may be applied to them.
    renderContext->SetWorldTransformationMatrix(VxMatrix::Identity());
    renderContext->SetCurrentMaterial(m_DrawMaterial);
    renderContext->SetState(CKRS_CULLMODE, 1);
    // Pulled a hair toward the camera so prints stay in front of their floor.
    const VxMatrix projection = renderContext->GetProjectionTransformationMatrix();
    VxMatrix nudged = projection;
    nudged[3][2] *= kDepthNudge;
    renderContext->SetProjectionTransformationMatrix(nudged);
    renderContext->DrawPrimitive(CKRST_DP_TRILIST, m_Indices.data(), quads * 6, &data);
    // The projection was copied by value above, so the nudge can be undone here; otherwise it
    // would affect whatever is drawn next.
    renderContext->SetProjectionTransformationMatrix(projection);
}

// ---- CFootPrintManager ------------------------------------------------------------------------

void CFootPrintManager::CreateSystems(CKBehavior *owner) {
    // Systems that already exist keep their prints and settings, so repeated calls only fill the
    // gaps.
    if (!m_Foot)
        m_Foot = std::make_unique<CFootPrintSystem>(FootPrintKind::Foot);
    if (!m_Splash)
        m_Splash = std::make_unique<CFootPrintSystem>(FootPrintKind::Splash);
    if (!m_Snow)
        m_Snow = std::make_unique<CFootPrintSystem>(FootPrintKind::Snow);
    // The first owner stays until DestroySystems clears it, unless the handle reads null by then.
    if (!static_cast<CKBehavior *>(m_Owner))
        m_Owner = owner;
}

void CFootPrintManager::DestroySystems() {
    m_Foot.reset();
    m_Splash.reset();
    m_Snow.reset();
    m_Owner.Clear();
}

// Resizing empties all three pools. Without the foot system nothing is resized, not even the
// others.
void CFootPrintManager::UpdateNumberOfFootPrint(int count) {
    if (!m_Foot) {
        Assert("CFootPrintManager::UpdateNumberOfFootPrint : No FootPrint System ");
        return;
    }
    m_Foot->Resize(count);
    if (m_Splash)
        m_Splash->Resize(count);
    else
        Assert("CFootPrintManager::UpdateNumberOfFootPrint : No SplashPrint System ");
    if (m_Snow)
        m_Snow->Resize(count);
    else
        Assert("CFootPrintManager::UpdateNumberOfFootPrint : No SnowPrint System");
}

// Drops the living prints but keeps pool sizes and settings.
void CFootPrintManager::Clear() {
    if (m_Foot)
        m_Foot->Clear();
    else
        Assert("CFootPrintManager::Clear : No FootPrint System ");
    if (m_Splash)
        m_Splash->Clear();
    else
        Assert("CFootPrintManager::Clear : No SplashPrint System ");
    if (m_Snow)
        m_Snow->Clear();
    else
        Assert("CFootPrintManager::Clear : No SnowPrint System ");
}

// Puts the three render objects into the current scene, in front of the viewpoint, and drops the
// prints of the previous one. Without a context only the prints are dropped.
void CFootPrintManager::ResetForScene() {
    if (g_NemoContext) {
        CKRenderContext *render = g_NemoContext->GetPlayerRenderContext();
        CK3dEntity *viewpoint = render ? render->GetViewpoint() : nullptr;
        const CKCamera *camera = render ? render->GetAttachedCamera() : nullptr;
        // Without an attached camera a near plane of 1 is assumed, which places the objects at a
        // depth of 2.
        const float nearClip = camera ? camera->GetFrontPlane() : 1.0f;
        for (const char *name : {"RenderFootPrint", "RenderSplashPrint", "RenderSnowPrint"}) {
            auto *object = CKCast<CK3dEntity>(
                g_NemoContext->GetObjectByNameAndParentClass(name, CKCID_3DENTITY), CKCID_3DENTITY);
            if (!object) {
                Assert("CFootPrintManager: Cannot find object '%s'!", name);
                continue;
            }
            // Always in view, so that the engine always calls its callback.
            const VxVector inFront(0.0f, 0.0f, nearClip + 1.0f);
            object->SetPosition(&inFront, viewpoint);
            GetSceneLink().AddObjectToScene(object);
        }
    }
    Clear();
}

// Foot and snow prints share this material; splashes get theirs from SetSplashPrintSettings. It
// reaches the screen with the next print added, since Render uses the material stored by AddPrint.
void CFootPrintManager::SetMaterial(CKMaterial *material) {
    if (!m_Foot) {
        Assert("CFootPrintManager::SetMaterial : No FootPrint System");
        return;
    }
    m_Foot->settings.material = material;
    if (m_Snow)
        m_Snow->settings.material = material;
}

void CFootPrintManager::SetColor(float r, float g, float b, float a) {
    if (!m_Foot) {
        Assert("CFootPrintManager::SetColor : No FootPrint System ");
        return;
    }
    m_Foot->settings.color = {r, g, b, a};
    if (m_Snow)
        m_Snow->settings.color = {r, g, b, a};
}

// Zero or less switches fading off for new prints, which then keep their alpha until their life
// ends.
void CFootPrintManager::SetFadinTime(float ms) {
    if (!m_Foot) {
        Assert("CFootPrintManager::SetFadinTime : No FootPrint System ");
        return;
    }
    m_Foot->settings.fadingTime = ms;
    if (m_Snow)
        m_Snow->settings.fadingTime = ms;
}

// With zero, new prints stay until they are recycled or cleared; with a negative value, the next
// Update frees them.
void CFootPrintManager::SetLifeSpan(float ms) {
    if (!m_Foot) {
        Assert("CFootPrintManager::SetLifeSpan : No FootPrint System ");
        return;
    }
    m_Foot->settings.lifeSpan = ms;
    if (m_Snow)
        m_Snow->settings.lifeSpan = ms;
}

// Reaches all three systems, and a missing one does not stop the others. Splashes also take an
// offset from SetSplashPrintSettings, so the later call wins.
void CFootPrintManager::SetOffset(float offset) {
    if (m_Foot)
        m_Foot->settings.offset = offset;
    else
        Assert("CFootPrintManager::SetOffset : No FootPrint System ");
    if (m_Splash)
        m_Splash->settings.offset = offset;
    else
        Assert("CFootPrintManager::SetOffset : No SplashPrint System ");
    if (m_Snow)
        m_Snow->settings.offset = offset;
    else
        Assert("CFootPrintManager::SetOffset : No SnowPrint System ");
}

void CFootPrintManager::SetSize(float along, float across) {
    if (!m_Foot) {
        Assert("CFootPrintManager::SetSize : No FootPrint System ");
        return;
    }
    m_Foot->settings.size = {along, across};
    if (m_Snow)
        m_Snow->settings.size = {along, across};
}

void CFootPrintManager::SetUVs(float u0, float v0, float u1, float v1) {
    if (!m_Foot) {
        Assert("CFootPrintManager::SetUVs : No FootPrint System ");
        return;
    }
    m_Foot->settings.uv = {u0, v0, u1, v1};
}

// The fading time is not a parameter: the splash system keeps its own, which together with the two
// sizes decides how fast rings grow.
void CFootPrintManager::SetSplashPrintSettings(CKMaterial *material, const std::array<float, 4> &color,
                                               float lifeSpan, float offset, float startSize, float endSize) {
    if (!m_Splash)
        return;
    m_Splash->settings.material = material;
    m_Splash->settings.color = color;
    m_Splash->settings.lifeSpan = lifeSpan;
    m_Splash->settings.offset = offset;
    m_Splash->startSize = startSize;
    m_Splash->endSize = endSize;
}

void CFootPrintManager::AddFootPrint(CPerso *perso, CK3dEntity *footTag, int slot) {
    if (!m_Foot) {
        Assert("CFootPrintManager::AddFootPrint : No FootPrint System");
        return;
    }
    if (perso)
        m_Foot->AddPrint(*perso, footTag, slot);
}

void CFootPrintManager::AddSplashPrint(CPerso *perso, CK3dEntity *footTag) {
    if (!m_Splash) {
        Assert("CFootPrintManager::AddSplashPrint : No SplashPrint System");
        return;
    }
    // Splashes are also left out without a stencil buffer or at the lowest detail level, 0.
    if (!perso || !m_Enabled || !g_MirrorManager.HasStencilBuffer() || g_GameOptions.GetDetailLevel() == 0)
        return;
    m_Splash->AddPrint(*perso, footTag, 0);
}

// One frame serves every print, since PlaceCorners sets its position and orientation anew each
// time. If creation fails, null is stored and the next call tries again.
CK3dEntity *CFootPrintManager::GetFootStepFrame() {
    if (CK3dEntity *frame = m_FootStepFrame)
        return frame;
    if (!g_NemoContext)
        return nullptr;
    auto *frame = static_cast<CK3dEntity *>(
        g_NemoContext->CreateObject(CKCID_3DENTITY, "FootStepPos", CK_OBJECTCREATION_USECURRENT));
    if (frame) {
        frame->SetFlags(kFrameEntityFlag);
        frame->ModifyObjectFlags(kFrameObjectFlag, 0);
    }
    m_FootStepFrame = frame;
    return frame;
}

// ---- Render callbacks -------------------------------------------------------------------------

namespace {

// The argument acts only as a switch: null means nothing is drawn. The system can be null before
// CreateSystems or after DestroySystems.
bool RenderSystem(CKRenderContext *renderContext, void *argument, CFootPrintSystem *system) {
    if (argument && system)
        system->Render(renderContext);
    return true;
}

} // namespace

bool RenderFootPrint(CKRenderContext *renderContext, CKRenderObject *, void *argument) {
    return RenderSystem(renderContext, argument, g_FootPrintManager.GetFootSystem());
}

bool RenderSplashPrint(CKRenderContext *renderContext, CKRenderObject *, void *argument) {
    return RenderSystem(renderContext, argument, g_FootPrintManager.GetSplashSystem());
}

bool RenderSnowPrint(CKRenderContext *renderContext, CKRenderObject *, void *argument) {
    return RenderSystem(renderContext, argument, g_FootPrintManager.GetSnowSystem());
}
