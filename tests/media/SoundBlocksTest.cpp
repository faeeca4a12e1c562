/*
 * Tests the sound blocks against a fake back end, so that sound time passes only when a test
 * advances it. The first tests compare each block's declaration with a table and check a failed
 * prototype creation. The rest place a block in a script, set its parameters, activate an input
 * and execute it, then look at its outputs, its local values, the global sound manager and the
 * fake buffers. A playing block knows its sound only by a serial, which it looks up in the
 * manager, because the manager may delete the sound between two executions. The last group checks
 * how quiet ends are cut from a wave.
 */
#include "SoundFixture.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKBehaviorPrototype.h"
#include "engine/CKLevel.h"
#include "engine/CKParameter.h"
#include "engine/CKSound.h"
#include "plugin/framework/blocks/Blocks.h"

#include <cstring>
#include <memory>
#include <set>

namespace testing_support {
namespace {

// A null default and a default text are checked differently: null requires that the declaration
// has no default, while a text such as "FALSE" must be there and match exactly.
struct ExpectedParam {
    const char *name;
    CKGUID type;
    const char *defaultValue; // null: none
};

// The table below fills these fields by position, so a field added or moved here has to be added
// or moved in every row.
struct ExpectedBlock {
    CKObjectDeclaration *(*fill)();
    const char *name;
    CKGUID guid;
    CK_CLASSID compatible;
    CKDWORD behaviorFlags;
    const char *description;
    std::vector<const char *> inputs;
    std::vector<const char *> outputs;
    std::vector<ExpectedParam> inParams;
    std::vector<ExpectedParam> outParams;
    std::vector<ExpectedParam> locals;
};

const CKGUID kTimeType{0x54b4422b, 0x730f0f4f};
// The type used for the player's local "Sound". The value kept there is a 64-bit serial and not an
// address, as LocalSerial reads it.
const CKGUID kPointerType{0x50766059, 0x159d4bde};

TEST(SoundBlocks, DeclarationsAreExact) {
    // The order of parameters is part of what is checked, since the tests below address them by
    // index. For the player, inputs 1, 2, 3 and 5 are loop, fire and forget, gain and pitch
    // variance; locals 0 and 1 are the serial and the started flag.
    const ExpectedBlock expectedBlocks[] = {
        {FillBehaviorSoundPlayerDecl,
         "SoundPlayer",
         {0x678c5c8e, 0x646e1e93},
         CKCID_3DENTITY,
         0x40000,
         "Plays a Sound",
         {"Start", "Stop", "Restart"},
         {"Out", "Sound finish"},
         {{"Sound name", CKPGUID_STRING, nullptr},
          {"Loop?", CKPGUID_BOOL, "FALSE"},
          {"Fire and Forget?", CKPGUID_BOOL, "FALSE"},
          {"Gain", CKPGUID_FLOAT, "1.0"},
          {"Pitch", CKPGUID_FLOAT, "1.0"},
          {"Pitch Variance (random)", CKPGUID_FLOAT, "0"}},
         {},
         {{"Sound", kPointerType, "NULL"}, {"Started?", CKPGUID_BOOL, "FALSE"}}},
        {FillBehaviorPreloadSoundDecl,
         "PreloadSound",
         {0x30246bde, 0x2f912af3},
         CKCID_BEOBJECT,
         0x40000,
         "Preload a sound",
         {"On"},
         {"Done"},
         {{"Sound Name", CKPGUID_STRING, ""}, {"Is a 3D sound?", CKPGUID_BOOL, "TRUE"}},
         {},
         {}},
        {FillBehaviorGetSoundInfoDecl,
         "GetSoundInfo",
         {0x07211037, 0x41b60c41},
         CKCID_3DENTITY,
         0x40000,
         "Preload and get information about a sound",
         {"In"},
         {"Out"},
         {{"Sound name", CKPGUID_STRING, nullptr}},
         {{"Sound Length", kTimeType, nullptr}},
         {}},
        {FillBehaviorSetMusicTrackDecl,
         "SetMusicTrack",
         {0x71cc341a, 0x67e90703},
         CKCID_BEOBJECT,
         0,
         "Sets the music track",
         {"In"},
         {"Out"},
         {{"Music name", CKPGUID_STRING, nullptr}, {"Loop music", CKPGUID_BOOL, "FALSE"}},
         {},
         {}},
        {FillBehaviorRemoveMP3BlankDecl,
         "RemoveMP3Blank",
         {0x4f316090, 0x2ab50597},
         CKCID_WAVESOUND,
         0,
         "Remove the starting 'blank' and trailing 'blank'",
         {"In"},
         {"Out"},
         {},
         {},
         {}},
    };
    auto checkParams = [](const std::vector<CKParameterDeclaration> &got,
                          const std::vector<ExpectedParam> &want, const char *block) {
        // A failed assertion leaves only this lambda, not the test. It stops the loop from reading
        // past the end of a shorter list, and the remaining blocks are still checked.
        ASSERT_EQ(got.size(), want.size()) << block;
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].name, want[i].name) << block;
            EXPECT_EQ(got[i].type, want[i].type) << block << " " << want[i].name;
            EXPECT_EQ(got[i].hasDefault, want[i].defaultValue != nullptr) << block << " " << want[i].name;
            if (want[i].defaultValue) {
                EXPECT_EQ(got[i].defaultValue, want[i].defaultValue) << block << " " << want[i].name;
            }
        }
    };
    for (const ExpectedBlock &expected : expectedBlocks) {
        // The fill function hands over a new declaration, which is freed at the end of each round.
        // The prototype is reached through it and must not be used after that.
        std::unique_ptr<CKObjectDeclaration> od(expected.fill());
        EXPECT_STREQ(od->GetName(), expected.name);
        EXPECT_EQ(od->GetGuid(), expected.guid) << expected.name;
        // The outer parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(od->GetAuthorGuid(), (CKGUID{0x56495254, 0x4f4f4c53}));
        EXPECT_STREQ(od->GetAuthorName(), "Quarnell");
        EXPECT_EQ(od->GetVersion(), 0x10000u);
        EXPECT_EQ(od->GetType(), CKDLL_BEHAVIORPROTOTYPE);
        EXPECT_STREQ(od->GetCategory(), "Morvane/Sound");
        EXPECT_STREQ(od->GetDescription(), expected.description);
        EXPECT_EQ(od->GetCompatibleClassId(), expected.compatible) << expected.name;
        CKBehaviorPrototype *proto = od->GetProto();
        ASSERT_NE(proto, nullptr) << expected.name;
        EXPECT_STREQ(proto->GetName(), expected.name);
        EXPECT_EQ(proto->GetFlags(), CK_BEHAVIORPROTOTYPE_NORMAL);
        EXPECT_EQ(proto->GetBehaviorFlags(), expected.behaviorFlags) << expected.name;
        // The expected names are turned into strings so that the text is compared and not the
        // pointers.
        EXPECT_EQ(std::vector<std::string>(expected.inputs.begin(), expected.inputs.end()),
                  proto->GetInputs());
        EXPECT_EQ(std::vector<std::string>(expected.outputs.begin(), expected.outputs.end()),
                  proto->GetOutputs());
        checkParams(proto->GetInParameters(), expected.inParams, expected.name);
        checkParams(proto->GetOutParameters(), expected.outParams, expected.name);
        checkParams(proto->GetLocalParameters(), expected.locals, expected.name);
    }
    std::unique_ptr<CKObjectDeclaration> player(FillBehaviorSoundPlayerDecl());
    // The player has to hear of script deactivation and reset to stop or forget its sound, which
    // the callback test further down relies on.
    EXPECT_EQ(player->GetProto()->GetBehaviorCallbackMask(), CKCB_BEHAVIORALL);
}

