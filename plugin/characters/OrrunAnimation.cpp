// The companion's body: its animation slots, the walk states and path-walk
// steps in which it differs from other characters, its mouth moving with its
// bark and pant, and its set-up on its engine character.

#include "plugin/characters/Orrun.h"

#include "plugin/characters/FloorManager.h"
#include "plugin/characters/PersoSupport.h"
#include "plugin/media/SoundBackend.h"
#include "shared/DebugLog.h"

#include "engine/CKContext.h"
#include "engine/CKMesh.h"

#include <algorithm>
#include <cmath>

namespace {

// Gives the companion its animation slots, its walking and turning, its mouth movement and its
// set-up on an engine character. AttachCharacter puts it into a known starting state, and
// FindAnimation fills the slots from one table. On a path, UpdatePathfinding measures angle, side
// and distance to the next point, and the path states turn these into move requests that the walk
// states consume. Playing a bark or pant starts a mouth curve, which UpdateFacialAnimation runs
// through frame by frame. Missing animations and mouth shapes are allowed for, so a state does not
// wait for an end that cannot come.
constexpr float kHalfTurnLimit = 2.6f;
// In radians. Below this angle the remaining turn is made in one step instead of by speed.
constexpr float kFineTurn = 0.08f;
constexpr float kMaxTurnSpeed = 0.4f;
constexpr float kTurnAcceleration = 0.01f;
// Compared with a squared distance, so a path point counts as reached at about 1.18 units, the
// root of 1.4.
constexpr float kArrivalDistance = 1.4f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.14159265f;

struct SlotSettings {
    int slot;
    const char *name; // null: the slot keeps no name
    float blend;      // below 0: the slot's own
    bool steerable;
    // Only switches character orientation on; false leaves the slot as it is.
    bool orientation;
    // The slot set to follow this one; below 0 none is set.
    int followUp;
};

// Slots not listed get nothing from this table. Both stops of the sniffing walk (40, 41), and both
// of the smelling walk (44, 45), share one animation, but each keeps its own slot because the walk
// states choose a stop by foot.
constexpr SlotSettings kSlots[] = {
    {0, "O_Att_debout", 3.0f, true, false, -1},
    {1, "O_Att_Couche", 0.0f, true, false, -1},
    {2, "O_Att_Assit", 3.0f, true, false, -1},
    {3, nullptr, 3.0f, true, false, -1},
    {5, "O_Marche", 0.0f, true, false, -1},
    {6, "O_Marche1", 2.0f, true, false, 5},
    {14, "O_Marche2D", 0.0f, true, false, -1},
    {15, "O_Marche2G", 0.0f, true, false, -1},
    {19, "O_180G", 2.0f, false, true, 5},
    {20, "O_180D", 2.0f, false, true, 5},
    {21, "O_Cours", 0.0f, true, false, -1},
    {22, "O_Cours1", 2.0f, true, false, -1},
    {23, "O_Cours2D", 2.0f, true, false, -1},
    {24, "O_Cours2G", 2.0f, true, false, -1},
    {33, "O_Baille", 2.0f, true, false, -1},
    {34, "O_Etire", 2.0f, true, false, -1},
    {35, "O_Gratte2", 2.0f, true, false, -1},
    {36, "O_Jape2", 2.0f, true, false, -1},
    {37, "O_Queue1", 2.0f, true, false, -1},
    {38, "O_Snif1", 2.0f, true, false, 5},
    {39, "O_Snif", 0.0f, true, false, -1},
    {40, "O_Stop_Snif", 0.0f, true, false, -1},
    {41, "O_Stop_Snif", 0.0f, true, false, -1},
    {42, "O_Marche_Sent1", 2.0f, true, false, 5},
    {43, "O_Marche_Sent", 0.0f, true, false, -1},
    {44, "O_Stop_Marche_Sent", 0.0f, true, false, -1},
    {45, "O_Stop_Marche_Sent", 0.0f, true, false, -1},
    {46, "O_Assit", -1.0f, false, false, -1},
    {47, "O_Couche", -1.0f, false, false, -1},
    {48, "O_Gratte1", 2.0f, true, false, -1},
    {49, "O_Jape3", 2.0f, true, false, -1},
    {50, "O_Queue2", 2.0f, true, false, -1},
    {51, "O_Assit_Debout", -1.0f, false, false, -1},
    {52, "O_Assit_Coucher", -1.0f, false, false, -1},
    {53, "O_Couche_Debout", -1.0f, false, false, -1},
    {54, "O_Couche_Assit", -1.0f, false, false, -1},
    {55, "O_Sent", 2.0f, true, false, -1},
    {56, "O_Sent2", 2.0f, true, false, -1},
    {57, "O_Sent3", 2.0f, true, false, -1},
    {58, "O_Museau", 2.0f, true, false, -1},
    {59, "O_Oreilles", 2.0f, true, false, -1},
};

// Loaded with the character; the others load when first played.
constexpr int kBaseSlots[] = {0, 5, 6, 14, 15, 19, 20, 21, 22, 23, 24};

VxVector Flat(const VxVector &v) {
    return VxVector(v.x, 0.0f, v.z);
}

// A run request alone does not count, so StateWalking still looks for a foot to stop on when only
// that one is set.
bool HasNoRequest(const CPerso::MoveRequests &r) {
    return !r.walk && !r.turnLeft && !r.turnRight && !r.halfTurn;
}

// Compares exactly nine characters, so the prefix must have at least nine; longer sound names with
// the same beginning match as well.
bool StartsWith9NoCase(const char *name, const char *prefix) {
    return name && StartsWithNoCase(name, std::string_view(prefix, 9));
}

} // namespace

