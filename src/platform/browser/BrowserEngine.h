// Internal to the platform layer: the browser engine, kept in a module of its
// own ("libvostrane_browser.so" beside the executable) that is loaded the
// first time a window shows or loads a page. The engine's libraries, its
// graphics context and its start-up routines cost time and memory that a
// session without pages never needs; the program itself does not link them.
//
// The module and the program are built together and agree on the interface
// of BrowserModule.h.
#pragma once

#include <functional>

#include <QString>

#include "platform/browser/BrowserModule.h"

namespace Platform {

// Loads the module once per process (the first call); later calls return
// what the first found. Null when the module is missing or broken: the user
// is told once why, and the controls stay empty panes.
MakeBrowserView BrowserEngine();
// Whether the engine is loaded in this process.
bool BrowserEngineLoaded();
// Loads the module and starts the engine (its context, threads and helper
// processes) in steps, each in a pass of the event loop of its own, so that
// the windows answer between them; then calls `ready` in a pass of its own
// (also when the module cannot be loaded: BrowserEngine() then says null).
// Once the engine runs, `ready` comes in the next pass.
void StartBrowserEngine(std::function<void()> ready);
// The same start, for a page that is likely to come but has not been asked
// for: each step waits for a quiet moment (no key or mouse button pressed
// for a while), so that it does not hold the window while the user types.
// A page asked for meanwhile (StartBrowserEngine) lets the steps left run at
// once.
void StartBrowserEngineWhenQuiet(std::function<void()> ready);
// A step of the engine's or of a view's start, in a pass of the event loop
// of its own; with `whenQuiet`, after a quiet moment as above, unless a page
// has been asked for since.
void NextBrowserStep(bool whenQuiet, std::function<void()> step);
// Whether the engine's start has been asked for (at once or when quiet),
// and whether the engine runs.
bool BrowserEngineAsked();
bool BrowserEngineStarted();
// Tests: the module file to load instead of the one beside the executable
// ("" for that one again). Unless the engine is loaded already, the next
// BrowserEngine() call tries again from there.
void SetBrowserModulePath(const QString& path);

}   // namespace Platform
