#pragma once
// The "RU" collation the text columns of the "dbf" module are declared with.
#include <sqlite3.h>

namespace tk::dbf {

// Russian alphabetical order: letters without regard to case, Ё beside Е; strings that
// differ in any way never compare equal, so equality stays exact.
int compareRussian(const char* a, int na, const char* b, int nb);

// Registers compareRussian on db as the collation "RU" of UTF-8 text.
void registerRussianCollation(sqlite3* db);

} // namespace tk::dbf
