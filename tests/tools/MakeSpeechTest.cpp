// make_speech reads a line of the string table aloud into a WAV file.

#include "engine/VxSoundData.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// Runs the tool through the shell and returns its exit code, or -1 when it did not exit normally.
// Single quotes keep spaces, dollar signs and backquotes in a word literal, so the words
// themselves must hold no single quote.
int MakeSpeech(const fs::path &table, const std::string &id, const fs::path &out) {
    std::string command;
    for (const std::string &word : {std::string(MAKE_SPEECH), table.string(), id, out.string()}) {
        command += '\'';
        command += word;
        command += "' ";
    }
    command += "2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Speech: a second or so of sound, with loud stretches (not a file of silence).
void ExpectSpeech(const fs::path &wav, double minSeconds) {
    const std::optional<VxSoundData> sound = VxLoadSoundFile(wav);
    ASSERT_TRUE(sound) << wav;
    EXPECT_GE(sound->LengthMs(), minSeconds * 1000);
    // Samples swing to both sides of zero, so the peak is sought by magnitude: -3000 counts as
    // louder than 2500.
    const auto loudest = std::max_element(sound->samples.begin(), sound->samples.end(),
                                          [](auto a, auto b) { return std::abs(a) < std::abs(b); });
    EXPECT_GT(std::abs(*loudest), 2000);
}

TEST(MakeSpeech, SpeaksTheLineOfItsIdWhateverTheTextHolds) {
    testing_support::TempFolder folder;
    const fs::path table = folder.Write("string.txt", "# lines\n"
                                                      "keeper_hello Good evening. The lighthouse is closed.\n"
                                                      "dash -v xx --help; $(touch oops) `touch oops`\n");
    // The id is asked for in capitals while the table has it in small letters, so the lookup must
    // ignore case. The assertion stops the test before it reads a file that was not written.
    ASSERT_EQ(MakeSpeech(table, "KEEPER_HELLO", folder.Path() / "hello.wav"), 0);
    ExpectSpeech(folder.Path() / "hello.wav", 1.0);
    // Options and shell words in a line are only read aloud.
    ASSERT_EQ(MakeSpeech(table, "dash", folder.Path() / "dash.wav"), 0);
    ExpectSpeech(folder.Path() / "dash.wav", 1.0);
    // A shell that ran the line's text would create the file in its current folder, which it
    // inherits from this test, so that folder is checked as well as the temporary one.
    EXPECT_FALSE(fs::exists(folder.Path() / "oops"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "oops"));
}

// Four ways to fail, each with exit code 1: an id not in the table, an id without text, a missing
// table, and an output folder that does not exist.
TEST(MakeSpeech, AnUnknownIdOrTableWritesNothing) {
    testing_support::TempFolder folder;
    const fs::path table = folder.Write("string.txt", "known Some words.\nempty\n");
    EXPECT_EQ(MakeSpeech(table, "unknown", folder.Path() / "a.wav"), 1);
    EXPECT_EQ(MakeSpeech(table, "empty", folder.Path() / "b.wav"), 1);
    EXPECT_EQ(MakeSpeech(folder.Path() / "missing.txt", "known", folder.Path() / "c.wav"), 1);
    EXPECT_EQ(MakeSpeech(table, "known", folder.Path() / "no folder" / "d.wav"), 1);
    // The table must be the only entry left, which also rules out partly written files and a newly
    // created output folder.
    for (const fs::directory_entry &entry : fs::directory_iterator(folder.Path()))
        EXPECT_EQ(entry.path().filename(), "string.txt");
}

} // namespace