// ---- Slots -------------------------------------------------------------------------------------

void COrrun::RegisterAnimations() {
    m_AnimationCount = kOrrunSlotCount;
    // Resetting has to come before the table is applied, or it would undo the settings. Slots from
    // 33 up are not reset here.
    for (int slot = 0; slot <= 32; ++slot)
        GetSlot(slot)->ResetSettings();
    for (const SlotSettings &s : kSlots) {
        CAnimationData &data = *GetSlot(s.slot);
        if (s.name)
            data.m_Name = s.name;
        // The posture changes carry -1 and so keep the blend length their slot already has.
        if (s.blend >= 0.0f)
            data.m_WarpLength = s.blend;
        data.m_Steerable = s.steerable;
        if (s.orientation)
            data.EnableCharacterOrientation(true);
        if (s.followUp >= 0)
            data.SetFollowUp(s.followUp);
    }
    // Also puts the posture back to standing, through the companion's own SetIdleAnimation.
    SetIdleAnimation(0);
}

void COrrun::LoadBaseAnimations() {
    for (int slot : kBaseSlots)
        GetSlot(slot)->LoadOnDemand(*this);
}

int COrrun::FindAnimation() {
    // Slots are named and set up before any of them is loaded.
    RegisterAnimations();
    LoadBaseAnimations();
    return m_AnimationCount;
}

// ---- Walk states -------------------------------------------------------------------------------

bool COrrun::StateWalkStart() {
    if (!IsSlotNamed(m_WalkStart)) {
        // Without a start animation the loop begins directly. The request is set because
        // StateWalking would otherwise find none and look for a stop.
        m_Requests.walk = true;
        ChangeState(kStateWalking);
        return true;
    }
    CKCharacter *character = m_Character;
    CKKeyedAnimation *animation = GetAnimationObject(m_WalkStart);
    // Asked for only while another animation is active, so a start already playing is left to run.
    if (!animation || !character || character->GetActiveAnimation() != animation)
        RequestAnimation(m_WalkStart, true);
    if (IsAnimationFinished(m_WalkStart))
        SetState(kStateWalking);
    m_Requests.walk = false;
    return true;
}

