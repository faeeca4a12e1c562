// Speech and face: a spoken line's sound, talking animation and expression,
// a mouth that follows the loudness, and eyes that blink and show the mood.

#include "plugin/characters/Perso.h"

#include "plugin/characters/PersoSupport.h"
#include "plugin/characters/SpokenLine.h"
#include "plugin/core/PlayerControl.h"
#include "plugin/media/MorvaneSound.h"
#include "plugin/media/MorvaneSoundManager.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/DebugLog.h"

#include "engine/CKMesh.h"
#include "os/Random.h"

#include <algorithm>
#include <memory>

namespace {

// Blend length into a talking animation that starts at frame 0, and back to idle after a line.
constexpr float kLineWarpLength = 7.0f;
// Loudness from which UpdateMouth may pick a new mouth shape.
constexpr float kMouthOpenLevel = 0.6f;

} // namespace

bool CPerso::IsSpeaking() const {
    return m_Line && !m_Line->IsFinished();
}

// Starts the line's sound, expression and, if wanted, talking animation. The line is used through
// a bare pointer until EndLine, so it must stay alive that long.
void CPerso::PlayLine(CSpokenLine *line, bool withAnimation) {
    if (!line)
        return;
    if (m_Line) {
        Assert("CPerso::PlayLine: I'm already saying something!");
        // The old line's sound would go on clearing the slot the new one's
        // sound now fills, and outlive this character if it went first.
        EndLine();
    }
    m_Line = line;
    ApplyLineExpression();
    const char *stringId = line->GetStringId();
    if (!stringId) {
        // A line without a string id has no sound to take its length from.
        line->SetDuration(0.0f);
    } else if (!line->StartSound(m_LineSound)) {
        Assert("CPerso::PlayLine: Error: Could not find the sound '%s'", stringId);
        // Without its sound the line is dropped before any animation starts or a speaker is set.
        line->Stop();
        m_Line = nullptr;
        return;
    }
    const char *animation = line->GetAnimationId();
    if (withAnimation && animation && *animation) {
        // A line starting at frame 0 blends in over 7; one starting later gets a warp of 0,
        // because it must be at that exact frame at once.
        const int start = line->GetStartFrame();
        const int slot =
            RegisterAnimation(animation, 15.0f, false, start == 0 ? kLineWarpLength : 0.0f, true);
        // A full slot table gives -1; the line is then spoken without its animation.
        if (slot >= 0) {
            SetCurrentAnimation(slot);
            if (start != 0) {
                // The request is applied now rather than later because PlayAnimation loads the
                // animation, and SetAnimationFrame needs it bound.
                ApplyPendingAnimation();
                SetAnimationFrame(slot, static_cast<float>(start));
            }
            // Set last, since SetCurrentAnimation clears it.
            m_LineAnimationPlaying = true;
        }
    }
    line->SetSpeaker(this);
    line->SetSoundStarted();
}

void CPerso::ApplyLineExpression() {
    if (!m_Line)
        return;
    const char *id = m_Line->GetExpressionId();
    // The order matters: the index found here also picks the meshes in m_EyeOpen and m_EyeClosed.
    static constexpr const char *kNames[4] = {"Normal", "Fache", "Surpris", "Triste"};
    for (int i = 0; i < 4; ++i)
        if (id && os::EqualsNoCase(id, kNames[i])) {
            m_ExpressionAsked = i;
            return;
        }
    // An unknown or missing name leaves the expression asked for earlier in force.
    Assert("CPerso::PlayLine: Warning: facial expression '%s' not supported", id ? id : "");
}

void CPerso::ReturnToIdleAfterLine() {
    // ApplyPendingAnimation takes the blend length from the slot, so it is written there before
    // the idle animation is queued. The value stays in the slot afterwards.
    if (CAnimationData *idle = GetSlot(m_IdleAnimation))
        idle->m_WarpLength = kLineWarpLength;
    SetCurrentAnimation(m_IdleAnimation);
    m_LineAnimationPlaying = false;
}