TEST(SoundBlocks, FailedPrototypeCreationGivesMinusSix) {
    for (auto creator :
         {FillBehaviorSoundPlayerDecl, FillBehaviorPreloadSoundDecl, FillBehaviorGetSoundInfoDecl,
          FillBehaviorSetMusicTrackDecl, FillBehaviorRemoveMP3BlankDecl}) {
        std::unique_ptr<CKObjectDeclaration> od(creator());
        CKSetPrototypeCreationFailure(true);
        CKBehaviorPrototype *proto = nullptr;
        // An expectation rather than an assertion, so that the failure switch is turned off again
        // below even when the result is wrong; left on, it would spoil the prototypes made by
        // later tests.
        EXPECT_EQ(od->GetCreationFunction()(&proto), -6) << od->GetName();
        CKSetPrototypeCreationFailure(false);
    }
}

class SoundBlockTest : public SoundTest {
protected:
    CKBehavior *MakeBlock(CKObjectDeclaration *(*fill)(), CKBeObject *owner = nullptr) {
        // The prototype is reached through its declaration, so the declaration is kept for as long
        // as the fixture lives.
        m_Declarations.emplace_back(fill());
        CKBehaviorPrototype *proto = m_Declarations.back()->GetProto();
        // Every call makes a new script with the same name, which the expected log texts quote.
        // With two blocks in a test, the member points to the script of the last one.
        script = static_cast<CKBehavior *>(context.CreateObject(CKCID_BEHAVIOR, "Script01"));
        script->SetFlags(script->GetFlags() | CKBEHAVIOR_SCRIPT);
        auto *block = static_cast<CKBehavior *>(context.CreateObject(CKCID_BEHAVIOR, proto->GetName()));
        block->InitFromPrototype(proto);
        script->AddSubBehavior(block);
        // A group has no place in space, so the default owner gives a sound without a position.
        // Tests that need an entity or a wave as the target pass their own.
        if (!owner) {
            owner = static_cast<CKBeObject *>(context.CreateObject(CKCID_GROUP, "Owner"));
        }
        script->SetOwner(owner);
        return block;
    }
    static void SetText(CKBehavior *block, int param, const char *text) {
        // The size counts the closing zero, so "door.wav" is set with 9 bytes.
        block->GetInputParameter(param)->SetValue(text, static_cast<int>(std::strlen(text)) + 1);
    }
    static void SetBool(CKBehavior *block, int param, bool value) {
        // The parameter is set from raw bytes, so the value is first brought to the engine's own
        // boolean type, which need not have the size of a C++ bool.
        const CKBOOL v = value ? 1 : 0;
        block->GetInputParameter(param)->SetValue(&v, sizeof v);
    }
    static void SetFloat(CKBehavior *block, int param, float value) {
        block->GetInputParameter(param)->SetValue(&value, sizeof value);
    }
    // The local "Sound" holds the started sound's serial.
    static std::uint64_t LocalSerial(CKBehavior *block) {
        // Zero means that the block holds no sound, the value it also goes back to when a sound
        // has ended.
        std::uint64_t serial = 0;
        block->GetLocalParameterValue(0, &serial);
        return serial;
    }
    static CMorvaneSound *LocalSound(CKBehavior *block) {
        // Goes through the manager on each call, so a sound that has been deleted is not reached
        // through an old pointer.
        return g_SoundManager.FindSound(LocalSerial(block));
    }
    static bool Started(CKBehavior *block) {
        CKBOOL started = 0;
        block->GetLocalParameterValue(1, &started);
        return started != 0;
    }
    // One frame: the engine's buffers, the block, then the game's pump.
    int Run(CKBehavior *block, float ms = 20.0f) {
        // The order decides when an ending is seen. Buffers advance first, so the block sees the
        // new time; both outputs are cleared, so a test sees only what this frame fired; the
        // manager deletes ended sounds last, so the block notices one frame later. It clears two
        // outputs and so suits the player, while the blocks with a single output are executed
        // directly.
        backend.Frame(ms);
        block->ActivateOutput(0, false);
        block->ActivateOutput(1, false);
        const int result = block->Execute(ms);
        g_SoundManager.Process();
        return result;
    }

