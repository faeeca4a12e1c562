/*
 * Builds a small archive in a temporary folder before each test, then checks that it reads back
 * and that bad input is turned away. The fixture appends three sources, saves them and keeps the
 * saved bytes in m_Bytes, so a test can open m_Path or damage a copy of those bytes and try that
 * instead. Append takes a source by path and Save reads it in full later, so a source can still
 * fail between the two calls. Readers go through Open, then Find for a VxSubFile or ReadEntry for
 * the whole content.
 */
#include "engine/VxBigFile.h"

#include "support/Capture.h"
#include "support/TempFolder.h"

#include "os/Files.h"

#include <gtest/gtest.h>

namespace {

using testing_support::TempFolder;

class BigFile : public testing::Test {
protected:
    void SetUp() override {
        m_A = m_Folder.Write("src/A.tga", "alpha bytes");
        // 70000 bytes do not fit a 16-bit length (at most 65535), so this entry covers sizes that
        // the 11-byte and empty ones cannot.
        m_B = m_Folder.Write("src/b.wav", std::string(70000, 'b'));
        m_Empty = m_Folder.Write("src/empty.txt", "");
        m_Path = m_Folder.Path() / "Demo.mvn";
        VxBigFile out;
        ASSERT_NE(out.Append("a.tga", m_A, 1, 1), 0);
        ASSERT_NE(out.Append("b.wav", m_B), 0);
        ASSERT_NE(out.Append("empty.txt", m_Empty), 0);
        ASSERT_TRUE(out.Save(m_Path));
        // Comes after the asserted Save, since a failed read would leave nothing to dereference.
        m_Bytes = *os::ReadFile(m_Path);
    }
    // Each call rewrites the same damaged.mvn; the local VxBigFile is destroyed on return, before
    // the next call replaces that file.
    bool OpensWith(const std::vector<std::uint8_t> &bytes) {
        const auto path = m_Folder.Path() / "damaged.mvn";
        EXPECT_TRUE(os::WriteFileAtomic(path, bytes));
        VxBigFile file;
        return file.Open(path);
    }
    // Stores v low byte first, so 3 becomes 03 00 00 00 00 00 00 00. The caller must leave eight
    // bytes from at, as no bound is checked.
    void PutU64(std::vector<std::uint8_t> &b, std::size_t at, std::uint64_t v) {
        for (int i = 0; i < 8; ++i)
            b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }

    testing_support::DebugCapture m_Debug;
    TempFolder m_Folder;
    std::filesystem::path m_A, m_B, m_Empty, m_Path;
    std::vector<std::uint8_t> m_Bytes;
};

TEST_F(BigFile, RoundTripsWithCaseInsensitiveNames) {
    VxBigFile in;
    ASSERT_TRUE(in.Open(m_Path));
    EXPECT_EQ(in.GetEntryCount(), 3);
    VxSubFile sub;
    ASSERT_TRUE(in.Find("A.TGA", sub));
    EXPECT_EQ(sub.GetSize(), 11u);
    char buffer[5] = {};
    EXPECT_EQ(sub.Read(buffer, 5), 5u);
    EXPECT_EQ(std::string(buffer, 5), "alpha");
    // The sub-file keeps its own position: 11 bytes come out as 5, 5, 1 and then 0 at the end.
    EXPECT_EQ(sub.Read(buffer, 5), 5u);
    EXPECT_EQ(sub.Read(buffer, 5), 1u);
    EXPECT_EQ(sub.Read(buffer, 5), 0u);
    auto b = in.ReadEntry("B.Wav");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->size(), 70000u);
    EXPECT_EQ((*b)[69999], 'b');
    auto empty = in.ReadEntry("empty.txt");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    EXPECT_FALSE(in.Find("missing.tga", sub));
    // Sub-files of a closed big file read nothing.
    ASSERT_TRUE(in.Find("a.tga", sub));
    in.Close();
    EXPECT_EQ(sub.Read(buffer, 5), 0u);
}

TEST_F(BigFile, AppendRefusesBadEntries) {
    VxBigFile out;
    EXPECT_EQ(out.Append("", m_A), 0);
    EXPECT_EQ(out.Append(std::string(260, 'x'), m_A), 0);
    EXPECT_EQ(out.Append("x.tga", m_Folder.Path() / "nope.tga"), 0);
    EXPECT_EQ(out.Append("x.tga", m_Folder.Path()), 0);
    EXPECT_NE(out.Append("x.tga", m_A), 0);
    // Refused although the source differs, because names that differ only in case count as the
    // same entry.
    EXPECT_EQ(out.Append("X.TGA", m_B), 0);
    EXPECT_EQ(out.GetAppendedCount(), 1);
}

TEST_F(BigFile, AnUnreadableSourceIsRefusedAndTheRestIsSaved) {
    if (!m_Folder.WriteUnreadable("src/locked.tga"))
        GTEST_SKIP() << "no unreadable file can be made here";
    VxBigFile out;
    EXPECT_EQ(out.Append("locked.tga", m_Folder.Path() / "src/locked.tga"), 0);
    ASSERT_NE(out.Append("a.tga", m_A), 0);
    EXPECT_EQ(out.GetAppendedCount(), 1);
    // Replaces the three-entry archive from SetUp, so a count of 1 below also shows that the old
    // content is gone.
    ASSERT_TRUE(out.Save(m_Path));
    VxBigFile in;
    ASSERT_TRUE(in.Open(m_Path));
    EXPECT_EQ(in.GetEntryCount(), 1);
}

