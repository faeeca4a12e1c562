// Sounds on frames, footstep names, the mouth, the eyes and spoken lines.

#include "PersoFixture.h"

#include "plugin/characters/SpokenLine.h"
#include "plugin/media/MorvaneSoundManager.h"
#include "plugin/tables/ArrayManager.h"
#include "support/GameTables.h"
#include "support/MediaFiles.h"
#include "support/TempFolder.h"

#include "engine/CKDataArray.h"
#include "engine/CKMesh.h"
#include "engine/CKPathManager.h"
#include "engine/CKSoundManager.h"
#include "engine/CKTimeManager.h"

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace perso_testing;

// Keeps the sounds it is asked to play.
class ListeningPerso : public CPerso {
public:
    // Records the arguments and does not call the base method, so nothing is played and a test
    // reads the calls back in the order they came.
    void PlayCharacterSound(const char *name, float gain, float pitch, float spread) override {
        played.push_back({name, gain, pitch, spread});
    }
    struct Played {
        // A copy of the text, because the pointer handed in need not outlive the call.
        std::string name;
        float gain, pitch, spread;
    };
    std::vector<Played> played;
};

// Builds the named pieces a face is made of. The tests make their faces before they call
// AttachCharacter, since a character attached while it has no face parts reports no mouth mesh.
class PersoFaceTest : public PersoFixture {
protected:
    // All vertices sit at (value, value, value), so one coordinate of one vertex tells how far a
    // blend between two such meshes has gone.
    CKMesh *Mesh(const char *name, int vertices, float value) {
        auto *mesh = static_cast<CKMesh *>(context.CreateObject(CKCID_MESH, name));
        mesh->SetVertexCount(vertices);
        for (int i = 0; i < vertices; ++i)
            mesh->SetVertexPosition(i, VxVector(value, value, value));
        return mesh;
    }
    // A part whose current mesh is the first of its meshes.
    CKBodyPart *Face(const char *name, std::initializer_list<CKMesh *> meshes) {
        CKBodyPart *part = Part(name);
        for (CKMesh *mesh : meshes)
            part->AddMesh(mesh);
        // The list must not be empty, since its first mesh is dereferenced here. In the mouth and
        // blend tests this current mesh is the one that gets written, while the other meshes serve
        // as shapes.
        part->SetCurrentMesh(*meshes.begin());
        return part;
    }
    // Takes the first columns of the seven types below, so columns may be 7 at most; more would
    // read past the array. A test that asks for fewer checks what is used in place of the missing
    // cells.
    CKDataArray *SoundTable(int columns) {
        auto *array =
            static_cast<CKDataArray *>(context.CreateObject(CKCID_DATAARRAY, "WalkerSoundFrameArray"));
        const CK_ARRAYTYPE types[7] = {CKARRAYTYPE_STRING, CKARRAYTYPE_INT,   CKARRAYTYPE_STRING,
                                       CKARRAYTYPE_FLOAT,  CKARRAYTYPE_FLOAT, CKARRAYTYPE_FLOAT,
                                       CKARRAYTYPE_STRING};
        for (int c = 0; c < columns; ++c)
            array->InsertColumn(-1, types[c], ("C" + std::to_string(c)).c_str());
        return array;
    }
};

TEST_F(PersoFaceTest, FootstepsTakeTheFloorsNameAndCountsDrawAVariant) {
    // The floor replaces the material in a footstep name and keeps the digits: floor 2 turns
    // b_PasBois02 into b_pasforet02. Other names ignore the floor. A bracket that holds no
    // positive count, such as [0], [-2] or [x], is cut off and no variant is drawn.
    const struct {
        int floor;
        const char *name;
        const char *resolved;
    } cases[] = {
        {2, "b_PasBois02", "b_pasforet02"},
        {0, "B_PASBOIS", "b_pasbois"},
        {8, "b_PasBois", "b_pasterre"},
        {-1, "b_PasBois02", ""},
        {9, "b_PasBois02", ""},
        {3, "Door", "Door"},
        {3, "Door[0]", "Door"},
        {3, "Door[-2]", "Door"},
        {3, "Door[x]", "Door"},
    };
    CPerso perso;
    perso.AttachCharacter(character);
    for (const auto &c : cases) {
        perso.SetFloorSoundType(c.floor);
        EXPECT_EQ(perso.ResolveCharacterSoundName(c.name), c.resolved) << c.floor << " " << c.name;
    }
    perso.SetFloorSoundType(2);
    std::string previous;
    for (int draw = 0; draw < 20; ++draw) {
        // The count in brackets asks for one of three variants, whose number is appended to the
        // resolved name: b_pasforet021, b_pasforet022 or b_pasforet023.
        const std::string name = perso.ResolveCharacterSoundName("b_PasBois02[3]");
        ASSERT_EQ(name.substr(0, 12), "b_pasforet02");
        // The resolved name without its variant is 12 characters long, so what follows is the
        // number drawn. std::stoi throws when no digits follow, which also fails the test.
        const int index = std::stoi(name.substr(12));
        EXPECT_GE(index, 1);
        EXPECT_LE(index, 3);
        EXPECT_NE(name, previous) << "the same variant twice in a row";
        previous = name;
    }
}

