#pragma once
// Every test of plug-in code starts and ends with the plug-in's globals at
// their start-of-program values, and leaves nothing on disk.
//
// A fixture holds the guard as its last member. It is then made after the
// engine context, the sound back end and the temporary folders the fixture
// holds, and goes before them: the reset at the end of the test lets go of
// what the globals hold while the engine they point into is still alive.
//
//     class SceneManagerTest : public testing::Test {
//     protected:
//         void SetUp() override { g_NemoContext = &m_Context; }
//
//         TempFolder m_Folder;
//         CKContext m_Context;
//         testing_support::PluginGlobalsGuard m_Globals;
//     };
//
// The fixture sets the globals its test needs in its constructor's body or in
// SetUp (never in a member's initialiser, which runs before the guard's reset)
// and writes no tear-down for them. A base fixture holds the guard for the
// fixtures derived from it. A test without a fixture declares a guard after
// the context and back end it makes, before it sets any global.
//
// A new global joins the reset of its part, not a fixture: one line in the
// part's Reset<Part>Globals, in ResetGlobals.cpp of the part's folder
// (plugin/core, plugin/tables, plugin/dialogue,
// plugin/media, plugin/characters, plugin/interface, plugin/framework; the
// shared units' in shared/), puts it back to the value its definition gives
// it. A new part gets its own function and a call in ResetPluginGlobals.

namespace testing_support {

// The resets of every part of the plug-in and of the shared units, the core's
// first: it clears the cached engine context, so that nothing after it
// reaches an engine that a test has already destroyed.
void ResetPluginGlobals();

// Resets the plug-in globals and the game's random generator (seeded with 1,
// as the program starts it) when made and when destroyed; when destroyed, also
// removes any temporary folder the test left behind, failing the test.
class PluginGlobalsGuard {
public:
    PluginGlobalsGuard();
    ~PluginGlobalsGuard();
    PluginGlobalsGuard(const PluginGlobalsGuard &) = delete;
    PluginGlobalsGuard &operator=(const PluginGlobalsGuard &) = delete;
};

} // namespace testing_support
