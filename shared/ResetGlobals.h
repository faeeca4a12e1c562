#pragma once
// Test support of every library that holds game globals: each library has one
// function that puts all of its globals back to the values they had when the
// program started (Reset<Library>Globals, in the library's ResetGlobals.cpp),
// and the tests call them all before and after each test (through the guard of
// tests/support/PluginGlobals.h). The game never calls
// them: its own resets keep some state on purpose (the splash shown once per
// run, the control mode, the requested cinematic).
//
// A new global goes into the function of the library that defines it, put
// back to the value its definition gives it.

#include <memory>

// Destroys the object and constructs it anew, as the program started with it.
template <class T> void RestoreStartValue(T &global) {
    std::destroy_at(&global);
    std::construct_at(&global);
}

// The debug log closed, the options at their defaults, the save folder forgotten.
void ResetSharedGlobals();