bool COrrun::StateWalking() {
    if (m_Requests.walk && m_Requests.run) {
        ChangeState(kStateRunStart);
        return true;
    }
    // The walk ends only on a frame where a foot allows it: frame 5 leads to the left stop, frame
    // 0 to the right one. Until then the loop goes on without a request.
    if (HasNoRequest(m_Requests)) {
        if (HasPassedFrame(m_WalkLoop, 5.0f)) {
            RequestAnimation(m_WalkStopLeft, true);
            SetState(kStateWalkStopLeft);
            return true;
        }
        if (HasPassedFrame(m_WalkLoop, 0.0f)) {
            RequestAnimation(m_WalkStopRight, true);
            SetState(kStateWalkStopRight);
            return true;
        }
        // A loop that cannot play never reaches a foot to stop on.
        if (!PreloadAnimation(m_WalkLoop)) {
            SetState(kStateIdle);
            return true;
        }
    }
    RequestAnimation(m_WalkLoop, true);
    // A request lasts for one pass; unless the path sets it again, the next pass takes the
    // stopping branch above.
    m_Requests.walk = false;
    return true;
}

bool COrrun::StateWalkStopLeft() {
    // A stop that cannot play has no end to wait for.
    if (IsAnimationFinished(m_WalkStopLeft) || !PreloadAnimation(m_WalkStopLeft))
        SetState(kStateIdle);
    return true;
}

bool COrrun::StateWalkStopRight() {
    if (IsAnimationFinished(m_WalkStopRight) || !PreloadAnimation(m_WalkStopRight))
        SetState(kStateIdle);
    return true;
}

bool COrrun::StateTurn180Left() {
    return HalfTurn(19, true);
}

bool COrrun::StateTurn180Right() {
    return HalfTurn(20, false);
}

bool COrrun::HalfTurn(int slot, bool left) {
    // Slots 19 and 20 are the two registered with character orientation, so their animation does
    // the turning. Only when it cannot play is the body rotated directly.
    if (!HasPlayableAnimation(slot))
        return TurnRoundAtOnce(left);
    RequestAnimation(slot, true);
    if (IsAnimationFinished(slot))
        EndHalfTurn();
    else if (left)
        m_Requests.turnLeft = false;
    return true;
}

// Nothing but the half turn's animation turns the companion round while its
// path asks for one, and it has no turns in place to fall back on: without
// that animation it would stand there for good. It turns round at once and
// holds the state one frame more, until its path has seen the new heading
// (the path asks for the half turn until then).
bool COrrun::TurnRoundAtOnce(bool left) {
    // Second pass: the path has measured the new heading by now, so the state can end. SetState
    // clears the flag too, so a half turn cut short does not count for the next one.
    if (m_TurnedRound) {
        m_TurnedRound = false;
        EndHalfTurn();
        return true;
    }
    // Left is positive and right negative, as in RotateTowardPath.
    RotateCharacter(left ? kPi : -kPi);
    m_TurnedRound = true;
    return true;
}

void COrrun::EndHalfTurn() {
    m_Requests.halfTurn = false;
    // A walk still asked for goes straight into the loop, without the start animation.
    if (m_Requests.walk) {
        m_WalkSet = kWalkSetWalk;
        SetState(kStateWalking);
    } else {
        SetState(kStateIdle);
    }
}

// ---- Path walk ---------------------------------------------------------------------------------

void COrrun::PFStateStandingTurningLeft() {
    // Both sides share one body: the companion turns with its path turn alone.
    m_Requests.walk = m_Requests.halfTurn = false;
    m_Requests.turnLeft = true;
    m_Requests.turnRight = false;
    RotateTowardPath();
    // These tests use the angle and distance UpdatePathfinding measured before the rotation above.
    // Arrival comes first, so a near point is not turned towards any longer. An angle over 2.6
    // radians, about 149 degrees, calls for the half turn; anything between that and the tolerance
    // goes on turning.
    if (m_SquareDistance < m_Distances.arrival)
        m_PFState = kPFWalkingClose;
    else if (m_Angle <= m_AlignTolerance) {
        // When only the facing was wanted, being aligned ends the walk; otherwise the companion
        // sets off towards the point.
        if (m_FinishWhenAligned)
            WalkingDone();
        else
            m_PFState = kPFWalkingStraightFar;
    } else if (m_Angle > kHalfTurnLimit)
        m_PFState = kPFTurning180;
    else
        m_PFState = m_Side == kSideLeft ? kPFStandingTurningLeft : kPFStandingTurningRight;
}

void COrrun::PFStateStandingTurningRight() {
    PFStateStandingTurningLeft();
}

