#pragma once

// Makes MessageBoxW show a modal GTK message dialog whose window title is the
// caption, and wait in a nested loop until the user answers it.
void InstallGtkMessageBox();
