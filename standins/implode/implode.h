// The compression library the catalogue stores report contents with: implode and explode of the PKWARE
// Data Compression Library's data format, and its crc32.
//
// The format, as written and read here: two header bytes (literal mode: 0 binary, 1 coded; dictionary size
// code: 4, 5 or 6 for 1,024, 2,048 or 4,096 bytes), then a bit stream taken from the low bit of each byte
// upwards. Each item begins with one bit: 0 for a literal (8 plain bits in binary mode, a fixed prefix code
// in coded mode), 1 for a copy (a prefix-coded length of 2 to 518 bytes with its extra bits, then a
// prefix-coded upper part of the distance and its low 2 bits for a length of 2, else as many low bits as
// the dictionary code says). The length 519 ends the stream. Prefix codes are canonical and stored with
// their bits inverted, the first bit of a code first.
//
// The functions keep their whole state in the caller's work area and allocate nothing; they are reentrant
// (one work area per call in progress). They have C++ linkage so that neither the C library's crc32 of the
// compression library every process loads nor another implementation of these names can stand in for them.
#pragma once

// Sizes of the work areas the caller passes.
constexpr unsigned int kImplodeWorkSize = 36312;
constexpr unsigned int kExplodeWorkSize = 12596;

// Literal modes and dictionary sizes of implode.
constexpr unsigned int kImplodeBinary = 0;
constexpr unsigned int kImplodeCoded = 1;

// Results of implode and explode.
enum : unsigned int {
  kDclOk = 0,
  kDclBadDictionary = 1,  // a dictionary size other than 1,024, 2,048 or 4,096 (implode), or code 4-6 (explode)
  kDclBadMode = 2,        // a literal mode other than binary (implode), or above 1 (explode)
  kDclBadData = 3,        // explode: the stream is damaged, truncated or ends without its end code
  kDclAborted = 4,        // a null callback or work area
};

// The reader fills `buffer` with at most `*size` bytes and returns how many it gave: 0 only at the end of
// the input. The writer takes `*size` bytes from `buffer`. `param` is the caller's context, passed through.
using DclReader = unsigned int (*)(char* buffer, unsigned int* size, void* param);
using DclWriter = void (*)(char* buffer, unsigned int* size, void* param);

// Compresses everything the reader gives until it gives 0 bytes. `workArea` holds kImplodeWorkSize bytes.
// `*type` must be kImplodeBinary: the suite writes binary streams only. `*dictionarySize` is 1024, 2048 or
// 4096. Returns kDclOk, or the reason it wrote nothing.
unsigned int implode(DclReader read, DclWriter write, char* workArea, void* param, unsigned int* type,
                     unsigned int* dictionarySize);

// Decompresses one stream of either literal mode and any dictionary size, stopping at its end code (input
// after it is left unread as far as the reader's pieces allow). `workArea` holds kExplodeWorkSize bytes.
// Returns kDclOk, or kDclBadMode, kDclBadDictionary or kDclBadData for a damaged stream; what was decoded
// before the damage has been handed to the writer.
unsigned int explode(DclReader read, DclWriter write, char* workArea, void* param);

// The library's CRC-32: reflected polynomial 0xEDB88320, table driven, continued from `*previous`, with no
// final complement. Started from 0xFFFFFFFF and complemented it gives the common CRC-32 of the data.
unsigned int crc32(const char* buffer, unsigned int* size, unsigned int* previous);
