#pragma once
// What the web engine needs before the application object exists: the "vlq" scheme (the
// auto-selection page and the depth page talk back through "vlq://" addresses) and shared
// OpenGL contexts. Called first thing in main() and in every test program with a browser.
namespace velq {

void PrepareWebEngine();

// Whether this process prepared the engine. A process that did not (a tool, a test program
// without a browser) gets no browser: the engine cannot start there.
bool WebEnginePrepared();

} // namespace velq