    CKBehavior *script = nullptr;
    std::vector<std::unique_ptr<CKObjectDeclaration>> m_Declarations;
};

TEST_F(SoundBlockTest, OneShotPlaysToItsEndThenFiresSoundFinish) {
    backend.AddFile("door.wav", 22050, 1, 2205); // 100 ms
    CKBehavior *block = MakeBlock(FillBehaviorSoundPlayerDecl);
    SetText(block, 0, "door.wav");
    block->ActivateInput(0);
    EXPECT_EQ(Run(block), CKBR_ACTIVATENEXTFRAME);
    EXPECT_TRUE(block->IsOutputActive(0));
    EXPECT_FALSE(block->IsOutputActive(1));
    CMorvaneSound *sound = LocalSound(block);
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(Started(block));
    EXPECT_TRUE(g_SoundManager.HasSound(sound));
    // Counts the start and each later run that asks for another frame. The sound does not exist
    // yet when the first run advances the buffers, so runs 2 to 6 play 5 x 20 = 100 ms. The
    // seventh run finds the sound gone and ends the loop uncounted, which leaves 6.
    int frames = 1;
    while (Run(block) == CKBR_ACTIVATENEXTFRAME) {
        EXPECT_FALSE(block->IsOutputActive(1));
        // Fails the test instead of looping for ever when the sound never ends.
        ASSERT_LT(++frames, 50);
    }
    // 100 ms of sound in 20 ms frames: the manager deletes it after the fifth
    // frame and the block notices at the sixth.
    EXPECT_EQ(frames, 6);
    EXPECT_TRUE(block->IsOutputActive(1));
    EXPECT_EQ(LocalSerial(block), 0u);
    EXPECT_FALSE(Started(block));
    EXPECT_TRUE(g_SoundManager.GetSounds().empty());
}