void CPerso::EndLineAnimation() {
    if (m_LineAnimationPlaying)
        ReturnToIdleAfterLine();
}

// Needs a current line, as m_Line is used unchecked; callers test it first. The body animation is
// not touched, so returning to idle is up to the caller.
void CPerso::EndLine() {
    CSpokenLine *line = m_Line;
    if (m_LineSound)
        g_SoundManager.RemoveSound(m_LineSound);
    m_LineSound = nullptr;
    if (line->GetStringId())
        GetPlayerControl().SetLinePlaying(false);
    line->Stop();
    if (line->GetSpeaker() == this)
        line->SetSpeaker(nullptr);
    m_Line = nullptr;
    m_ExpressionAsked = kExpressionNormal;
    // Weight 0 gives the silent mouth whatever the second mesh is, but BlendMeshes does nothing
    // when a mesh is null, hence the fallback.
    BlendMeshes(m_MouthBase, 0.0f, m_MouthSilence, m_MouthShape ? m_MouthShape.Get() : m_MouthSilence.Get());
}

// Expected to run regularly: it handles the end of the talking animation, then the end of the
// line, then moves the mouth.
void CPerso::UpdateSpeech() {
    if (m_LineAnimationPlaying && m_CurrentAnimation != m_IdleAnimation &&
        IsAnimationFinished(m_CurrentAnimation)) {
        bool loops = true;
        if (m_Line) {
            const int character = g_ArrayManager.GetIndexFromCharacterId(m_Name.c_str());
            const int row =
                character >= 0
                    ? g_ArrayManager.GetIndexFromAnimId(character, GetCurrentAnimationName().c_str())
                    : -1;
            // While the line goes on, a finished animation is kept only if the tables mark it
            // loopable. A character or animation not found there gives -1 and counts as not
            // loopable.
            loops = row >= 0 && g_ArrayManager.IsAnimLoopableInternal(row) != 0;
        }
        if (!m_Line || !loops)
            ReturnToIdleAfterLine();
    }
    if (!m_Line)
        return;
    if (m_Line->GetProgress() >= 1.0f) {
        const char *animation = m_Line->GetAnimationId();
        // A line of zero duration does not cut its animation short here. Once m_Line is null, the
        // block above returns to idle when that animation has finished.
        if (animation && *animation && m_Line->GetDuration() > 0.0f && m_LineAnimationPlaying)
            ReturnToIdleAfterLine();
        EndLine();
        return;
    }
    // Reached only while the line goes on; EndLine has already closed the mouth otherwise.
    if (m_LineSound)
        UpdateMouth(m_LineSound->GetLevel());
}

void CPerso::UpdateMouth(float level) {
    if (!m_MouthBase)
        return;
    // On first use the mouth starts from silence and may not change shape until the level has been
    // below the threshold.
    if (!m_MouthShape) {
        m_MouthShape = m_MouthSilence;
        m_MayChangeShape = false;
    }
    // A new shape only when the loudness rises through the threshold again.
    if (level < kMouthOpenLevel) {
        m_MayChangeShape = true;
    } else if (m_MayChangeShape) {
        // One choice per rise: levels 0.3, 0.7, 0.8, 0.5, 0.65 pick a shape at 0.7 and at 0.65.
        // The current shape is left out, so the mouth visibly changes.
        CKMesh *current = m_MouthShape;
        std::vector<CKMesh *> choices;
        for (CKMesh *shape : {m_MouthOx.Get(), m_MouthRoar.Get(), m_MouthNew.Get(), m_MouthChurch.Get()})
            if (shape && shape != current)
                choices.push_back(shape);
        if (!choices.empty())
            m_MouthShape = choices[static_cast<std::size_t>(os::Rand()) % choices.size()];
        m_MayChangeShape = false;
    }
    // The loudness is the blend weight: 0 shows the silent mouth, 1 the full shape.
    BlendMeshes(m_MouthBase, level, m_MouthSilence, m_MouthShape);
}

