#pragma once
#include <functional>

// A callback for long loops on the user-interface thread (a scan of thousands of files): each
// call lets the window system paint, at most every 100 ms. User input waits until the loop ends.
std::function<void()> KeepPainted();
