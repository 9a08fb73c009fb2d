// The converter's spine: the entry the program starts in, the one query to the maker's service
// before any window exists, the choice of the first window, and the exit routine. The converter
// reads no command line.
#pragma once

#include <string>

#include "foundation/json_document.h"

// Runs the whole program on the calling thread; 0 when its last window is gone.
int ProgramEntry();
// The runtime's exit routine: DestroyGlobalObjects, then FreeJsonConstantCache.
void ExitCallback();
// Sets the product constants, queries the service and loads the first window.
int RunStartup();

// The base address of the maker's service, ending with "/". Each program that links the converter
// supplies it: the shipped one from the build settings, the test build from its test bed.
std::string ServiceBaseAddress();

// SiteBaseUrl + query path + "?" + the code name, version and machine identifier under their keys.
std::string StartupQueryUrl(const std::string& siteBaseUrl, const std::string& codeName, const std::string& version,
                            const std::string& machineId);
// The service's reply to the query; "" when the address is not an https one or the request failed.
std::string QueryService(const std::string& queryUrl);
// Fills the document from the service's reply. A reply that does not decode to UTF-8 text or does
// not parse as JSON leaves the document without a root.
void ReadStartupReply(const std::string& reply, JsonDocument& document);

enum class FirstWindow {
  MainAndProductPage,   // no flag: no answer, or one without the update flag
  Update,               // flag "1"
  Main,                 // any other flag
};
FirstWindow ChooseFirstWindow(const std::string& updateFlag);
