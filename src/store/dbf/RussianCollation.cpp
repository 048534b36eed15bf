#include "store/dbf/RussianCollation.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tk::dbf {
namespace {

struct Weight {
    std::uint32_t primary;
    std::uint8_t secondary; // 1 for Ё/ё, so that it sorts after Е of the same word
    std::uint8_t caseBit;   // 1 for upper case
};

char32_t nextUtf8(const unsigned char* s, int n, int& i)
{
    const unsigned char b0 = s[i++];
    if (b0 < 0x80)
        return b0;
    const int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : 0;
    char32_t c = b0 & (0x3F >> extra);
    for (int k = 0; k < extra && i < n; ++k)
        c = (c << 6) | (s[i++] & 0x3F);
    return c;
}

Weight weightOf(char32_t c)
{
    if (c >= 'a' && c <= 'z')
        return {c - 32, 0, 0};
    if (c >= 'A' && c <= 'Z')
        return {c, 0, 1};
    // Cyrillic: А..Я = U+0410..U+042F, а..я = U+0430..U+044F; Ё U+0401, ё U+0451.
    const std::uint32_t base = 0x10000;
    auto letter = [&](std::uint32_t idx) {
        // Room for Ё right after Е: positions are doubled.
        return base + idx * 2;
    };
    if (c == 0x0401)
        return {letter(5), 1, 1};
    if (c == 0x0451)
        return {letter(5), 1, 0};
    if (c >= 0x0410 && c <= 0x042F)
        return {letter(c - 0x0410), 0, 1};
    if (c >= 0x0430 && c <= 0x044F)
        return {letter(c - 0x0430), 0, 0};
    return {c < 0x10000 ? c : 0xFFFF, 0, 0};
}

int collateRu(void*, int na, const void* a, int nb, const void* b)
{
    return compareRussian(static_cast<const char*>(a), na, static_cast<const char*>(b), nb);
}

} // namespace

int compareRussian(const char* a, int na, const char* b, int nb)
{
    const auto* ua = reinterpret_cast<const unsigned char*>(a);
    const auto* ub = reinterpret_cast<const unsigned char*>(b);
    // Level by level: letters, then Ё against Е, then case, then the bytes themselves.
    for (int level = 0; level < 3; ++level) {
        int i = 0, j = 0;
        while (i < na && j < nb) {
            const Weight wa = weightOf(nextUtf8(ua, na, i));
            const Weight wb = weightOf(nextUtf8(ub, nb, j));
            const std::uint32_t x = level == 0 ? wa.primary : level == 1 ? wa.secondary : wa.caseBit;
            const std::uint32_t y = level == 0 ? wb.primary : level == 1 ? wb.secondary : wb.caseBit;
            if (x != y)
                return x < y ? -1 : 1;
        }
        if (level == 0 && (i < na) != (j < nb))
            return i < na ? 1 : -1;
    }
    const int n = std::min(na, nb);
    const int r = std::memcmp(a, b, std::size_t(n));
    if (r != 0)
        return r < 0 ? -1 : 1;
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

void registerRussianCollation(sqlite3* db)
{
    sqlite3_create_collation(db, "RU", SQLITE_UTF8, nullptr, collateRu);
}

} // namespace tk::dbf
