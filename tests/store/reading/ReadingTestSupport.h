#pragma once
// Pieces of the reading store tests: a scratch working directory filled from the fixtures, the
// grids the reader side hands over (Readings.h), and a fresh look at what a table file holds.
#include "Readings.h"
#include "StoreTestUtil.h"

#include "store/dbf/LocalSql.h"

#include <QLocale>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tk::test {

// The office's regional formats: dd.MM.yyyy, HH:mm, decimal comma.
class RussianLocale : public ::testing::Environment {
public:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
};

// A writable copy of fixture tables.
class Scratch {
public:
    explicit Scratch(const QString& folder = QStringLiteral("small"), const QStringList& only = {})
    {
        EXPECT_TRUE(dir_.isValid());
        copyFixtures(folder, dir_.path(), only);
    }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// What the file holds, read through a connection of its own.
inline store::Rows rowsOf(const QString& dir, const QString& table, const QString& where = {},
                          const store::Params& params = {})
{
    store::LocalSql sql(dir);
    return sql.select({QStringLiteral("SELECT * FROM ") + table + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where)},
                      params);
}

} // namespace tk::test
