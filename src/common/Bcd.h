#pragma once
// Packed BCD: two decimal digits per byte, tens in the high nibble.
#include <QChar>
#include <QString>
#include <cstdint>

namespace tk {

// No check of the nibbles: 0x1A gives 20, as the reader's own arithmetic does.
constexpr int BcdToByte(uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }

// v in 0..99.
constexpr uint8_t ByteToBcd(int v) { return static_cast<uint8_t>(((v / 10) << 4) | (v % 10)); }

// A byte as two upper-case hexadecimal digits: a BCD byte reads as its two decimal digits, and a
// damaged one shows as it is. Built character by character: a long read writes thousands of them.
inline void appendHex2(QString& s, uint8_t b)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    s += QLatin1Char(digits[b >> 4]);
    s += QLatin1Char(digits[b & 0x0F]);
}

inline QString hex2(uint8_t b)
{
    QString s;
    appendHex2(s, b);
    return s;
}

} // namespace tk