TEST_F(SoundBlockTest, AFinishedSoundIsNotMistakenForANewerOneInItsMemory) {
    // The manager deletes the first block's sound; the second block's sound
    // is allocated right after, of the same size, and may well get the same
    // address. The first block must see its own sound gone and leave the
    // other one playing.
    backend.AddFile("door.wav", 22050, 1, 2205); // 100 ms
    backend.AddFile("hum.wav", 22050, 1, 2205);
    CKBehavior *once = MakeBlock(FillBehaviorSoundPlayerDecl);
    SetText(once, 0, "door.wav");
    CKBehavior *looping = MakeBlock(FillBehaviorSoundPlayerDecl);
    SetText(looping, 0, "hum.wav");
    SetBool(looping, 1, true);
    once->ActivateInput(0);
    // The list is also empty before the first run, hence the extra condition for frame 0. The loop
    // stops as soon as the manager has deleted the sound, before the first block is executed
    // again, so that block still holds the old serial.
    for (int frame = 0; !g_SoundManager.GetSounds().empty() || frame == 0; ++frame) {
        ASSERT_EQ(Run(once), CKBR_ACTIVATENEXTFRAME) << frame;
        ASSERT_LT(frame, 50);
    }
    ASSERT_NE(LocalSerial(once), 0u); // not noticed yet

    looping->ActivateInput(0);
    // Executed directly and not through Run, so that nothing else happens between the deletion of
    // the first sound and the creation of the second.
    ASSERT_EQ(looping->Execute(20.0f), CKBR_ACTIVATENEXTFRAME);
    CMorvaneSound *hum = LocalSound(looping);
    ASSERT_NE(hum, nullptr);
    // Run would clear this output; with a direct execute it has to be done by hand, or an old
    // signal could pass for a new one.
    once->ActivateOutput(1, false);
    EXPECT_EQ(once->Execute(20.0f), CKBR_OK);
    EXPECT_TRUE(once->IsOutputActive(1));
    EXPECT_EQ(LocalSerial(once), 0u);
    ASSERT_EQ(g_SoundManager.GetSounds().size(), 1u);
    // The first block finished without touching the newer sound. Had it kept an address, it could
    // have taken this sound for its own, and stopped it or waited on it.
    EXPECT_EQ(g_SoundManager.GetSounds()[0], hum);
    EXPECT_TRUE(hum->IsPlaying());
    looping->ActivateOutput(1, false);
    EXPECT_EQ(Run(looping), CKBR_ACTIVATENEXTFRAME);
    EXPECT_FALSE(looping->IsOutputActive(1));
}

TEST_F(SoundBlockTest, LoopingPlaysUntilStopped) {
    backend.AddFile("hum.wav", 22050, 1, 2205);
    CKBehavior *block = MakeBlock(FillBehaviorSoundPlayerDecl);
    SetText(block, 0, "hum.wav");
    SetBool(block, 1, true);
    block->ActivateInput(0);
    // 40 frames of 20 ms are about eight times the length of the 100 ms wave, so a sound that
    // played only once would have ended long before.
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(Run(block), CKBR_ACTIVATENEXTFRAME) << i;
        EXPECT_FALSE(block->IsOutputActive(1));
    }
    // The gain follows the parameter every frame.
    SetFloat(block, 3, 0.5f);
    Run(block);
    // The volume is logarithmic: -301 agrees with 1000 x log10(0.5) = -301.03 as a whole number.
    // It changes although the sound was started at full gain.
    EXPECT_EQ(backend.LiveDuplicates().at(0)->GetVolume(), -301);
    // Stop ends the sound in the same run, and both outputs fire, so a script waiting on either
    // one goes on.
    block->ActivateInput(1);
    EXPECT_EQ(Run(block), CKBR_OK);
    EXPECT_TRUE(block->IsOutputActive(0));
    EXPECT_TRUE(block->IsOutputActive(1));
    EXPECT_TRUE(g_SoundManager.GetSounds().empty());
}

