// The data of a ZIP entry with traditional PKWARE encryption, stored or deflated. minizip is
// built without its decryption, so the entry is opened raw and decrypted and inflated here.
#pragma once

#include <minizip/unzip.h>

#include <cstdint>
#include <string>
#include <vector>

class EncryptedEntry {
 public:
  EncryptedEntry(unzFile zip, const unz_file_info64& info, const std::string& password);
  ~EncryptedEntry();
  EncryptedEntry(const EncryptedEntry&) = delete;
  EncryptedEntry& operator=(const EncryptedEntry&) = delete;

  // Opens the current entry raw; false for a wrong password or an unknown method (the caller
  // closes the entry either way).
  bool Open();
  // Like unzReadCurrentFile: bytes read, 0 at the end once size and CRC agree, below 0 on error.
  int Read(char* buffer, unsigned size);

 private:
  void InitKeys();
  void UpdateKeys(unsigned char plain);
  void Decrypt(unsigned char* data, size_t length);
  bool FillInput();
  int Inflate(char* buffer, unsigned size);
  bool Complete() const;

  unzFile zip_;
  unz_file_info64 info_;
  std::string password_;
  uint32_t keys_[3] = {};
  int method_ = 0;
  bool inflating_ = false;
  bool inputDone_ = false;
  bool ended_ = false;
  z_stream stream_ = {};
  std::vector<unsigned char> input_;
  unsigned long crc_ = 0;
  unsigned long long produced_ = 0;
};
