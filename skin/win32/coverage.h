// Which windows the skin reaches, and how: the windows of one thread, those
// that exist when the skin is attached and those made afterwards (a CBT hook
// on that thread). Top-level windows are subclassed for the colours of their
// controls and their background, push buttons for their painting and font,
// edit boxes for their font.
#pragma once

#include "resources.h"

namespace skin::win32 {

// Hooks the calling thread if it is not yet hooked. False when the hook
// cannot be set, or when another thread holds it.
bool HookThread();
// Brings every window of the hooked thread under the active skin, and
// redraws it. Windows already covered take up the active skin's font again.
void CoverThreadWindows();
// Unhooks and gives every window the skin changed back its own procedure
// and font: each one it recorded that still exists, wherever it is now
// (hidden, owned, moved under another thread's window). On the hooked
// thread only; elsewhere the windows cannot be changed. False when nothing
// was hooked or another thread holds the hook.
bool UncoverAll();

}  // namespace skin::win32