void COrrun::PFStateWalkingClose() {
    m_Requests.walk = m_Requests.turnLeft = m_Requests.turnRight = m_Requests.halfTurn = false;
    // The last point has been reached and nothing follows, so the walk is over.
    if (m_Path.empty()) {
        WalkingDone();
        return;
    }
    // The path is stored in reverse, with the next point at its end.
    m_Destination = m_Path.back();
    m_Path.pop_back();
    m_PFState = kPFWalkingStraightFar;
    // Measures and handles the new point in the same frame, so the companion does not pause at
    // each one. This can lead back here, but every round takes a point off the path, so it ends
    // when the path is empty.
    UpdatePathfinding();
}

void COrrun::RotateTowardPath() {
    // The half turn's animation already turns the body; rotating here as well would turn it too
    // far.
    if (m_CurrentAnimation == 19 || m_CurrentAnimation == 20)
        return;
    if (m_Angle <= kFineTurn) {
        m_TurnSpeed = m_Angle;
    } else if (m_TurnSpeed < kMaxTurnSpeed) {
        const float dt = PersoFrameTime();
        // The turn speeds up from frame to frame: a frame of 20 ms adds 20 * 20 * 0.001 * 0.01 =
        // 0.004 radians per step, so the limit of 0.4 takes about a hundred such frames.
        m_TurnSpeed = std::min(kMaxTurnSpeed, m_TurnSpeed + dt * dt * 0.001f * kTurnAcceleration);
    }
    // Limited to the remaining angle, so a fast turn does not swing past the goal and back.
    const float step = std::min(m_Angle, m_TurnSpeed);
    RotateCharacter(m_Side == kSideLeft ? step : -step);
}

void COrrun::UpdatePathfinding() {
    if (!m_WalkActive && !m_WalkingToObject)
        return;
    CKCharacter *character = m_Character;
    if (!character)
        return;
    if (!m_Arrived && m_WalkActive) {
        // A destination at the origin stands for no destination and ends the walk.
        if (m_Destination.SquareMagnitude() <= 1.1920929e-07f) {
            WalkingDone();
            return;
        }
        const VxVector toNext = Flat(m_Destination - GetPosition());
        const VxVector direction = toNext.SquareMagnitude() > 0.0f ? Normalize(toNext) : VxVector();
        // Rounding can push the dot product slightly past 1, where acos gives no number; the clamp
        // prevents that. The angle runs from 0 to pi without a sign, and m_Side holds the
        // direction.
        m_Angle = std::acos(std::clamp(DotProduct(m_Facing, direction), -1.0f, 1.0f));
        VxVector up(0.0f, 1.0f, 0.0f);
        character->GetOrientation(nullptr, &up);
        // With up (0, 1, 0) and facing (0, 0, -1) the cross product is (-1, 0, 0), so a goal
        // towards negative x is on the right. A goal straight ahead or straight behind gives 0 and
        // counts as right too.
        m_Side = DotProduct(CrossProduct(up, m_Facing), direction) >= 0.0f ? kSideRight : kSideLeft;
        // Saved before the new distance replaces it.
        m_PreviousSquareDistance = m_SquareDistance;
        m_SquareDistance = toNext.SquareMagnitude();
    }
    // A radius of 0 switches this test off. It is compared with the squared distance, so 4 means 2
    // units. The goal is faced only from beyond about 0.55 units, the root of 0.3.
    if (m_ArrivalRadius != 0.0f && m_SquareDistance < m_ArrivalRadius) {
        if (m_SquareDistance > 0.3f)
            FaceGoalNow();
        m_SquareDistance = 0.0f;
        // Stops the measuring above, so the distance stays at 0 for the path states.
        m_Arrived = true;
    }
    InvalidatePFState();
    DispatchPFState();
}

// ---- Mouth -------------------------------------------------------------------------------------

void COrrun::PlayCharacterSound(const char *name, float gain, float pitch, float spread) {
    const WaveHandle wave = ResolveCharacterSound(name);
    // A sound that cannot be resolved moves no mouth.
    if (!wave)
        return;
    StartMouthFor(name);
    PlayCharacterWave(wave, gain, pitch, spread);
}

