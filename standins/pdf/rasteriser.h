// The rasteriser program: its whole output is "success" exactly when every requested page file was
// written; otherwise it is a short reason and no page file of the run is left behind.
#pragma once

#include <string>
#include <vector>

std::string RunRasteriser(const std::vector<std::wstring>& argv);
