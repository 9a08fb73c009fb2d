// The installer's spine: the start-up sequence, the one window it loads, and the message loop that
// runs while that window lives.
#pragma once

// Runs the whole installer on the calling thread; 0 when its window is gone.
int InstallerStartup();
void LoadInstallerMainWindow();
