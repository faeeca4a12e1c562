// Lines of dialogue: which text a line with variants says, and who says it.

#include "PersoFixture.h"

#include "plugin/characters/Nirelia.h"
#include "plugin/characters/PersoManager.h"
#include "plugin/characters/SpokenLine.h"
#include "plugin/tables/ArrayManager.h"
#include "support/GameTables.h"

#include "engine/CKDataArray.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace perso_testing;

// Rows of the character table.
enum Speaker { kPhone, kHeroine, kKeeper, kStranger };

// A global, since the phone line player is a plain function that can't carry state; cleared before
// each test and each case.
std::vector<std::pair<const CSpokenLine *, std::string>> g_PhoneCalls;

void RecordPhoneLine(CSpokenLine *line, const char *speaker) {
    // A std::string can't be built from a null pointer, so an absent speaker is recorded as "".
    g_PhoneCalls.emplace_back(line, speaker ? speaker : "");
}

class SpokenLineTest : public PersoFixture {
protected:
    // The order matters: the tables are made, then filled, and only then does FindArrays() look
    // them up. The names go in the order of the Speaker values, which serve as row numbers, and
    // greeting must stay row 0 with hello1 in row 1, as the tests use those numbers.
    void SetUp() override {
        PersoFixture::SetUp();
        testing_support::CreateGameTables(context);
        for (const char *name : {"cellulaire", "nirel", "keeper", "stranger"})
            AddString("PersoArray", name, nullptr);
        // Row 0 lists its variants, split at blanks, ';' and line ends.
        AddString("TextArray", "greeting", "#hello1 hello2;\r\nhello3");
        for (const char *id : {"hello1", "hello2", "hello3"})
            AddString("TextArray", id, id);
        g_ArrayManager.FindArrays();
        SetPhoneLinePlayer(RecordPhoneLine);
        g_PhoneCalls.clear();
    }
    // The player is global too and would otherwise still be set after this test.
    void TearDown() override { SetPhoneLinePlayer(nullptr); }

    // Column 0 takes the id, column 1 the text; a null text leaves column 1 unset.
    void AddString(const char *table, const char *id, const char *text) {
        auto *array = static_cast<CKDataArray *>(context.GetObjectByNameAndClass(table, CKCID_DATAARRAY));
        const int row = array->AddRow();
        array->SetElementStringValue(row, 0, id);
        if (text)
            array->SetElementStringValue(row, 1, text);
    }
    // A registered character of that name; the registry owns it.
    CPerso *Registered(const char *name, bool active) {
        auto *engine = static_cast<CKCharacter *>(context.CreateObject(CKCID_CHARACTER, name));
        auto *perso = new CPerso;
        perso->AttachCharacter(engine);
        g_PersoManager.AddPerso(perso);
        perso->SetActive(active);
        return perso;
    }
};

TEST_F(SpokenLineTest, VariantsComeInTurnThenAtRandom) {
    CSpokenLine line(0, kStranger, -1, -1, 0, 0);
    std::vector<std::string> said;
    for (int play = 0; play < 3; ++play) {
        line.PickVariant();
        said.push_back(g_ArrayManager.GetGameStringIdFromIndex(line.GetTextRow()));
    }
    EXPECT_EQ(said, (std::vector<std::string>{"hello1", "hello2", "hello3"}));
    const std::set<std::string> variants{"hello1", "hello2", "hello3"};
    // The order is no longer fixed, so only membership is checked. GetTextRow() now gives a
    // variant's row, so the line has to remember the row that holds the list.
    for (int play = 0; play < 10; ++play) {
        line.PickVariant();
        EXPECT_TRUE(variants.contains(g_ArrayManager.GetGameStringIdFromIndex(line.GetTextRow())));
    }
    // A plain text has no variants: the line keeps its own row.
    CSpokenLine plain(1, kStranger, -1, -1, 0, 0);
    plain.PickVariant();
    EXPECT_EQ(plain.GetTextRow(), 1);
}

TEST_F(SpokenLineTest, PlayGoesToTheSpeakerHereElseToThePhone) {
    // Active and bearing the phone's name, yet it must never get the line.
    CPerso *phoneNamed = Registered("cellulaire", true);
    CPerso *keeper = Registered("keeper", true);
    struct Case {
        const char *name;
        Speaker speaker;
        bool keeperActive;
        const char *phoneSpeaker; // null: said here
    };
    const Case cases[] = {
        {"the phone, even with a character of its name", kPhone, true, "cellulaire"},
        {"the heroine, without her character", kHeroine, true, nullptr},
        {"an active character", kKeeper, true, nullptr},
        {"an inactive character", kKeeper, false, "keeper"},
        {"a character who is not here", kStranger, true, "stranger"},
    };
    for (const Case &c : cases) {
        // The keeper serves all cases, so its flag is set anew for each.
        keeper->SetActive(c.keeperActive);
        g_PhoneCalls.clear();
        // The text row is -1: only the way the line goes is tested.
        CSpokenLine line(-1, c.speaker, -1, -1, 0, 0);
        line.Play();
        if (c.phoneSpeaker) {
            // An ASSERT, since the next lines read element 0.
            ASSERT_EQ(g_PhoneCalls.size(), 1u) << c.name;
            EXPECT_EQ(g_PhoneCalls[0].first, &line) << c.name;
            EXPECT_EQ(g_PhoneCalls[0].second, c.phoneSpeaker) << c.name;
        } else {
            EXPECT_TRUE(g_PhoneCalls.empty()) << c.name;
        }
        // For the phone and the stranger this is the keeper, who must not have taken the line in
        // their place.
        CPerso *speaker = c.speaker == kHeroine ? &g_Nirelia : keeper;
        EXPECT_EQ(speaker->GetLine() == &line, c.phoneSpeaker == nullptr) << c.name;
        EXPECT_EQ(phoneNamed->GetLine(), nullptr) << c.name;
    }
}

} // namespace