TEST_F(SoundBlockTest, FireAndForgetFinishesAtOnceWhileTheSoundPlaysOn) {
    backend.AddFile("bell.wav", 22050, 1, 22050);
    CKBehavior *block = MakeBlock(FillBehaviorSoundPlayerDecl);
    SetText(block, 0, "bell.wav");
    SetBool(block, 2, true);
    block->ActivateInput(0);
    // The wave lasts a second and only one frame has passed, so the finish signal does not mean
    // that the sound has ended. The block drops its serial and asks for no further frame, and from
    // here the manager alone looks after the sound.
    EXPECT_EQ(Run(block), CKBR_OK);
    EXPECT_TRUE(block->IsOutputActive(0));
    EXPECT_TRUE(block->IsOutputActive(1));
    EXPECT_EQ(LocalSerial(block), 0u);
    ASSERT_EQ(g_SoundManager.GetSounds().size(), 1u);
    EXPECT_TRUE(g_SoundManager.GetSounds()[0]->IsPlaying());
}

TEST_F(SoundBlockTest, LoopWithFireAndForgetIsRefused) {
    backend.AddFile("bell.wav", 22050, 1, 22050);
    CKBehavior *block = MakeBlock(FillBehaviorSoundPlayerDecl);
    SetText(block, 0, "bell.wav");
    SetBool(block, 1, true);
    SetBool(block, 2, true);
    block->ActivateInput(0);
    // Discards what was captured during the setup, since the comparison below is with the whole
    // text.
    capture.Take();
    EXPECT_EQ(Run(block), CKBR_OK);
    EXPECT_EQ(capture.Take(),
              "Assert: SoundPlayer in script Script01: you cannot have LOOP and FIRE AND FORGET!\n");
    // A refused start still fires both outputs, so the script is not left waiting for a sound that
    // never comes.
    EXPECT_TRUE(block->IsOutputActive(0));
    EXPECT_TRUE(block->IsOutputActive(1));
    EXPECT_TRUE(g_SoundManager.GetSounds().empty());
}

TEST_F(SoundBlockTest, StartWaitsForACamera) {
    backend.AddFile("bird.wav", 22050, 1, 22050);
    backend.SetCamera(false);
    CKBehavior *block = MakeBlock(FillBehaviorSoundPlayerDecl);
    SetText(block, 0, "bird.wav");
    block->ActivateInput(0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Run(block), CKBR_ACTIVATENEXTFRAME);
        // The input stays active while the block waits, so the start is tried again each frame
        // without a new signal. It is cleared only in the run that creates the sound.
        EXPECT_TRUE(block->IsInputActive(0));
        EXPECT_FALSE(block->IsOutputActive(0));
        EXPECT_TRUE(g_SoundManager.GetSounds().empty());
    }
    backend.SetCamera(true);
    EXPECT_EQ(Run(block), CKBR_ACTIVATENEXTFRAME);
    EXPECT_FALSE(block->IsInputActive(0));
    EXPECT_TRUE(block->IsOutputActive(0));
    EXPECT_EQ(g_SoundManager.GetSounds().size(), 1u);
}

TEST_F(SoundBlockTest, TargetEntityMakesAPositionalSound) {
    backend.AddFile("river.wav", 22050, 1, 22050);
    auto *entity = static_cast<CKBeObject *>(context.CreateObject(CKCID_3DENTITY, "Fountain"));
    backend.SetEntityPosition(CKCast<CK3dEntity>(entity, CKCID_3DENTITY), {0.0f, 0.0f, 7.0f});
    CKBehavior *block = MakeBlock(FillBehaviorSoundPlayerDecl, entity);
    SetText(block, 0, "river.wav");
    // Looping is on, so the finish at the end of this test can come only from the removal and not
    // from the wave running out.
    SetBool(block, 1, true);
    block->ActivateInput(0);
    Run(block);
    CMorvaneSound *sound = LocalSound(block);
    ASSERT_NE(sound, nullptr);
    // The two pointers have different static types, so they are compared as plain addresses.
    EXPECT_EQ(static_cast<void *>(sound->GetEntity()), static_cast<void *>(entity));
    EXPECT_EQ(backend.GetWaveType(sound->GetWaveSound()), kWaveTypePoint);
    EXPECT_EQ(static_cast<FakeBuffer *>(sound->GetOwnBuffer())->Get3dPosition().z, 7.0f);
    // A scene change drops it with the other positional sounds.
    g_SoundManager.RemovePositionalSounds();
    EXPECT_EQ(Run(block), CKBR_OK);
    EXPECT_TRUE(block->IsOutputActive(1));
}