TEST_F(PersoFaceTest, ARowAtFrameZeroPlaysOnlyAfterAWrap) {
    // With three columns the row holds just the animation, the frame and the sound. Gain, pitch
    // and spread have no cells, so the values checked at the end are the defaults.
    CKDataArray *table = SoundTable(3);
    table->AddRow();
    // Written in lower case although the animation is called Idle, so the match must ignore case.
    table->SetElementStringValue(0, 0, "idle");
    table->SetElementValue(0, 1, 0);
    table->SetElementStringValue(0, 2, "Breath");
    Animation("Idle", 4.0f);
    ListeningPerso perso;
    perso.AttachCharacter(character);
    perso.SetIdleAnimation(perso.RegisterAnimation("Idle", 15.0f, false, 0.0f, true));
    // No slot is current and the test never calls PlayAnimation, so the steps themselves have to
    // start the idle animation.
    perso.SetCurrentAnimation(-1);
    // Four frames take eight steps of 33 ms at 15 frames a second.
    for (int frame = 0; frame < 8; ++frame)
        Step(perso);
    EXPECT_TRUE(perso.played.empty()) << "the first pass starts at frame 0";
    // A step moves 33 ms * 15 / 1000 = 0.495 frames. Eight steps reach at most 3.96, short of the
    // end at 4; twelve make 5.94, which carries the animation past its end and over frame 0 again.
    for (int frame = 0; frame < 4; ++frame)
        Step(perso);
    ASSERT_FALSE(perso.played.empty()) << "the second pass hears it";
    EXPECT_EQ(perso.played[0].name, "Breath");
    EXPECT_EQ(perso.played[0].gain, 1.0f);
    EXPECT_EQ(perso.played[0].pitch, 1.0f);
    EXPECT_FLOAT_EQ(perso.played[0].spread, 0.04f);
}

// Loudness picks the moment of a new shape and also weighs it. The silent shape and the base are
// at 0, so the written vertices are simply the level times the shape's value.
TEST_F(PersoFaceTest, TheMouthChangesShapeOnlyWhenTheLoudnessRisesAgain) {
    CKMesh *base = Mesh("Walker_M_Base_Mesh", 3, 0.0f);
    Face("Walker_M_Base", {base, Mesh("Walker_M_Silence_Mesh", 3, 0.0f), Mesh("Walker_M_Ox_Mesh", 3, 1.0f),
                           Mesh("Walker_M_Roar_Mesh", 3, 2.0f), Mesh("Walker_M_New_Mesh", 3, 3.0f),
                           Mesh("Walker_M_Church_Mesh", 3, 4.0f)});
    CPerso perso;
    perso.AttachCharacter(character);
    std::vector<CKMesh *> shapes;
    // The opening 0.7 and 0.8 keep the silent shape. New shapes come at 0.5 to 0.7, at 0.3 to 0.6
    // and at 0.4 to 0.65, so reaching 0.6 exactly counts as a rise. Going on from 0.7 to 0.9
    // changes nothing.
    for (float level : {0.7f, 0.8f, 0.5f, 0.7f, 0.9f, 0.3f, 0.6f, 0.4f, 0.65f}) {
        perso.UpdateMouth(level);
        if (shapes.empty() || shapes.back() != perso.GetCurrentMouthMesh())
            shapes.push_back(perso.GetCurrentMouthMesh());
    }
    ASSERT_EQ(shapes.size(), 4u) << "silence, then one new shape per rise through 0.6";
    EXPECT_STREQ(shapes[0]->GetName(), "Walker_M_Silence_Mesh");
    VxVector vertex;
    base->GetVertexPosition(0, &vertex);
    VxVector shape;
    shapes.back()->GetVertexPosition(0, &shape);
    // The last level was 0.65, so a last shape with its vertices at 2 would leave the base mesh at
    // 1.3.
    EXPECT_FLOAT_EQ(vertex.x, 0.65f * shape.x);
}

