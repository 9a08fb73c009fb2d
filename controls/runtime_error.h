// The program's runtime-error path: an index out of range and similar faults are reported and the
// program stops. The form runtime installs its own reporter; until then a plain error box is shown
// and the process ends.
#pragma once

using RuntimeErrorHandler = void (*)(const char* message);

// Installs a reporter (nullptr restores the plain one); returns the one it replaces.
RuntimeErrorHandler SetRuntimeErrorHandler(RuntimeErrorHandler handler);
// Reports through the installed reporter. Callers still return a harmless value afterwards, since
// a replaced reporter (a test's) may return.
void RaiseRuntimeError(const char* message);