TEST_F(SoundBlockTest, RandomPitchWithinTheVariance) {
    backend.AddFile("step.wav", 22050, 1, 22050);
    CKBehavior *block = MakeBlock(FillBehaviorSoundPlayerDecl);
    SetText(block, 0, "step.wav");
    // Fire and forget lets the block start again in each round while the earlier sounds play on.
    // Ten rounds take 200 ms and the wave lasts a second, so all ten buffers are still live when
    // they are counted.
    SetBool(block, 2, true);
    SetFloat(block, 5, 0.1f);
    for (int i = 0; i < 10; ++i) {
        block->ActivateInput(0);
        Run(block);
    }
    ASSERT_EQ(backend.LiveDuplicates().size(), 10u);
    std::set<std::uint32_t> rates;
    for (FakeBuffer *b : backend.LiveDuplicates()) {
        // With a variance of 0.1 the pitch stays between 0.9 and 1.1, and 22050 x 0.9 = 19845,
        // 22050 x 1.1 = 24255.
        EXPECT_GE(b->GetFrequency(), 19845u);
        EXPECT_LE(b->GetFrequency(), 24255u);
        rates.insert(b->GetFrequency());
    }
    // Asks for more than 5 different rates among 10, since random draws may repeat; a fixed pitch
    // would give just one.
    EXPECT_GT(rates.size(), 5u);
}

TEST_F(SoundBlockTest, MismatchedSoundIsStoppedNotLeftPlaying) {
    // The file is missing: the 2D sound falls back to the looping silence,
    // whose name never matches the parameter.
    backend.AddFile("silence.wav", 22050, 1, 2205);
    CKBehavior *block = MakeBlock(FillBehaviorSoundPlayerDecl);
    SetText(block, 0, "missing.wav");
    // A looping sound does not run out by itself, so one left behind here would still be in the
    // manager and among the live buffers checked below.
    SetBool(block, 1, true);
    block->ActivateInput(0);
    EXPECT_EQ(Run(block), CKBR_OK);
    EXPECT_TRUE(block->IsOutputActive(1));
    EXPECT_TRUE(g_SoundManager.GetSounds().empty());
    EXPECT_TRUE(backend.LiveDuplicates().empty());
}

TEST_F(SoundBlockTest, AmbientSoundsAreSkippedShortOfMemory) {
    g_LowMemory = true;
    // The file is there, so a missing wave cannot explain the silence. The empty list of wave
    // names at the end shows that the skip comes before loading, and the empty capture that it is
    // not reported.
    backend.AddFile("a_wind.wav", 22050, 1, 22050);
    CKBehavior *block = MakeBlock(FillBehaviorSoundPlayerDecl);
    SetText(block, 0, "a_wind.wav");
    block->ActivateInput(0);
    capture.Take();
    EXPECT_EQ(Run(block), CKBR_OK);
    EXPECT_TRUE(g_SoundManager.GetSounds().empty());
    EXPECT_EQ(capture.Take(), "");
    EXPECT_TRUE(backend.WaveNames().empty());
}

TEST_F(SoundBlockTest, StartLoggedWhileSoundDebugIsOn) {
    backend.AddFile("tick.wav", 22050, 1, 22050);
    CKBehavior *block = MakeBlock(FillBehaviorSoundPlayerDecl);
    SetText(block, 0, "tick.wav");
    // A global switch, turned off again straight after the run so that it does not reach other
    // tests.
    g_SoundDebug = true;
    block->ActivateInput(0);
    capture.Take();
    Run(block);
    g_SoundDebug = false;
    EXPECT_EQ(capture.Take(),
              "SoundPlayer: Starting sound 'tick.wav' from script 'Script01'. Fire&Forget=0\n");
}

TEST_F(SoundBlockTest, ScriptDeactivationStopsTheSoundAndResetOnlyForgetsIt) {
    backend.AddFile("loop.wav", 22050, 1, 2205);
    CKBehavior *block = MakeBlock(FillBehaviorSoundPlayerDecl);
    SetText(block, 0, "loop.wav");
    SetBool(block, 1, true);
    block->ActivateInput(0);
    Run(block);
    ASSERT_EQ(g_SoundManager.GetSounds().size(), 1u);
    // Deactivation stops the sound itself and empties the manager, and the block can then be
    // started again through its first input.
    block->CallCallbackFunction(CKM_BEHAVIORDEACTIVATESCRIPT);
    EXPECT_TRUE(g_SoundManager.GetSounds().empty());
    EXPECT_EQ(LocalSerial(block), 0u);

    block->ActivateInput(0);
    Run(block);
    ASSERT_EQ(g_SoundManager.GetSounds().size(), 1u);
    block->CallCallbackFunction(CKM_BEHAVIORRESET);
    EXPECT_EQ(LocalSerial(block), 0u);
    EXPECT_FALSE(Started(block));
    EXPECT_EQ(g_SoundManager.GetSounds().size(), 1u); // the manager's reset takes it
}

