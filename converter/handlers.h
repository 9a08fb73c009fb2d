// Every handler the converter's forms bind is registered with the runtime from here, one routine
// per window module, before the first form loads.
#pragma once

void RegisterConverterHandlers();