void CPerso::AbortPlayLine() {
    if (!m_Line) {
        Assert("CPerso::AbortPlayLine: on perso '%s', No line currently playing!", m_Name.c_str());
        return;
    }
    if (m_LineSound)
        g_SoundManager.RemoveSound(m_LineSound);
    m_LineSound = nullptr;
    // Zero duration makes UpdateSpeech skip its own return to idle at the end of the line, so the
    // flag is saved and the return is made below if it is still due.
    m_Line->SetDuration(0.0f);
    const bool animation = m_LineAnimationPlaying;
    UpdateSpeech();
    if (animation && m_LineAnimationPlaying)
        ReturnToIdleAfterLine();
}

void CPerso::ResetMouth() {
    // With the same mesh on both sides, this works before any mouth shape has been chosen.
    BlendMeshes(m_MouthBase, 0.0f, m_MouthSilence, m_MouthSilence);
}

// ---- Morphs ------------------------------------------------------------------------------------

void CPerso::BlendMeshes(CKBodyPart *part, float weight, CKMesh *a, CKMesh *b) {
    // The result overwrites the vertices of the part's current mesh; a and b are only read.
    CKMesh *target = part ? part->GetCurrentMesh() : nullptr;
    if (!target || !a || !b)
        return;
    // The smallest count keeps all three meshes within bounds; extra vertices stay where they are.
    // A mismatch is reported once per character, through a flag shared with BlendEyeMeshes.
    const int count = std::min({target->GetVertexCount(), a->GetVertexCount(), b->GetVertexCount()});
    if (!m_BlendMismatchReported &&
        (count != target->GetVertexCount() || count != a->GetVertexCount() || count != b->GetVertexCount())) {
        m_BlendMismatchReported = true;
        Assert("CPerso::BlendMeshes: meshes of perso '%s' differ in vertex count", m_Name.c_str());
    }
    // With weight 0.25, coordinates 4 in a and 8 in b give 4 * 0.75 + 8 * 0.25 = 5.
    const float keep = 1.0f - weight;
    for (int i = 0; i < count; ++i) {
        VxVector va, vb;
        a->GetVertexPosition(i, &va);
        b->GetVertexPosition(i, &vb);
        target->SetVertexPosition(i, va * keep + vb * weight);
    }
    target->ModifierVertexMove(true, true);
}

void CPerso::BlendEyeMeshes(CKBodyPart *part, float closure, CKMesh *normal, CKMesh *closed, float weight,
                            CKMesh *open) {
    CKMesh *target = part ? part->GetCurrentMesh() : nullptr;
    if (!target || !normal || !closed || !open)
        return;
    const int count = std::min({target->GetVertexCount(), normal->GetVertexCount(), closed->GetVertexCount(),
                                open->GetVertexCount()});
    if (!m_BlendMismatchReported && (count != target->GetVertexCount() || count != normal->GetVertexCount() ||
                                     count != closed->GetVertexCount() || count != open->GetVertexCount())) {
        m_BlendMismatchReported = true;
        Assert("CPerso::BlendEyeMeshes: meshes of perso '%s' differ in vertex count", m_Name.c_str());
    }
    // The three shares add up to 1: closure 0.5 and weight 0.45 leave 0.05 for the normal eye.
    const float rest = 1.0f - closure - weight;
    for (int i = 0; i < count; ++i) {
        VxVector vn, vc, vo;
        normal->GetVertexPosition(i, &vn);
        closed->GetVertexPosition(i, &vc);
        open->GetVertexPosition(i, &vo);
        target->SetVertexPosition(i, vo * weight + vc * closure + vn * rest);
    }
    target->ModifierVertexMove(true, true);
}

// ---- Eyes --------------------------------------------------------------------------------------

