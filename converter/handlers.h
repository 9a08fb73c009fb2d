// Every handler the converter's forms bind is registered with the runtime from here, one routine
// per window module, before the first form loads.
#pragma once

void RegisterConverterHandlers();

// Stand-ins for the handlers of windows whose own modules do not exist yet, so that those windows
// load; registered first, so a module's real handler replaces its stand-in.
void RegisterPlaceholderHandlers();
