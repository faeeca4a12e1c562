/*
 * Covers the text sources from which the table files are built. Global lists are parsed into a
 * GlobalListsFile, strings into entries that can be encoded and read back with ReadStringFile.
 * Both parsers return false for a bad line and report its number and, for global lists, a checked
 * message through SourceError.
 */
#include "tools/tables/TableSources.h"

#include "plugin/tables/StringFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TableSourcesTest, ConceptRowsDefaultToOnePastTheHighest) {
    GlobalListsFile file;
    tables::SourceError error;
    ASSERT_TRUE(tables::ParseGlobalListsSource("dialog d\nconcept a\nconcept b 7\ndialog e\nconcept c\n"
                                               "concept d 2\nconcept e\n",
                                               file, error))
        << error.message;
    ASSERT_EQ(file.dialogs.size(), 2u);
    // The highest row is tracked across dialogs: a starts at 0, b asks for 7, so c gets 8. The
    // explicit 2 of d does not lower the highest, and e gets 9.
    EXPECT_EQ(file.dialogs[0].concepts[0].row, 0);
    EXPECT_EQ(file.dialogs[0].concepts[1].row, 7);
    EXPECT_EQ(file.dialogs[1].concepts[0].row, 8);
    EXPECT_EQ(file.dialogs[1].concepts[1].row, 2);
    EXPECT_EQ(file.dialogs[1].concepts[2].row, 9);
}

TEST(TableSourcesTest, BadLinesAreRefusedWithTheirLineNumber) {
    struct Case {
        const char *source;
        int line;
    };
    // Comment and blank lines count towards the line number, hence 4 in the first case. An anim
    // needs a character above it and a concept needs a dialog, so either is refused as the first
    // line.
    const Case cases[] = {
        {"expression a\n# note\n\nexpresion b\n", 4},
        {"expression 123456789012345678901234\n", 1},
        {"item key\n", 1},
        {"item key one\n", 1},
        {"item key 99999999999\n", 1},
        {"character a 256 0 0\n", 1},
        {"anim a 1\n", 1},
        {"concept a 1\n", 1},
        {"dialog d\nconcept a -1\n", 2},
        {"scene 1 0 nowhere 1.0\n", 1},
        {"scene 1 0 0 wide\n", 1},
        {"area \"open\n", 1},
        {"expression a b\n", 1},
    };
    for (const Case &c : cases) {
        GlobalListsFile file;
        tables::SourceError error;
        EXPECT_FALSE(tables::ParseGlobalListsSource(c.source, file, error)) << c.source;
        EXPECT_EQ(error.line, c.line) << c.source;
        EXPECT_FALSE(error.message.empty());
    }
}

TEST(TableSourcesTest, StringSourceTakesTheRestOfTheLineAsText) {
    std::vector<tables::StringEntry> strings;
    tables::SourceError error;
    // Only one space separates id and text, so the second space after ID_C stays in the text. A #
    // starts a comment at the beginning of a line but is plain text after an id.
    ASSERT_TRUE(tables::ParseStringSource("# comment\r\nID_A Text A\r\nid_b\nID_C  two\\nlines \\\\ \\x8e\n"
                                          "ID_Var #ID_V1 ID_V2\n",
                                          strings, error))
        << error.message;
    ASSERT_EQ(strings.size(), 4u);
    EXPECT_EQ(strings[0].id, "ID_A");
    EXPECT_EQ(strings[0].text, "Text A");
    EXPECT_EQ(strings[1].text, "");
    EXPECT_EQ(strings[2].text, " two\nlines \\ \x8e");
    EXPECT_EQ(strings[3].text, "#ID_V1 ID_V2");

    std::vector<std::uint8_t> bytes = tables::EncodeStringFile(strings);
    std::vector<StringFileRecord> read = ReadStringFile(bytes);
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read[2].text, strings[2].text);
}

TEST(TableSourcesTest, BadEscapesAreRefused) {
    // An escaped zero byte has to be refused because a zero ends the text in the encoded file.
    for (const char *source : {"a \\q\n", "a \\x00\n", "a \\x4\n", "a end\\\n"}) {
        std::vector<tables::StringEntry> strings;
        tables::SourceError error;
        EXPECT_FALSE(tables::ParseStringSource(source, strings, error)) << source;
        EXPECT_EQ(error.line, 1);
    }
}

} // namespace
