// Text encodings. The program's own text type is a byte string in code page 936 (std::string);
// wide system calls take UTF-16LE, carried as a byte array; the maker's service sends UTF-8.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

using ByteArray = std::vector<unsigned char>;

// Module values, written once by InitUtilityModule before any other thread exists.
extern int DefaultCodePage;        // 936
extern int HttpUploadChunkSize;    // size of each piece of an HTTP request body
extern int WindowsVersionNumber;   // (major << 8) | minor of the running Windows

void InitUtilityModule();

std::string Utf8ToAnsi(const std::string& utf8);
// False, with ansi emptied, when the bytes are not well-formed UTF-8 or a character has no
// code-page-936 form (where Utf8ToAnsi would put replacement characters).
bool Utf8ToAnsiExact(const std::string& utf8, std::string& ansi);
ByteArray TextToUtf16(const std::string& text, UINT codePage = CP_UTF8);
ByteArray BytesToUtf16(const ByteArray& bytes, UINT codePage);
ByteArray AnsiToUtf16(const std::string& text, bool dropTerminator = false);
std::string Utf16ToAnsi(const ByteArray& utf16);
std::string Utf16ToText(const ByteArray& utf16, UINT codePage = CP_ACP);
ByteArray Utf16ToMultiByte(const ByteArray& utf16, UINT codePage);
ByteArray CutAtWideNul(const ByteArray& utf16, bool keepTerminator);
ByteArray WideTextToBytes(const wchar_t* text);

unsigned char* ByteArrayData(ByteArray& bytes);
const unsigned char* ByteArrayData(const ByteArray& bytes);
unsigned char* ByteArrayDataOrNull(ByteArray& bytes);
const unsigned char* ByteArrayDataOrNull(const ByteArray& bytes);

// A UTF-16 byte array as the string pointer a wide system call takes ("" when empty).
const wchar_t* AsWide(const ByteArray& utf16);
ByteArray BytesOf(const std::string& text);
std::string TextOf(const ByteArray& bytes);

// Code-page-936 scanning that never takes the trail byte of a double-byte character for ASCII.
bool IsLeadByte936(unsigned char byte);
size_t FindLastChar936(const std::string& text, char ascii);   // std::string::npos when none
size_t FindLastBackslash(const std::string& text);   // std::string::npos when none
bool EndsWithBackslash(const std::string& text);
// The text without the "\" characters (and, when slashesToo, "/" characters) that end it.
std::string WithoutTrailingSeparators(const std::string& text, bool slashesToo);

// A number as decimal text with up to 13 significant digits and no trailing zeros (1.5, 3, 0.25).
std::string DecimalText(double value);
