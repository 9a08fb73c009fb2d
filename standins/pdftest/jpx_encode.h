// A JPEG 2000 codestream of one solid-colour RGB square, made with OpenJPEG for test documents.
// On success *data holds a malloc'ed codestream the caller frees.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

int QhEncodeSolidJ2k(int size, unsigned char red, unsigned char green, unsigned char blue,
                     unsigned char** data, size_t* length);

#ifdef __cplusplus
}
#endif
