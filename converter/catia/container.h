// The card-image container of a CATIA model file: text and number encodings, the scan
// of a file for its models, and the directory reader. The byte layouts live here; the
// model held in memory and its operations are in catia_model.h / catia_access.h.
#pragma once
#include <cstddef>

// Card size of the container: every member is a sequence of 80-byte cards.
constexpr int CATIA_CARD = 80;

// Real encodings of a model, fixed by its kind field.
enum CatiaKind {
    CATIA_KIND_UNKNOWN = 0,  // neither "ASCI" nor "DATA": cannot be read
    CATIA_KIND_IEEE = 1,     // "ASCI": IEEE 754 big-endian reals
    CATIA_KIND_IBM = 2       // "DATA": System/360 hexadecimal floating point
};

// Converts n bytes in place from EBCDIC to ASCII (bytes outside the table are kept) and
// sets byte n-1 to NUL; n <= 0 does nothing.
void ebcdic_to_ascii(char *bytes, int n);

// Big-endian readers on a byte pointer (the caller guarantees the bytes exist).
int read_int16(const unsigned char *p);   // signed 16-bit
int read_word24(const unsigned char *p);  // 4-byte word, first byte ignored, 0..16777215
int read_int32(const unsigned char *p);   // signed 32-bit
// Reals in an explicit encoding.
double decode_real32(const unsigned char *p, int kind);
double decode_real64(const unsigned char *p, int kind);
// Reals in the encoding of the model read last (IEEE when none has been read).
double read_real32(const unsigned char *p);
double read_real64(const unsigned char *p);
// The encoding used by read_real32/read_real64; set when a model is read.
void set_real_encoding(int kind);
int real_encoding();

// Scans the file for its models: opens it (closing any file of an earlier scan), fills the
// model list of the CATIA model and keeps the file open. Returns the model count, -1 when
// the file cannot be opened ("ouverture de [%s] impossible \n" on standard output), -2 when
// the file holds no model.
int scan_models(const char *file_name);

// Builds the directory table and the number map of the model being read from its section
// 3 (and, for positional models, the body lengths from section 2). Returns 0, or -6003 when
// memory runs out, -6001 when section 3 cannot be read.
int read_directory();