void COrrun::StartMouthFor(const char *sound) {
    const bool bark = StartsWith9NoCase(sound, "b_Orrun01") || StartsWith9NoCase(sound, "b_Orrun02");
    const bool pant = StartsWith9NoCase(sound, "b_Orrun14");
    // Other sounds leave a mouth movement already running as it is.
    if (!bark && !pant)
        return;
    const auto &curve = bark ? g_OrrunTuning.barkCurve : g_OrrunTuning.pantCurve;
    const float length = bark ? g_OrrunTuning.barkLength : g_OrrunTuning.pantLength;
    m_FacialElapsed = 0.0f;
    // A curve without a length has no time to run through.
    if (!curve || !(length > 0.0f) || !std::isfinite(length)) {
        // A bark or pant that has no usable curve also ends the movement before it, instead of
        // letting the old one run on under the new sound.
        m_FacialCurve.reset();
        m_FacialTarget.Clear();
        m_FacialLength = 0.0f;
        return;
    }
    m_FacialTarget = bark ? m_MouthOx.Get() : m_MouthRoar.Get();
    // An older companion without that mouth shape keeps its mouth still.
    if (!m_FacialTarget) {
        m_FacialCurve.reset();
        m_FacialLength = 0.0f;
        return;
    }
    // Copied, so changing the settings while the sound plays does not affect the movement under
    // way.
    m_FacialCurve = curve;
    m_FacialIsPant = pant;
    m_FacialLength = length;
}

void COrrun::UpdateFacialAnimation() {
    if (!m_FacialCurve || !m_FacialTarget)
        return;
    // Runs from 0 to 1 over the sound. The length is above 0 whenever a curve is set, because
    // StartMouthFor stores the two together.
    const float y = m_FacialCurve->Evaluate(m_FacialElapsed / m_FacialLength);
    CKBodyPart *mouth = m_MouthBase;
    // Older companions lack some mouth shapes: a blend needs both of its own.
    auto blend = [&](float weight, CKMesh *from, CKMesh *to) {
        if (mouth && from && to)
            BlendMeshes(mouth, weight, from, to);
    };
    // Panting passes through two blends: up to 0.5 from the silent mouth to the short tongue,
    // above it on to the long tongue. A value of 0.25 is halfway through the first, 0.75 halfway
    // through the second.
    if (m_FacialIsPant) {
        if (y > 0.5f)
            blend((y - 0.5f) * 2.0f, m_MouthNew, m_MouthRoar);
        else
            blend(y * 2.0f, m_MouthSilence, m_MouthNew);
    } else {
        // A bark needs a single blend, from silent to wide open, with the curve value as its
        // weight.
        blend(y, m_MouthSilence, m_FacialTarget);
    }
    m_FacialElapsed += PersoFrameTime();
    // Nothing closes the mouth here: it keeps the shape of the last blend, so the curve itself has
    // to end on the shape wanted at rest.
    if (m_FacialElapsed > m_FacialLength) {
        m_FacialCurve.reset();
        m_FacialTarget.Clear();
        m_FacialLength = 0.0f;
        m_FacialElapsed = 0.0f;
    }
}

// ---- Set-up ------------------------------------------------------------------------------------

void COrrun::AttachMeshes(const char *bodyPart, std::span<const char *const> meshes) {
    CKBodyPart *part = FindBodyPart(bodyPart);
    if (!part) {
        Assert("Orrun: Error while reconstructing meshes; BodyPart \"%s\" not found!", bodyPart);
        return;
    }
    bool first = true;
    for (const char *name : meshes) {
        auto *mesh = g_NemoContext ? CKCast<CKMesh>(g_NemoContext->GetObjectByNameAndClass(name, CKCID_MESH),
                                                    CKCID_MESH)
                                   : nullptr;
        // A missing mesh is reported and skipped, and a missing engine context counts the same
        // way.
        if (!mesh) {
            Assert("Orrun: Error while reconstructing meshes; Mesh \"%s\" not found!", name);
            continue;
        }
        part->AddMesh(mesh);
        if (first)
            part->SetCurrentMesh(mesh);
        // Reached only after a mesh was added, so the first one found becomes the current mesh. If
        // the first eye mesh is missing, the closed eyes are shown.
        first = false;
    }
}

