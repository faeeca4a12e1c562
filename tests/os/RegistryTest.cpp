/*
 * Checks a registry kept in a text file. The fixture points the os functions at a file in its own
 * temporary folder, and the tests write, read, delete and deny through those functions, looking at
 * the file's text or supplying it themselves where the format matters. Which file is in use is
 * state of the whole process, so it is set before each test and cleared after it.
 */
#include "os/Registry.h"
#include "os/Files.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using os::RegistryRoot;

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { os::SetRegistryFile(m_Folder.Path() / "registry.txt"); }
    // Runs while m_Folder still exists, as the fixture's members are destroyed only after
    // TearDown.
    void TearDown() override { os::SetRegistryFile(std::nullopt); }
    testing_support::TempFolder m_Folder;
};

TEST_F(RegistryTest, ValuesKeepCaseAndMatchWithoutIt) {
    ASSERT_TRUE(os::WriteRegistryValue(RegistryRoot::LocalMachine, "SOFTWARE\\Maker\\Product", "Path",
                                       "C:\\a \"b\""));
    // Forward slashes separate keys too, and an empty value name means the key's default value,
    // which the file writes as @.
    ASSERT_TRUE(
        os::WriteRegistryValue(RegistryRoot::LocalMachine, "software/maker/product", "", "line1\nline2"));
    // This is the first value again in other letter case. The data is replaced, but key and value
    // keep the spelling they were first written with: the file shows "Path", not "PATH".
    ASSERT_TRUE(
        os::WriteRegistryValue(RegistryRoot::LocalMachine, "Software\\Maker\\Product", "PATH", "D:\\x\\"));
    EXPECT_EQ(os::ReadRegistryValue(RegistryRoot::LocalMachine, "SOFTWARE\\MAKER\\PRODUCT", "path"),
              "D:\\x\\");
    EXPECT_EQ(os::ReadRegistryValue(RegistryRoot::LocalMachine, "SOFTWARE\\Maker\\Product", ""),
              "line1\nline2");
    EXPECT_EQ(os::ReadRegistryValue(RegistryRoot::CurrentUser, "SOFTWARE\\Maker\\Product", "Path"),
              std::nullopt);
    EXPECT_EQ(os::RegistrySubkeys(RegistryRoot::LocalMachine, "software"), std::vector<std::string>{"Maker"});
    EXPECT_EQ(os::RegistrySubkeys(RegistryRoot::LocalMachine, ""), std::vector<std::string>{"SOFTWARE"});
    std::optional<std::string> text = os::ReadTextFile(m_Folder.Path() / "registry.txt");
    ASSERT_TRUE(text);
    EXPECT_NE(
        text->find(
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Product]\n\"Path\"=\"D:\\\\x\\\\\"\n@=\"line1\\nline2\""),
        std::string::npos)
        << *text;
}

TEST_F(RegistryTest, KeysWithSubkeysStayAndDeniedKeysRefuseChanges) {
    ASSERT_TRUE(os::WriteRegistryValue(RegistryRoot::Users, "S-1\\Software\\A", "v", "1"));
    // The key still has the subkey A, so it is refused until A is gone. Deleting it a second time
    // fails because it no longer exists.
    EXPECT_FALSE(os::DeleteRegistryKey(RegistryRoot::Users, "S-1\\Software"));
    EXPECT_TRUE(os::DeleteRegistryKey(RegistryRoot::Users, "S-1\\Software\\A"));
    EXPECT_TRUE(os::DeleteRegistryKey(RegistryRoot::Users, "S-1\\Software"));
    EXPECT_FALSE(os::DeleteRegistryKey(RegistryRoot::Users, "S-1\\Software"));

    ASSERT_TRUE(os::WriteRegistryValue(RegistryRoot::Users, "S-2\\Software", "v", "1"));
    ASSERT_TRUE(os::DenyRegistryKey(RegistryRoot::Users, "S-2"));
    // Denying S-2 also covers the keys below it: writes and deletes fail there, while reading goes
    // on working.
    EXPECT_FALSE(os::WriteRegistryValue(RegistryRoot::Users, "S-2\\Software", "v", "2"));
    EXPECT_FALSE(os::DeleteRegistryValue(RegistryRoot::Users, "S-2\\Software", "v"));
    EXPECT_EQ(os::ReadRegistryValue(RegistryRoot::Users, "S-2\\Software", "v"), "1");
    EXPECT_TRUE(os::IsRegistryKeyDenied(RegistryRoot::Users, "S-2\\Software"));
}

TEST_F(RegistryTest, DamagedLinesAreSkipped) {
    // Four lines are damaged: a value before any key, "a" without its closing quote, "b" without
    // quotes round its data, and a key without its closing bracket. The broken key line does not
    // end the section, so "c" still lands in K.
    ASSERT_TRUE(os::WriteFileAtomic(m_Folder.Path() / "registry.txt",
                                    std::string_view("\"orphan\"=\"x\"\n[HKEY_CURRENT_USER\\K]\n\"a\"=\"1\n"
                                                     "\"b\"=x\n@=\"ok\"\n[broken\n\"c\"=\"2\"\n")));
    EXPECT_EQ(os::ReadRegistryValue(RegistryRoot::CurrentUser, "K", "a"), std::nullopt);
    EXPECT_EQ(os::ReadRegistryValue(RegistryRoot::CurrentUser, "K", "b"), std::nullopt);
    EXPECT_EQ(os::ReadRegistryValue(RegistryRoot::CurrentUser, "K", ""), "ok");
    EXPECT_EQ(os::ReadRegistryValue(RegistryRoot::CurrentUser, "K", "c"), "2");
}

} // namespace