// Before the first line, the mouth a reader copies is the closed one, not
// none (a morpher given none fails every frame); a figure without a face
// has none.
TEST_F(PersoFaceTest, AMouthThatHasNotSpokenYetIsTheClosedOne) {
    CPerso faceless;
    faceless.AttachCharacter(character);
    EXPECT_EQ(faceless.GetCurrentMouthMesh(), nullptr);

    // The face is added after the first attach, and a second CPerso is then bound to the same
    // engine character, so the face is the only difference between the two.
    Face("Walker_M_Base", {Mesh("Walker_M_Base_Mesh", 3, 0.0f), Mesh("Walker_M_Silence_Mesh", 3, 0.0f),
                           Mesh("Walker_M_Ox_Mesh", 3, 1.0f)});
    CPerso perso;
    perso.AttachCharacter(character);
    ASSERT_NE(perso.GetCurrentMouthMesh(), nullptr);
    EXPECT_STREQ(perso.GetCurrentMouthMesh()->GetName(), "Walker_M_Silence_Mesh");
}

TEST_F(PersoFaceTest, BlendsCoverTheSmallerMeshAndReportAMismatchOnce) {
    CKMesh *target = Mesh("Target", 3, 9.0f);
    CKBodyPart *part = Face("Part", {target});
    CPerso perso;
    perso.AttachCharacter(character);
    // Empties the capture, so the log read below holds only what the blends report.
    debugger.Take();
    CKMesh *a = Mesh("A", 2, 0.0f), *b = Mesh("B", 3, 4.0f);
    // Vertices 0 and 1 become 0 + 0.25 * (4 - 0) = 1. Mesh A has no vertex 2, so the target keeps
    // its 9 there. The second, identical call must not add a second report.
    perso.BlendMeshes(part, 0.25f, a, b);
    perso.BlendMeshes(part, 0.25f, a, b);
    VxVector v0, v2;
    target->GetVertexPosition(0, &v0);
    target->GetVertexPosition(2, &v2);
    EXPECT_FLOAT_EQ(v0.x, 1.0f);
    EXPECT_FLOAT_EQ(v2.x, 9.0f);
    const std::string log = debugger.Take();
    EXPECT_NE(log.find("differ in vertex count"), std::string::npos);
    // Equal first and last positions mean one occurrence. They would also be equal with no
    // occurrence at all, which is why the check before this one is needed.
    EXPECT_EQ(log.find("differ in vertex count"), log.rfind("differ in vertex count"));
    // A missing source mesh must be tolerated; the call passes if it returns.
    perso.BlendMeshes(part, 0.5f, nullptr, b);
}

TEST_F(PersoFaceTest, EyesForcedClosedHoldTheBlinkAndReopenWhenReleased) {
    Face("Walker_E_Base", {Mesh("Walker_E_Base_Mesh", 2, 0.0f), Mesh("Walker_E_Normal_Mesh", 2, 0.0f),
                           Mesh("Walker_E_Closed_Mesh", 2, 1.0f)});
    CPerso perso;
    perso.AttachCharacter(character);
    perso.SetBlinkState(kBlinkClosed);
    // Fifty frames are run so that a blink that reopened on its own would show up here.
    for (int frame = 0; frame < 50; ++frame)
        perso.UpdateEyes();
    EXPECT_EQ(perso.GetEyeClosure(), 1.0f);
    perso.SetBlinkState(kBlinkAutomatic);
    bool reopened = false;
    // Looks at the closure after each frame and stops at the first fully open one, because a later
    // blink could close the eyes again before the loop ends.
    for (int frame = 0; frame < 10 && !reopened; ++frame) {
        perso.UpdateEyes();
        reopened = perso.GetEyeClosure() == 0.0f;
    }
    EXPECT_TRUE(reopened) << "a released blink goes on closing, then opens";
}

TEST_F(PersoFaceTest, ALineWithoutSoundEndsOnTheNextFrame) {
    CPerso perso;
    perso.AttachCharacter(character);
    // The first argument picks a row of the text table and the fifth is extra time in ms. With -1
    // there is no text and so no sound.
    CSpokenLine line(-1, -1, -1, -1, 500, 0);
    EXPECT_EQ(line.GetProgress(), 1.0f);
    perso.PlayLine(&line, true);
    // The 500 ms of extra time are not counted when there is no sound, otherwise the silent line
    // would hold the character for half a second.
    EXPECT_EQ(line.GetDuration(), 0.0f);
    EXPECT_TRUE(perso.IsSpeaking());
    perso.UpdateSpeech();
    EXPECT_FALSE(perso.IsSpeaking());
    EXPECT_TRUE(line.IsFinished());
    EXPECT_EQ(perso.GetExpressionAsked(), kExpressionNormal);

    // This line is never given to a character, so the sum of sound and extra time is tested by
    // itself: 1000 + 500 = 1500 ms, and one frame is 33 / 1500 = 0.022 of it.
    CSpokenLine voiced(-1, -1, -1, -1, 500, 0);
    voiced.SetDuration(1000.0f);
    EXPECT_EQ(voiced.GetDuration(), 1500.0f);
    voiced.UpdateTime();
    EXPECT_FLOAT_EQ(voiced.GetProgress(), kFrameMs / 1500.0f);
}

