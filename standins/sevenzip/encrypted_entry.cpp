/*
 * Decrypts a ZIP entry with traditional PKWARE encryption and, when it is deflated, inflates it.
 * The entry is opened raw through minizip. Open seeds the three keys from the password and
 * decrypts the 12-byte header, whose last byte must equal a check byte. Read then decrypts stored
 * data directly, or goes through Inflate, which refills a 64 KB buffer via FillInput and decrypts
 * each block before inflate sees it. The keys are one running state, so every byte must be
 * decrypted exactly once and in order.
 */
#include "standins/sevenzip/encrypted_entry.h"

namespace {

constexpr unsigned kHeaderSize = 12;
constexpr unsigned kInputSize = 64 * 1024;
constexpr unsigned long kDataDescriptorFlag = 0x8;

uint32_t CrcStep(uint32_t crc, unsigned char byte) {
  return static_cast<uint32_t>(get_crc_table()[(crc ^ byte) & 0xFF]) ^ (crc >> 8);
}

}  // namespace

EncryptedEntry::EncryptedEntry(unzFile zip, const unz_file_info64& info, const std::string& password)
    : zip_(zip), info_(info), password_(password), input_(kInputSize) {}

EncryptedEntry::~EncryptedEntry() {
  if (inflating_) inflateEnd(&stream_);
}

void EncryptedEntry::InitKeys() {
  keys_[0] = 0x12345678;
  keys_[1] = 0x23456789;
  keys_[2] = 0x34567890;
  for (char c : password_) UpdateKeys(static_cast<unsigned char>(c));
}

// Each decrypted byte feeds the keys, so the key stream depends on all earlier plaintext; skipping
// or repeating a byte garbles the rest.
void EncryptedEntry::UpdateKeys(unsigned char plain) {
  keys_[0] = CrcStep(keys_[0], plain);
  keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813u + 1;
  keys_[2] = CrcStep(keys_[2], static_cast<unsigned char>(keys_[1] >> 24));
}

void EncryptedEntry::Decrypt(unsigned char* data, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    // The key-stream byte comes only from the low 16 bits of keys_[2], and each byte is decrypted
    // before UpdateKeys takes it.
    uint32_t temp = (keys_[2] & 0xFFFF) | 2;
    data[i] = static_cast<unsigned char>(data[i] ^ (((temp * (temp ^ 1)) >> 8) & 0xFF));
    UpdateKeys(data[i]);
  }
}

bool EncryptedEntry::Open() {
  int method = 0, level = 0;
  // Raw mode hands over the stored bytes without inflating them, so decryption can come before
  // inflate.
  if (unzOpenCurrentFile2(zip_, &method, &level, 1) != UNZ_OK) return false;
  if (method != 0 && method != Z_DEFLATED) return false;
  method_ = method;
  InitKeys();
  unsigned char header[kHeaderSize];
  // The header has to pass through Decrypt before any data does, since it advances the keys.
  if (unzReadCurrentFile(zip_, header, kHeaderSize) != static_cast<int>(kHeaderSize)) return false;
  Decrypt(header, kHeaderSize);
  // The last header byte repeats a byte of the CRC (or of the time when sizes follow the data).
  unsigned long check = (info_.flag & kDataDescriptorFlag) ? (info_.dosDate >> 8) : (info_.crc >> 24);
  if (header[kHeaderSize - 1] != (check & 0xFF)) return false;
  if (method_ == Z_DEFLATED) {
    // Negative window bits select raw deflate, which has no zlib header or trailer.
    if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) return false;
    inflating_ = true;
  }
  crc_ = crc32(0, nullptr, 0);
  return true;
}

bool EncryptedEntry::FillInput() {
  int n = unzReadCurrentFile(zip_, input_.data(), kInputSize);
  if (n < 0) return false;
  // A zero read marks the end of input; Decrypt with length 0 changes nothing.
  if (n == 0) inputDone_ = true;
  Decrypt(input_.data(), static_cast<size_t>(n));
  stream_.next_in = input_.data();
  stream_.avail_in = static_cast<uInt>(n);
  return true;
}

int EncryptedEntry::Inflate(char* buffer, unsigned size) {
  stream_.next_out = reinterpret_cast<Bytef*>(buffer);
  stream_.avail_out = size;
  // The loop runs until at least one byte comes out or the stream ends. A return of 0 therefore
  // means the end, not a pause.
  while (!ended_ && stream_.avail_out == size) {
    if (stream_.avail_in == 0 && !inputDone_ && !FillInput()) return -1;
    int rc = inflate(&stream_, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) {
      ended_ = true;
    } else if (rc == Z_BUF_ERROR && inputDone_ && stream_.avail_in == 0) {
      return -1;   // the data ends before the deflate stream does
    } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
      return -1;
    }
  }
  return static_cast<int>(size - stream_.avail_out);
}

bool EncryptedEntry::Complete() const {
  return crc_ == info_.crc && produced_ == info_.uncompressed_size;
}

int EncryptedEntry::Read(char* buffer, unsigned size) {
  int n;
  if (method_ == Z_DEFLATED) {
    n = Inflate(buffer, size);
  } else {
    n = unzReadCurrentFile(zip_, buffer, size);
    if (n > 0) Decrypt(reinterpret_cast<unsigned char*>(buffer), static_cast<size_t>(n));
  }
  if (n < 0) return n;
  // The end is reported only when the CRC and size match the directory entry, so short or altered
  // data reads as an error.
  if (n == 0) return Complete() ? 0 : -1;
  crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(n));
  produced_ += static_cast<unsigned>(n);
  return n;
}