void COrrun::RebuildMeshes() {
    // A body that already shows a mesh is taken as complete, and nothing is added twice.
    if (CKBodyPart *body = FindBodyPart("Orrun"); body && body->GetCurrentMesh())
        return;
    static constexpr const char *kEyes[] = {"Or_E_Base_Mesh", "Or_E_Closed_Mesh", "Or_E_Normal_Mesh"};
    static constexpr const char *kHairDown[] = {"Or_HairDown_Opp_Mesh"};
    static constexpr const char *kHairTop[] = {"Or_HairTop_Opp_Mesh"};
    // The first name in each list matters most, since AttachMeshes makes it the visible one.
    static constexpr const char *kMouth[] = {"Or_M_Base_Mesh",
                                             "Or_M_OpenLarge_Mesh",
                                             "Or_M_OpenMedium_Mesh",
                                             "Or_M_OpenTongueLongue_Mesh",
                                             "Or_M_OpenTongueShort_Mesh",
                                             "Or_M_Silence_Mesh"};
    static constexpr const char *kWhisker[] = {"Or_Whisker_Opp_Mesh"};
    static constexpr const char *kBody[] = {"Orrun_Mesh"};
    AttachMeshes("Or_E_Base", kEyes);
    AttachMeshes("Or_HairDown_Opp", kHairDown);
    AttachMeshes("Or_HairTop_Opp", kHairTop);
    AttachMeshes("Or_M_Base", kMouth);
    AttachMeshes("Or_Whisker_Opp", kWhisker);
    AttachMeshes("Orrun", kBody);
}

void COrrun::SetupCharacter() {
    CPerso::SetupCharacter();
    // Its mouth opens wide, or shows its tongue long or short.
    auto shape = [&](CKHandle<CKMesh> &slot, const char *text) {
        // A shape that is not found stays empty and is only logged; the mouth code then skips the
        // blends that need it.
        slot = FindMeshContaining(text);
        if (!slot)
            DebugLog("Old Orrun detected, Mesh %s not present\n", text);
    };
    shape(m_MouthOx, "_M_OpenLarge_Mesh");
    shape(m_MouthRoar, "_M_OpenTongueLongue_Mesh");
    shape(m_MouthNew, "_M_OpenTongueShort_Mesh");
    m_MouthChurch.Clear();
    // Both the bark and the first half of the pant start from this shape.
    m_MouthSilence = FindMeshContaining("_M_Silence_Mesh");
}

void COrrun::AttachCharacter(CKCharacter *character) {
    if (!m_Character && character) {
        // Done only when no character was attached before. The object has to be set first, so that
        // RebuildMeshes has body parts to search, and the meshes are in place before the base
        // attach runs.
        SetCharacterObject(character);
        RebuildMeshes();
    }
    CPerso::AttachCharacter(character);
    g_FloorManager.SetHeightSmoothing(this, false);
    m_Posture = kPostureStanding;
    // Larger than any measured angle, which ends at pi, so the angle to the path does not exceed
    // this tolerance while walking.
    m_TurnToleranceWalking = kTwoPi;
    m_Distances.arrival = kArrivalDistance;
    // From here on, what an earlier character left behind is cleared: cutscene mode, walks,
    // turning speed and mouth movement.
    m_CutsceneMode = false;
    m_OwnWalk = false;
    m_Requests.run = false;
    m_MakeWay = false;
    m_WalkAfterStandUp = false;
    m_TurnSpeed = 0.0f;
    m_FacialCurve.reset();
    m_FacialTarget.Clear();
    m_FacialLength = 0.0f;
    m_FacialElapsed = 0.0f;
    m_IdleDelay = OrrunDelayBetween(g_OrrunTuning.standingDelay);
    // Brings the walk slots into line with the current walk set before any walk state reads them.
    CopyWalkSlots();
}

void COrrun::AddToScene() {
    CPerso::AddToScene();
    // A walk that ended on its target before the change is over for the companion.
    ClearTargetReached();
}
