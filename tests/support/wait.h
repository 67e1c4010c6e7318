// Waiting for a state in a test: asked again and again until it holds. The cap only ends the wait for a state that
// never comes, so it is long: a loaded machine is slow, not wrong.
#pragma once

#include <functional>

// True once the state holds; false when it still did not after capMs milliseconds.
bool WaitUntil(const std::function<bool()>& state, int capMs = 120000);