TEST_F(SoundBlockTest, PreloadSoundLoadsTheWave) {
    backend.AddFile("Steps.wav", 22050, 1, 100);
    CKBehavior *block = MakeBlock(FillBehaviorPreloadSoundDecl);
    SetText(block, 0, "Steps.wav");
    block->ActivateInput(0);
    EXPECT_EQ(block->Execute(0), CKBR_OK);
    EXPECT_TRUE(block->IsOutputActive(0));
    EXPECT_FALSE(block->IsInputActive(0));
    // The wave is found without the extension and in lower case, although the file was given as
    // "Steps.wav".
    const WaveHandle wave = backend.FindWave("steps");
    ASSERT_TRUE(wave);
    // The second parameter is not set here, so the positional type comes from its declared
    // default, TRUE.
    EXPECT_EQ(backend.GetWaveType(wave), kWaveTypePoint);
}

TEST_F(SoundBlockTest, GetSoundInfoGivesTheLengthInMs) {
    backend.AddFile("speech.wav", 22050, 1, 33075); // 1.5 s
    CKBehavior *block = MakeBlock(FillBehaviorGetSoundInfoDecl);
    SetText(block, 0, "speech.wav");
    block->ActivateInput(0);
    EXPECT_EQ(block->Execute(0), CKBR_OK);
    EXPECT_TRUE(block->IsOutputActive(0));
    float length = 0;
    block->GetOutputParameterValue(0, &length);
    // 33075 samples at 22050 per second are 1.5 s, or 1500 ms.
    EXPECT_FLOAT_EQ(length, 1500.0f);
    // Nothing to load: length 0, still done.
    SetText(block, 0, "nothing.wav");
    block->ActivateOutput(0, false);
    block->ActivateInput(0);
    EXPECT_EQ(block->Execute(0), CKBR_OK);
    block->GetOutputParameterValue(0, &length);
    // The output held 1500 from the first run, so a zero shows that the block writes it even when
    // nothing was loaded.
    EXPECT_EQ(length, 0.0f);
    EXPECT_TRUE(block->IsOutputActive(0));
}

TEST_F(SoundBlockTest, SetMusicTrackChangesTheMusic) {
    backend.AddFile("theme.wav", 22050, 1, 22050);
    CKBehavior *block = MakeBlock(FillBehaviorSetMusicTrackDecl);
    // The track is named without its extension, and the manager reports the same short name back.
    SetText(block, 0, "theme");
    SetBool(block, 1, true);
    block->ActivateInput(0);
    EXPECT_EQ(block->Execute(0), CKBR_OK);
    EXPECT_TRUE(block->IsOutputActive(0));
    ASSERT_NE(g_SoundManager.GetMusic(), nullptr);
    EXPECT_EQ(g_SoundManager.GetMusicName(), "theme");
    EXPECT_TRUE(backend.GetWaveLoopMode(g_SoundManager.GetMusic()->GetWaveSound()));
}

class RemoveMP3BlankTest : public SoundBlockTest {
protected:
    // An engine wave object that the fake back end plays the file for.
    CKBehavior *BlockOn(const char *name, std::vector<std::int16_t> samples, int channels = 1,
                        int bits = 16) {
        // The name ties three things together: the file, the engine object and the wave in the
        // back end. The trimmed copy is then looked up as the same name with "_New" added.
        backend.AddFile(std::string(name) + ".wav", 22050, channels, std::move(samples), bits);
        target = CKCast<CKWaveSound>(context.CreateObject(CKCID_WAVESOUND, name), CKCID_WAVESOUND);
        targetWave = backend.AddExternalWave(target, name, std::string(name) + ".wav");
        CKBehavior *block = MakeBlock(FillBehaviorRemoveMP3BlankDecl, target);
        block->ActivateInput(0);
        return block;
    }
    std::vector<std::int16_t> Pcm(WaveHandle wave) {
        const auto bytes = backend.LockWave(wave);
        // The lock gives bytes and each sample has two, so 6 bytes become 3 samples; it suits
        // 16-bit waves only.
        std::vector<std::int16_t> s(bytes.size() / 2);
        std::memcpy(s.data(), bytes.data(), bytes.size());
        return s;
    }
    CKWaveSound *target = nullptr;
    WaveHandle targetWave;
};

