#pragma once
// Reading the little-endian integers and BCD bytes of reader records, and writing bytes as the
// grids show them. Texts are built character by character: a long read decodes thousands of
// records, and the general formatting functions would cost more than the rest of the decoding.
#include "common/Bcd.h"

#include <QString>
#include <cstdint>

namespace tk::reader::bytes {

inline quint64 le(const uint8_t* p, int count)
{
    quint64 v = 0;
    for (int i = count - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

inline qint32 le32signed(const uint8_t* p)
{
    return qint32(quint32(le(p, 4)));
}

using tk::appendHex2;
using tk::hex2;

} // namespace tk::reader::bytes