TEST_F(PersoFaceTest, ExtraTimeThatTakesBackMoreThanTheSoundEndsTheLine) {
    struct Case {
        int extraTime;
        float soundLength;
    };
    // The totals are 0, -500 and about -2.1 billion ms. Elapsed time over such a total is no
    // usable fraction, so progress must read as complete. The smallest int also catches code that
    // negates the extra time, which would overflow.
    const Case cases[] = {{-1000, 1000.0f}, {-1500, 1000.0f}, {std::numeric_limits<int>::min(), 1000.0f}};
    for (const Case &c : cases) {
        CSpokenLine line(-1, -1, -1, -1, c.extraTime, 0);
        line.SetDuration(c.soundLength);
        line.UpdateTime();
        EXPECT_EQ(line.GetProgress(), 1.0f) << c.extraTime << " ms on a sound of " << c.soundLength;
    }
}

// Lines voiced by sounds on disk: "short" lasts 100 ms, "long" 1 s.
class VoicedLineTest : public PersoFixture {
protected:
    void SetUp() override {
        PersoFixture::SetUp();
        WriteWav("Sounds/short.wav", 2205);
        WriteWav("Sounds/long.wav", 22050);
        WriteWav("Sounds/silence.wav", 441);
        ASSERT_GE(context.GetPathManager()->AddPath(CK_SOUND_PATH, (folder.Path() / "Sounds").string()), 0);
        g_SoundManager.SetContext(&context);
        // The tables must exist before TextArray is looked up by name, and FindArrays comes last,
        // once the rows are in place.
        testing_support::CreateGameTables(context);
        auto *text =
            static_cast<CKDataArray *>(context.GetObjectByNameAndClass("TextArray", CKCID_DATAARRAY));
        // Row 0 names the short sound and row 1 the long one; the lines in these tests choose
        // between them with their first argument.
        for (const char *id : {"short", "long"}) {
            const int row = text->AddRow();
            text->SetElementStringValue(row, 0, id);
            text->SetElementStringValue(row, 1, id);
        }
        g_ArrayManager.FindArrays();
    }
    void WriteWav(const char *name, std::size_t frames) {
        // At 22050 frames a second, 2205 frames last 100 ms and 441 last 20 ms.
        const std::vector<std::int16_t> samples(frames, 2000);
        const auto bytes = testing_support::EncodeWav(samples, 22050, 1);
        folder.Write(name, std::string(bytes.begin(), bytes.end()));
    }
    // The engine moves its buffers on, then the game's sounds are stepped.
    void SoundFrames(int count) {
        for (int i = 0; i < count; ++i) {
            context.GetSoundManager()->Advance(kFrameMs);
            g_SoundManager.Process();
        }
    }

    testing_support::TempFolder folder;
};

TEST_F(VoicedLineTest, ANewLineEndsTheOldOneAndKeepsItsOwnSound) {
    CPerso perso;
    perso.AttachCharacter(character);
    CSpokenLine first(0, -1, -1, -1, 0, 0);
    CSpokenLine second(1, -1, -1, -1, 0, 0);
    perso.PlayLine(&first, false);
    ASSERT_EQ(g_SoundManager.GetSounds().size(), 1u);
    perso.PlayLine(&second, false);
    EXPECT_TRUE(first.IsFinished()) << "the old line is over";
    // The finished line lets go of its speaker, so it holds no pointer to a character that may be
    // deleted before it.
    EXPECT_EQ(first.GetSpeaker(), nullptr);
    EXPECT_EQ(perso.GetLine(), &second);
    EXPECT_EQ(g_SoundManager.GetSounds().size(), 1u) << "the old line's sound went with it";

    // Past the end of the first sound, the second one still belongs to the
    // line: ending the line takes its sound away.
    SoundFrames(10);
    ASSERT_EQ(g_SoundManager.GetSounds().size(), 1u);
    perso.AbortPlayLine();
    EXPECT_TRUE(g_SoundManager.GetSounds().empty());
}

TEST_F(VoicedLineTest, ACharacterGoneBeforeItsReplacedLineEndsLeavesNoSoundBehind) {
    // Held by pointer so that the character can be destroyed while both lines, which live on the
    // stack, are still there.
    auto perso = std::make_unique<CPerso>();
    perso->AttachCharacter(character);
    CSpokenLine first(0, -1, -1, -1, 0, 0);
    CSpokenLine second(1, -1, -1, -1, 0, 0);
    perso->PlayLine(&first, false);
    perso->PlayLine(&second, false);
    perso.reset();
    EXPECT_TRUE(g_SoundManager.GetSounds().empty());
    // Each sound that went would have written into the character's memory.
    SoundFrames(40);
    EXPECT_TRUE(first.IsFinished());
    EXPECT_TRUE(second.IsFinished());
}

} // namespace