// A source readable when appended may be gone or shorter by the time the file
// is saved: it is left out with a report, and the rest replaces the old file.
TEST_F(BigFile, ASourceThatFailsAtSavingIsLeftOutAndTheRestSaved) {
    struct Case {
        const char *what;
        void (*spoil)(const std::filesystem::path &);
    } cases[] = {
        {"removed", [](const std::filesystem::path &p) { std::filesystem::remove(p); }},
        {"made a folder",
         [](const std::filesystem::path &p) {
             // create_directory cannot make a folder where a regular file still stands, so the
             // file goes first.
             std::filesystem::remove(p);
             std::filesystem::create_directory(p);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A folder left here by an earlier case would block the write of a plain file; remove_all
        // also accepts a path that does not exist.
        std::filesystem::remove_all(m_Folder.Path() / "src/spoiled.wav");
        const auto spoiled = m_Folder.Write("src/spoiled.wav", std::string(70000, 's'));
        VxBigFile out;
        ASSERT_NE(out.Append("a.tga", m_A), 0);
        // Placed between two good sources, so that reading b.wav later shows the entry after the
        // gap is still located correctly.
        ASSERT_NE(out.Append("spoiled.wav", spoiled), 0);
        ASSERT_NE(out.Append("b.wav", m_B), 0);
        c.spoil(spoiled);
        // Drops earlier output, so the search below can match only what Save reports.
        m_Debug.Take();
        ASSERT_TRUE(out.Save(m_Path));
        EXPECT_NE(m_Debug.Take().find("spoiled.wav' in full: left out"), std::string::npos);
        VxBigFile in;
        ASSERT_TRUE(in.Open(m_Path));
        EXPECT_EQ(in.GetEntryCount(), 2);
        EXPECT_FALSE(in.Contains("spoiled.wav"));
        EXPECT_EQ(in.ReadEntry("b.wav")->size(), 70000u);
    }
}

TEST_F(BigFile, AFailedWriteLeavesWhatWasThereAndNoTemporary) {
    // A folder where the file goes: the rename into place fails.
    const auto blocked = m_Folder.Path() / "Blocked.mvn";
    m_Folder.Write("Blocked.mvn/keep.txt", "kept");
    VxBigFile out;
    ASSERT_NE(out.Append("a.tga", m_A), 0);
    EXPECT_FALSE(out.Save(blocked));
    EXPECT_EQ(os::ReadTextFile(blocked / "keep.txt"), "kept");
    for (const auto &entry : std::filesystem::directory_iterator(m_Folder.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(BigFile, DamagedCopiesAreRefused) {
    // The undamaged bytes must open first, or the refusals below would prove nothing about the
    // damage.
    ASSERT_TRUE(OpensWith(m_Bytes));
    // Layout of the first entry: header 16, name length 2, "a.tga" 5, offset 8, size 8.
    const std::size_t firstOffset = 16 + 2 + 5, firstSize = firstOffset + 8;
    struct Damage {
        const char *what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Damage> cases;
    // Gives each case its own copy of the good bytes, so one damage never carries over into the
    // next.
    auto with = [&](const char *what, auto change) {
        auto b = m_Bytes;
        change(b);
        cases.push_back({what, std::move(b)});
    };
    with("empty", [](auto &b) { b.clear(); });
    with("magic", [](auto &b) { b[0] = 'X'; });
    with("version", [](auto &b) { b[4] = 2; });
    with("truncated data", [](auto &b) { b.resize(b.size() - 1); });
    // Thirty bytes end inside the first entry: its offset field spans bytes 23 to 30, so the last
    // offset byte and the whole size are cut off.
    with("truncated index", [](auto &b) { b.resize(30); });
    with("huge count", [](auto &b) { b[8] = b[9] = b[10] = b[11] = 0xFF; });
    with("huge index", [](auto &b) { b[12] = b[13] = b[14] = b[15] = 0xFF; });
    with("size past end", [&](auto &b) { PutU64(b, firstSize, 1ull << 40); });
    // Adding 2^64 - 1 to an offset wraps round to offset - 1, which a plain "offset + size <= file
    // size" test would accept.
    with("size wraps", [&](auto &b) { PutU64(b, firstSize, ~0ull); });
    with("offset in header", [&](auto &b) { PutU64(b, firstOffset, 3); });
    with("name length zero", [](auto &b) { b[16] = 0; });
    with("name too long", [](auto &b) {
        b[16] = 0xFF;
        b[17] = 0xFF;
    });
    // Patches the first name at byte 18 from "a.tga" to "b.wav", leaving the dot at byte 19 alone,
    // so it equals the second entry's name.
    with("duplicate name", [](auto &b) {
        // The second entry's name "b.wav" becomes "A.wav"... and the first "a.wav".
        b[16 + 2] = 'b';
        b[16 + 2 + 2] = 'w';
        b[16 + 2 + 3] = 'a';
        b[16 + 2 + 4] = 'v';
    });
    for (const auto &c : cases)
        EXPECT_FALSE(OpensWith(c.bytes)) << c.what;
}

TEST_F(BigFile, MissingFileDoesNotOpen) {
    VxBigFile in;
    EXPECT_FALSE(in.Open(m_Folder.Path() / "none.mvn"));
    EXPECT_FALSE(in.IsOpen());
    VxSubFile sub;
    EXPECT_FALSE(in.Find("a.tga", sub));
}

} // namespace
