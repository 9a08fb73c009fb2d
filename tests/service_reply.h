// The maker's side of the start-up reply encoding, for tests that stand in for the service.
#pragma once

#include <string>

std::string Base64Encode(const std::string& bytes);
// A UTF-8 JSON text as the service sends it.
std::string EncodeServiceReply(const std::string& utf8Json);
