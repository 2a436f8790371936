#pragma once
// The packed form of a history chunk (32-bit pixels), in memory or in the spill file.
//
// LZ4 finds few repeats in photo pixels taken word by word: the noise in each colour breaks
// every match, and even the constant alpha byte is lost among the others. Taken apart into byte
// planes (every pixel's first byte, then every second byte, ...), the alpha plane all but
// vanishes and the colour planes keep what repeats they have. The chunk goes through in
// segments that stay in the processor's cache; a segment LZ4 cannot shrink by a tenth is kept
// as it is, which costs a copy rather than a decoder pass when it is read back.

#include <QtGlobal>

namespace morvane::chunkcodec
{

// Room `pack` may need for `size` bytes.
qsizetype packedBound(qsizetype size);
// Packs `size` bytes at `in` (a multiple of 4) into `out`, which holds packedBound(size) bytes;
// returns the packed length.
qsizetype pack(const uchar* in, qsizetype size, uchar* out);
// Unpacks `length` packed bytes into exactly `size` bytes at `out`; false when the packed bytes
// are damaged or do not make `size` bytes.
bool unpack(const uchar* in, qsizetype length, uchar* out, qsizetype size);

} // namespace morvane::chunkcodec
