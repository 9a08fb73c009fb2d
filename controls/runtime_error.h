// The program's runtime-error path: an index out of range and similar faults are reported and the
// program stops, through the form runtime's error message. Tests install a reporter that returns.
#pragma once

using RuntimeErrorHandler = void (*)(const char* message);

// Installs a reporter (nullptr restores the plain one); returns the one it replaces.
RuntimeErrorHandler SetRuntimeErrorHandler(RuntimeErrorHandler handler);
// Reports through the installed reporter. Callers still return a harmless value afterwards, since
// a replaced reporter (a test's) may return.
void RaiseRuntimeError(const char* message);