TEST_F(RemoveMP3BlankTest, CopiesTheHeardPartIntoANewWave) {
    const std::vector<std::int16_t> source = {0, 5, -300, 1000, 20, -2000, 356, 0};
    CKBehavior *block = BlockOn("voice", source);
    backend.SetWaveLoopMode(targetWave, true);
    EXPECT_EQ(block->Execute(0), CKBR_OK);
    EXPECT_TRUE(block->IsOutputActive(0));
    const WaveHandle copy = backend.FindWave("voice_New");
    ASSERT_TRUE(copy);
    // The copy runs from the first loud sample to the last. -300 and 356 count as quiet and are
    // cut at the ends, -2000 counts as loud despite its sign, and the quiet 20 stays because it
    // lies between two loud ones.
    EXPECT_EQ(Pcm(copy), (std::vector<std::int16_t>{1000, 20, -2000}));
    EXPECT_TRUE(backend.GetWaveLoopMode(copy));
    EXPECT_EQ(backend.GetWaveFormat(copy).sampleRate, 22050);
    // The source keeps every sample.
    EXPECT_EQ(Pcm(targetWave), source);
}

TEST_F(RemoveMP3BlankTest, TheNewWaveJoinsTheLevelButNoScene) {
    CKBehavior *block = BlockOn("voice", {0, 5, 1000, 0});
    EXPECT_EQ(block->Execute(0), CKBR_OK);
    const WaveHandle copy = backend.FindWave("voice_New");
    ASSERT_TRUE(copy);
    // The copy is registered with the level exactly once, and the list for level and scene
    // together stays empty.
    EXPECT_EQ(backend.levelOnly, std::vector<WaveHandle>{copy});
    EXPECT_TRUE(backend.levelAndScene.empty());
}

TEST_F(RemoveMP3BlankTest, QuietWaveGivesOneSampleAndStereoKeepsItsChannels) {
    // A hundred samples of value 100, none loud enough to mark a start or an end. The copy is then
    // a single mono sample of 2 bytes and not an empty wave.
    CKBehavior *quiet = BlockOn("hush", std::vector<std::int16_t>(100, 100));
    EXPECT_EQ(quiet->Execute(0), CKBR_OK);
    EXPECT_EQ(backend.GetWaveSize(backend.FindWave("hush_New")), 2u);

    // Frames (L,R): the loud samples are a right one and a left one.
    CKBehavior *stereo = BlockOn("duet", {0, 0, 0, 900, 5, 6, 800, 0, 0, 0}, 2);
    EXPECT_EQ(stereo->Execute(0), CKBR_OK);
    EXPECT_EQ(Pcm(backend.FindWave("duet_New")), (std::vector<std::int16_t>{0, 900, 5, 6, 800, 0}));
}

TEST_F(RemoveMP3BlankTest, NothingToTrimCopiesNothing) {
    // The first and last samples are both loud, so the heard part is the whole wave. No copy is
    // made, yet the block still succeeds and fires its output.
    CKBehavior *block = BlockOn("loud", {1000, -1000, 2000});
    EXPECT_EQ(block->Execute(0), CKBR_OK);
    EXPECT_TRUE(block->IsOutputActive(0));
    EXPECT_FALSE(backend.FindWave("loud_New"));
}

TEST_F(RemoveMP3BlankTest, RefusesEightBitWavesAndMissingTargets) {
    CKBehavior *block = BlockOn("old", {0, 1000, 0}, 1, 8);
    EXPECT_EQ(block->Execute(0), CKBR_PARAMETERERROR);
    EXPECT_FALSE(block->IsOutputActive(0));
    EXPECT_FALSE(backend.FindWave("old_New"));
    // The wave is locked before its format is refused, and this shows that the lock is given back
    // on that path too.
    EXPECT_EQ(backend.unlocks, 1);

    backend.FailWaveLocks(true);
    CKBehavior *locked = BlockOn("held", {0, 1000, 0});
    EXPECT_EQ(locked->Execute(0), CKBR_PARAMETERERROR);

    // With no target passed, the owner is the default group, which is not a wave. The block must
    // refuse it with the same result as the two cases above.
    CKBehavior *orphan = MakeBlock(FillBehaviorRemoveMP3BlankDecl);
    orphan->ActivateInput(0);
    EXPECT_EQ(orphan->Execute(0), CKBR_PARAMETERERROR);
}

} // namespace
} // namespace testing_support
