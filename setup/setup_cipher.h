// The setup cipher: RC4 keyed from the MD5 hash of a password, through CryptoAPI. The installer's
// configuration and the install list inside the remover are stored this way.
#pragma once

#include <string>

#include "foundation/text.h"

// The build's setup password (see setup_settings.h).
std::string SetupPassword();

ByteArray EncryptText(const std::string& text, const std::string& password);
std::string DecryptToText(const ByteArray& data, const std::string& password);
