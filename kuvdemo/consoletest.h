#pragma once
// The console tests that the demonstration runs before its window: lists
// and guarded pointers, and the settings files.

namespace Zarvik {

void listTest();
void settingsTests();

} // namespace Zarvik