void CPerso::UpdateBlink() {
    // Phase 0 waits with open eyes, phase 1 closes them and phase 2 opens them again.
    const float dt = PersoFrameTime();
    if (m_BlinkForce == kBlinkOpen) {
        m_EyeClosure = 0.0f;
        m_BlinkPhase = 0;
        return;
    }
    if (m_BlinkForce == kBlinkClosed) {
        m_EyeClosure = 1.0f;
        // Leaves phase 1 with the eye fully closed, so once the force ends, the next update moves
        // on to phase 2 and the eye opens smoothly.
        m_BlinkPhase = 1;
        return;
    }
    switch (m_BlinkPhase) {
    case 0:
        m_BlinkCountdown -= dt;
        if (m_BlinkCountdown < 0.0f) {
            m_EyeClosure = 0.0f;
            m_BlinkPhase = 1;
        }
        break;
    case 1:
        // m_BlinkSpeed is the time a full closing takes, so a larger value blinks more slowly and
        // zero is not allowed. With a frame time of 20 and a value of 100, each update adds 0.2.
        m_EyeClosure += dt / m_BlinkSpeed;
        if (m_EyeClosure >= 1.0f) {
            m_EyeClosure = 1.0f;
            m_BlinkPhase = 2;
        }
        break;
    default:
        m_EyeClosure -= dt / m_BlinkSpeed;
        if (m_EyeClosure < 0.0f) {
            m_EyeClosure = 0.0f;
            m_BlinkPhase = 0;
            // The next wait is at least 300, plus a random part: a draw of 10000 gives about 971.
            m_BlinkCountdown = 300.0f + static_cast<float>(os::Rand()) * 0.06714072f;
        }
        break;
    }
}

void CPerso::UpdateEyes() {
    if (!m_EyeBase)
        return;
    UpdateBlink();
    const float dt = PersoFrameTime();
    // An expression builds up only while it is still the one asked for; otherwise it fades out
    // before the new one may show.
    if (m_ExpressionShown != kExpressionNormal && m_ExpressionShown == m_ExpressionAsked) {
        const float step = dt / 1500.0f;
        if (m_ExpressionWeight < m_ExpressionTarget)
            m_ExpressionWeight = std::min(m_ExpressionTarget, m_ExpressionWeight + step);
        else
            m_ExpressionWeight = std::max(m_ExpressionTarget, m_ExpressionWeight - step);
        // The min and max above stop exactly on the target, so this equality is reached. A new
        // target between 0.8 and 1 then keeps the expression moving slightly.
        if (m_ExpressionWeight == m_ExpressionTarget)
            m_ExpressionTarget =
                0.8f + static_cast<float>(os::Rand()) / static_cast<float>(os::kRandMax) * 0.2f;
    } else {
        // Fading is three times as fast as building up: a weight of 1 is gone after 500 time
        // units, against 1500 to reach it.
        m_ExpressionWeight = std::max(0.0f, m_ExpressionWeight - 0.002f * dt);
        if (m_ExpressionWeight <= 0.0f)
            m_ExpressionShown = m_ExpressionAsked;
    }
    float weight = m_ExpressionWeight;
    // Closing lids take over from the expression: weight 0.9 at closure 0.5 becomes 0.45. The two
    // shares therefore stay within 1 in total.
    if (m_EyeClosure > 0.0f)
        weight *= 1.0f - m_EyeClosure;
    const float sum = m_EyeClosure + weight;
    // Skips the costly vertex work while the expression and the sum are unchanged.
    if (m_ExpressionShown == m_LastExpression && sum == m_LastExpressionSum)
        return;
    m_LastExpression = m_ExpressionShown;
    m_LastExpressionSum = sum;
    const auto shown = static_cast<std::size_t>(std::clamp(m_ExpressionShown, 0, 3));
    BlendEyeMeshes(m_EyeBase, m_EyeClosure, m_EyeOpen[0], m_EyeClosed[shown], weight, m_EyeOpen[shown]);
}
