// The file codec: the fixtures of an independent dBASE writer read back as that writer's
// readers decoded them, files we write have the documented layout, bad files and values
// that do not fit are refused with a message naming what is wrong.
#include "store/dbf/DbfFile.h"
#include "store/dbf/TableScan.h"
#include "common/Error.h"
#include "ProcessLocale.h"
#include "StoreTestUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <clocale>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

using namespace tk::dbf;
using tk::test::fixturePath;

namespace {

// expected.json holds what the independent readers saw for each fixture file name: version,
// language driver, record and live-row counts, the field list, the deleted record numbers and
// sample values from live and deleted records.
QJsonObject expectedTables()
{
    const QJsonDocument doc = QJsonDocument::fromJson(tk::test::readAll(fixturePath() + "/expected.json"));
    return doc.object().value("tables").toObject();
}

// A null expects a Null value. A number accepts Integer or Real within a relative 1e-9, or an
// absolute 1e-9 below 1. Anything else must be Text or Date with the same text.
void expectValue(const Value& v, const QJsonValue& want, const std::string& where)
{
    if (want.isNull()) {
        EXPECT_EQ(v.kind, Value::Kind::Null) << where;
    } else if (want.isDouble()) {
        const double w = want.toDouble();
        const double got = v.kind == Value::Kind::Integer ? double(v.i) : v.d;
        EXPECT_TRUE(v.kind == Value::Kind::Integer || v.kind == Value::Kind::Real) << where;
        EXPECT_NEAR(got, w, 1e-9 * std::max(1.0, std::fabs(w))) << where;
        // Below 1e15 a whole double converts to long long exactly, since doubles hold every
        // integer up to 2^53, so an Integer must match to the unit.
        if (w == std::floor(w) && std::fabs(w) < 1e15 && v.kind == Value::Kind::Integer) {
            EXPECT_EQ(v.i, (long long)w) << where;
        }
    } else {
        EXPECT_TRUE(v.kind == Value::Kind::Text || v.kind == Value::Kind::Date) << where;
        EXPECT_EQ(QString::fromStdString(v.text), want.toString()) << where;
    }
}

} // namespace

TEST(DbfFile, EveryFixtureReadsAsTheIndependentReadersDecodedIt)
{
    const QJsonObject tables = expectedTables();
    // At least twenty tables, so an empty or truncated expected.json cannot pass.
    ASSERT_GE(tables.size(), 20);
    for (auto it = tables.begin(); it != tables.end(); ++it) {
        const std::string tname = it.key().toStdString();
        const QJsonObject t = it.value().toObject();
        DbfFile f;
        f.open(fixturePath() + "/" + it.key(), false);
        const Schema& s = f.schema();
        EXPECT_EQ(s.version, t["version"].toInt()) << tname;
        EXPECT_EQ(s.languageDriver, t["ldid"].toInt()) << tname;
        // Every fixture is in code page 1251.
        EXPECT_EQ(s.codePage, CodePage::Cp1251) << tname;
        // ASSERT, because the loops below walk the records by this count.
        ASSERT_EQ(int(f.recordCount()), t["records"].toInt()) << tname;
        const QJsonArray fields = t["fields"].toArray();
        ASSERT_EQ(s.fields.size(), std::size_t(fields.size())) << tname;
        for (int i = 0; i < fields.size(); ++i) {
            const QJsonArray fd = fields[i].toArray();
            EXPECT_EQ(s.fields[i].name, fd[0].toString().toStdString()) << tname;
            // The expected type is a one-letter string, and its first character is compared.
            EXPECT_EQ(s.fields[i].type, fd[1].toString().toStdString()[0]) << tname;
            EXPECT_EQ(s.fields[i].width, fd[2].toInt()) << tname;
            EXPECT_EQ(s.fields[i].decimals, fd[3].toInt()) << tname;
        }
        // Live rows and the deleted record numbers.
        QList<int> deleted;
        int live = 0;
        Value v;
        // Walks every record, deleted ones included. decodeField throws on bytes it cannot read,
        // and that fails the test.
        for (std::uint32_t r = 0; r < f.recordCount(); ++r) {
            const char* raw = f.record(r);
            if (DbfFile::isDeleted(raw))
                deleted.append(int(r));
            else
                ++live;
            // The context names the file and the 0-based record number; error messages show the
            // record 1-based.
            for (const Field& fld : s.fields) // every field of every record decodes
                decodeField(fld, s.codePage, raw, v, {f.name(), long(r)});
        }
        EXPECT_EQ(live, t["rows"].toInt()) << tname;
        QList<int> wantDeleted;
        for (const auto& d : t["deleted_recnos"].toArray())
            wantDeleted.append(d.toInt());
        EXPECT_EQ(deleted, wantDeleted) << tname;
        // record() returns the bytes of deleted records too, so deleted samples are checked the
        // same way.
        for (const char* key : {"samples", "deleted_samples"}) {
            for (const auto& sv : t[key].toArray()) {
                const QJsonObject sample = sv.toObject();
                const int recno = sample["recno"].toInt();
                const char* raw = f.record(std::uint32_t(recno));
                const QJsonObject values = sample["values"].toObject();
                for (auto vi = values.begin(); vi != values.end(); ++vi) {
                    // A negative index would mean the sample names a column the schema lacks.
                    const int idx = s.fieldIndex(vi.key().toStdString());
                    ASSERT_GE(idx, 0) << tname << " " << vi.key().toStdString();
                    decodeField(s.fields[std::size_t(idx)], s.codePage, raw, v, {f.name(), recno});
                    expectValue(v, vi.value(), tname + " rec " + std::to_string(recno) + " " + vi.key().toStdString());
                }
            }
        }
    }
}

namespace {

// A little reader of our own, independent of the codec, for checking written files.
struct RawTable {
    // The whole file's bytes.
    QByteArray b;
    // Cast through unsigned char so that bytes of 0x80 and above do not read as negative.
    int u8(int i) const { return static_cast<unsigned char>(b[i]); }
    // Little-endian: the low byte comes first.
    int u16(int i) const { return u8(i) | (u8(i + 1) << 8); }
    long u32(int i) const { return u16(i) | (long(u16(i + 2)) << 16); }
    // The header length is the u16 at offset 8 and the record length the u16 at offset 10. Offsets
    // count from the record's start, where byte 0 is the deletion flag.
    QByteArray field(int rec, int offset, int width) const
    {
        return b.mid(u16(8) + rec * u16(10) + offset, width);
    }
};

// The widths 10 + 12 + 8 + 12 + 1 = 43, plus the flag byte, give 44 bytes per record. Once laid
// out, the fields start at 1, 11, 23, 31 and 43. The fifth member, the offset, is 0 here and is
// set when the header is made.
Schema sampleSchema()
{
    Schema s;
    s.fields = {{"PERS", 'N', 10, 0, 0}, {"STREET", 'C', 12, 0, 0}, {"DATE_MEAS", 'D', 8, 0, 0},
                {"MEAS_1", 'N', 12, 3, 0}, {"OK", 'L', 1, 0, 0}};
    return s;
}

// Starts from a record of spaces, so columns given no value stay blank (NULL). Each given value is
// encoded in order, and the record is written at index recordCount, one past the end.
void appendRow(DbfFile& f, const std::vector<Value>& values)
{
    const Schema& s = f.schema();
    std::string rec(std::size_t(s.recordLength), ' ');
    for (std::size_t i = 0; i < values.size(); ++i)
        encodeField(s.fields[i], s.codePage, values[i], rec.data(), f.name());
    f.writeRecord(f.recordCount(), rec.data());
}

} // namespace

TEST(DbfFile, WrittenTableHasTheDocumentedLayout)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Out.dbf");
    DbfFile::create(path, sampleSchema());
    {
        // f lives only in this block, which ends before the raw bytes are read.
        DbfFile f;
        f.open(path, true);
        appendRow(f, {Value::integer(9999999999LL), Value::textValue("Зелёная"), Value::date("2024-02-29"),
                      Value::real(530000.125), Value::integer(1)});
        appendRow(f, {Value::null(), Value::null(), Value::null(), Value::null(), Value::null()});
    }
    RawTable t{tk::test::readAll(path)};
    // Byte 0 is the version byte.
    EXPECT_EQ(t.u8(0), 0x03);
    // Byte 29 is the language-driver byte, the one the bad-file case "unknown code page" alters.
    EXPECT_EQ(t.u8(29), 0xC9);
    // The 4-byte record count sits at offset 4.
    EXPECT_EQ(t.u32(4), 2);
    // A 32-byte file header, one 32-byte descriptor per column and the one-byte end-of-header
    // mark: 32 + 160 + 1 = 193.
    EXPECT_EQ(t.u16(8), 32 + 5 * 32 + 1);
    // The flag byte plus the five widths: 1 + 43 = 44.
    EXPECT_EQ(t.u16(10), 1 + 10 + 12 + 8 + 12 + 1);
    EXPECT_EQ(t.b[t.u16(8) - 1], char(0x0D));
    // The first descriptor starts right after the file header, with its name at +0, its type at
    // +11 and its width at +16.
    EXPECT_EQ(t.b.mid(32, 4), QByteArray("PERS"));
    EXPECT_EQ(t.b[32 + 11], 'N');
    EXPECT_EQ(t.u8(32 + 16), 10);
    // 193 + 2 × 44 + 1 = 282 bytes.
    EXPECT_EQ(t.b.size(), t.u16(8) + 2 * t.u16(10) + 1) << "records then exactly one end mark";
    EXPECT_EQ(t.b.back(), char(0x1A));
    // A blank flag marks a live record.
    EXPECT_EQ(t.field(0, 0, 1), QByteArray(" "));
    EXPECT_EQ(t.field(0, 1, 10), QByteArray("9999999999"));
    // Text is left-aligned and padded with spaces to the column's 12 bytes.
    EXPECT_EQ(t.field(0, 11, 12), QByteArray("\xC7\xE5\xEB\xB8\xED\xE0\xFF     ")); // Windows-1251
    // Dates are stored as YYYYMMDD digits.
    EXPECT_EQ(t.field(0, 23, 8), QByteArray("20240229"));
    // Numbers are right-aligned with exactly the column's three decimals.
    EXPECT_EQ(t.field(0, 31, 12), QByteArray("  530000.125"));
    // The integer 1 in a logical column is written as "T".
    EXPECT_EQ(t.field(0, 43, 1), QByteArray("T"));
    // The 42 bytes from offset 1 cover PERS through MEAS_1.
    EXPECT_EQ(t.field(1, 1, 42), QByteArray(42, ' ')) << "NULL is blanks in every type";
    const QDate today = QDate::currentDate();
    // Bytes 1 and 2 hold the day of writing, as years since 1900 and the month.
    EXPECT_EQ(t.u8(1) + 1900, today.year());
    EXPECT_EQ(t.u8(2), today.month());
}

TEST(DbfFile, ValueThatDoesNotFitIsRefusedNamingTableColumnAndValue)
{
    const Schema s = sampleSchema();
    struct Case { int field; Value value; const char* message; };
    // Each message names the table, the column, its limit and the value. 0.0005 needs four
    // decimals. 123456789 written with three decimals takes 13 characters where the column has 12.
    const std::vector<Case> cases = {
        {0, Value::integer(12345678901LL), "T.dbf, column PERS (width 10): 12345678901 does not fit"},
        {0, Value::real(12.5), "T.dbf, column PERS holds whole numbers only; 12.5 has decimals"},
        {0, Value::textValue("12a"), "T.dbf, column PERS: \"12a\" is not a number"},
        {1, Value::textValue("ПЕР.ШКОЛЬНЫЙX"), "T.dbf, column STREET (12 characters): \"ПЕР.ШКОЛЬНЫЙX\" is too long"},
        {1, Value::textValue("日本"), "which code page 1251 cannot store"},
        {2, Value::textValue("2023-02-29"), "T.dbf, column DATE_MEAS: \"2023-02-29\" is not a date"},
        {3, Value::real(0.0005), "T.dbf, column MEAS_1 holds 3 decimals; 0.0005 has more"},
        {3, Value::real(123456789.0), "T.dbf, column MEAS_1 (width 12): 123456789 does not fit"},
        {4, Value::integer(2), "T.dbf, column OK: 2 is not a logical value"},
    };
    // makeHeader lays out the offsets and the record length, which the sample schema leaves at 0,
    // so encodeField can find each field.
    Schema laid = s;
    makeHeader(laid, 2024, 1, 1);
    for (const Case& c : cases) {
        // The '#' fill shows any byte that a refused value writes.
        std::string rec(std::size_t(laid.recordLength), '#');
        const std::string before = rec;
        try {
            encodeField(laid.fields[std::size_t(c.field)], CodePage::Cp1251, c.value, rec.data(), "T.dbf");
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const tk::Error& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
        EXPECT_EQ(rec, before) << "a refused value writes nothing";
    }
    // Values that do fit exactly.
    std::string rec(std::size_t(laid.recordLength), ' ');
    // The widest values that still fit. 9999999999.0 is whole and has ten digits, the street has
    // exactly 12 characters, and 99999999.999 fills 8 + 1 + 3 = 12.
    encodeField(laid.fields[0], CodePage::Cp1251, Value::real(9999999999.0), rec.data(), "T.dbf");
    encodeField(laid.fields[1], CodePage::Cp1251, Value::textValue("ПЕР.ШКОЛЬНЫЙ"), rec.data(), "T.dbf");
    encodeField(laid.fields[3], CodePage::Cp1251, Value::real(99999999.999), rec.data(), "T.dbf");
    // PERS starts at offset 1 and MEAS_1 at offset 31.
    EXPECT_EQ(rec.substr(1, 10), "9999999999");
    EXPECT_EQ(rec.substr(31, 12), "99999999.999");
}

TEST(DbfFile, BadFilesAreRefusedNamingTheFileAndTheFault)
{
    // Balance.dbf of the small fixtures. The messages below show a 193-byte header, five columns,
    // 20-byte records and 17 records.
    const QByteArray good = tk::test::readAll(fixturePath() + "/small/Balance.dbf");
    ASSERT_GT(good.size(), 200);
    // The header length is read from bytes 8 and 9, low byte first.
    const int headerLen = (unsigned char)good[8] | ((unsigned char)good[9] << 8);
    struct Case { const char* what; std::function<QByteArray(QByteArray)> mutate; const char* message; };
    // Each case damages one part of the good file, and the message must name that part. "Cut in
    // the records" keeps 50 record bytes where 17 × 20 = 340 are needed. Byte 32 + 32 + 11 is the
    // type of the second descriptor. Raising byte 10 turns the record length 20 into 21.
    const std::vector<Case> cases = {
        {"empty file", [](QByteArray) { return QByteArray(); }, "less than a table header"},
        {"cut in the header", [](QByteArray b) { return b.left(40); }, "header length 193 is larger than the file (40 bytes)"},
        {"cut in the records", [&](QByteArray b) { return b.left(headerLen + 50); }, "the header counts 17 records but the file is truncated"},
        {"count larger than the file", [](QByteArray b) { b[4] = char(200); return b; }, "the header counts 200 records"},
        {"dBASE 7", [](QByteArray b) { b[0] = char(0x8C); return b; }, "version byte 0x8c (dBASE 7) is not supported"},
        {"FoxPro", [](QByteArray b) { b[0] = char(0x30); return b; }, "version byte 0x30 (Visual FoxPro)"},
        {"header length too short", [](QByteArray b) { b[8] = char(100); b[9] = 0; return b; }, "header length 100 does not match the field descriptors"},
        {"header length off by one", [](QByteArray b) { b[8] = char(b[8] - 1); return b; }, "does not match the field descriptors"},
        // One byte longer: every record would be read one byte late, flags from the record before.
        {"header length one too long", [](QByteArray b) { b[8] = char(b[8] + 1); return b; },
         "header length 194 does not match the field descriptors (5 columns and the end-of-header mark take 193 bytes)"},
        {"garbage descriptor type", [](QByteArray b) { b[32 + 32 + 11] = 'X'; return b; }, "column TYPE_M has type 'X', which is not supported"},
        {"garbage descriptor name", [](QByteArray b) { b[32] = char(0xFF); return b; }, "field descriptor 1 has no valid column name"},
        {"impossible width", [](QByteArray b) { b[32 + 16] = 0; return b; }, "column NUMBER_M of type N has an impossible size"},
        {"record length", [](QByteArray b) { b[10] = char(b[10] + 1); return b; }, "record length 21 does not match the columns (they need 20 bytes)"},
        {"unknown code page", [](QByteArray b) { b[29] = char(0x57); return b; }, "language driver 0x57"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        // Every case uses the same file name, so each message must begin with "Balance.dbf: ".
        const QString path = dir.filePath("Balance.dbf");
        tk::test::writeAll(path, c.mutate(good));
        DbfFile f;
        try {
            f.open(path, false);
            ADD_FAILURE() << "opened: " << c.what;
        } catch (const tk::Error& e) {
            EXPECT_TRUE(e.message().startsWith("Balance.dbf: ")) << c.what << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.message)) << c.what << ": " << e.message().toStdString();
        }
    }
    // A record with bytes other than a number's in an N field opens, and decoding it names
    // the place. A NUL where the last digit was must not read as a number one digit shorter.
    struct Bad { QByteArray bytes; const char* message; };
    // These files open; only decoding the damaged field fails. A NUL is shown escaped as \x00 and
    // is not taken as the end of a shorter number.
    const std::vector<Bad> bad = {
        {"12x456", "Balance.dbf, record 3, column NUMBER_M: \"12x456\" is not a number"},
        {QByteArray("12345\0", 6), "Balance.dbf, record 3, column NUMBER_M: \"12345\\x00\" is not a number"},
        {QByteArray("\0" "23456", 6), "Balance.dbf, record 3, column NUMBER_M: \"\\x0023456\" is not a number"},
    };
    for (const Bad& c : bad) {
        QByteArray b = good;
        // Record 2 starts at headerLen + 2 × 20, and its first field follows the flag byte. The
        // 0-based record 2 is named "record 3" in the messages.
        b.replace(headerLen + 1 + 2 * 20, 6, c.bytes);
        const QString path = dir.filePath("Balance.dbf");
        tk::test::writeAll(path, b);
        DbfFile f;
        f.open(path, false);
        Value v;
        try {
            decodeField(f.schema().fields[0], f.schema().codePage, f.record(2), v, {f.name(), 2});
            ADD_FAILURE() << "decoded " << c.message;
        } catch (const tk::Error& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST(DbfFile, Code866TextReadsAndWritesInItsOwnCodePage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Dos.dbf");
    Schema s;
    // The driver byte is set together with the code page and must come back at offset 29.
    s.languageDriver = 0x26;
    s.codePage = CodePage::Cp866;
    s.fields = {{"STREET", 'C', 12, 0, 0}};
    DbfFile::create(path, s);
    {
        DbfFile f;
        f.open(path, true);
        appendRow(f, {Value::textValue("Ёлочная №5")});
    }
    const QByteArray bytes = tk::test::readAll(path);
    EXPECT_EQ((unsigned char)bytes[29], 0x26);
    const int hl = (unsigned char)bytes[8] | ((unsigned char)bytes[9] << 8);
    // hl + 1 skips the flag byte. The 10 bytes are the text in code page 866, before the padding.
    EXPECT_EQ(bytes.mid(hl + 1, 10), QByteArray("\xF0\xAB\xAE\xE7\xAD\xA0\xEF \xFC" "5"));
    DbfFile f;
    f.open(path, false);
    Value v;
    decodeField(f.schema().fields[0], f.schema().codePage, f.record(0), v, {f.name(), 0});
    // Decoding reads the same text back.
    EXPECT_EQ(v.text, "Ёлочная №5");
}

TEST(DbfFile, NumbersReadAndWriteAlikeWhateverTheProcessLocale)
{
    // Offset 1, so a 13-byte record holds the flag byte and the 12-byte field.
    const Field f{"MEAS_1", 'N', 12, 3, 1};
    for (const char* name : tk::test::kDecimalCommaLocales) {
        SCOPED_TRACE(name);
        // Switches the C library's locale to one with a decimal comma for this iteration.
        const tk::test::ProcessLocale desktop(name);
        ASSERT_TRUE(desktop.ok());
        // Confirms the locale really took effect, so a locale-dependent conversion in the codec
        // would be caught.
        ASSERT_EQ(',', *std::localeconv()->decimal_point);
        Value v;
        // "   530000.125" is the flag byte followed by the field; the point is read as the decimal
        // point.
        decodeField(f, CodePage::Cp1251, "   530000.125", v, {"T.dbf", 0});
        EXPECT_EQ(v.kind, Value::Kind::Real);
        EXPECT_EQ(v.d, 530000.125);
        std::string rec(13, '#');
        encodeField(f, CodePage::Cp1251, Value::real(-0.5), rec.data(), "T.dbf");
        // Written with a point, right-aligned and padded to three decimals.
        EXPECT_EQ(rec.substr(1), "      -0.500");
        // Text holding a number is accepted and written like a number.
        encodeField(f, CodePage::Cp1251, Value::textValue("12.25"), rec.data(), "T.dbf");
        EXPECT_EQ(rec.substr(1), "      12.250");
    }
}

TEST(DbfFile, TableCutShortUnderAnOpenFileIsReportedOnTheNextLook)
{
    QTemporaryDir dir;
    tk::test::copyFixtures("small", dir.path(), {"Balance.dbf"});
    const QString path = dir.filePath("Balance.dbf");
    DbfFile f;
    f.open(path, false);
    // An untouched file refreshes as Same.
    ASSERT_EQ(f.refresh(), DbfFile::Refresh::Same);
    // 10 and 100 bytes both fall inside the 193-byte header, and the message must name the new
    // size.
    for (int size : {10, 100}) {
        QFile::resize(path, size);
        try {
            f.refresh();
            ADD_FAILURE() << "a table cut to " << size << " bytes still reads";
        } catch (const tk::Error& e) {
            EXPECT_TRUE(e.message().startsWith("Balance.dbf: ")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::number(size))) << e.message().toStdString();
        }
    }
}

// The scan that builds indexes must see what record() sees, the statement's held changes
// and appends included, every record once and in order.
TEST(DbfFile, RunScanSeesTheStatementsHeldChangesInPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Runs.dbf");
    DbfFile::create(path, sampleSchema());
    DbfFile f;
    f.open(path, true);
    // Ten records with PERS from 0 to 9; the other fields stay blank.
    for (int r = 0; r < 10; ++r)
        appendRow(f, {Value::integer(r)});
    // Holding changes needs the write lock; 1000 is the wait passed to lockForWrite.
    ASSERT_TRUE(f.lockForWrite(1000));
    f.beginChanges();
    std::string rec(std::size_t(f.schema().recordLength), ' ');
    // 0, 3, 4 and 9 change existing records. 10 and 11 lie past the end and are held appends that
    // are not yet in the file.
    for (std::uint32_t r : {0u, 3u, 4u, 9u, 10u, 11u}) {
        encodeField(f.schema().fields[0], f.schema().codePage, Value::integer(1000 + r), rec.data(), f.name());
        f.change(r, rec.data());
    }
    auto pers = [&](const char* raw) {
        Value v;
        tk::dbf::decodeField(f.schema().fields[0], f.schema().codePage, raw, v, {f.name(), 0});
        return v.i;
    };
    std::vector<long long> seen;
    // Each run gives its first record number, a count and a pointer to contiguous records. first
    // must equal the number seen so far, so runs come in order with no gap or repeat.
    f.forEachRun([&](std::uint32_t first, std::uint32_t n, const char* base) {
        EXPECT_EQ(first, seen.size());
        for (std::uint32_t i = 0; i < n; ++i)
            seen.push_back(pers(base + std::size_t(i) * std::size_t(f.schema().recordLength)));
    });
    // Changed records read 1000 + r, the others their own r, and the two held appends follow at
    // the end.
    const std::vector<long long> expected = {1000, 1, 2, 1003, 1004, 5, 6, 7, 8, 1009, 1010, 1011};
    EXPECT_EQ(seen, expected);
    // Drops the held changes and frees the data lock that lockForWrite took.
    f.rollbackChanges();
    f.os().unlock(tk::dbf::LockSlot::Data);
}

// A scan reads numbers and dates from the field bytes by quick roads of its own; every value
// must be the very one the decoder gives (to the bit: a -0.0 shows as "-0" in no grid, but a
// difference of bits is a difference of roads), and a date the decoder refuses is refused.
TEST(DbfFile, TheScanReadsNumbersAndDatesExactlyAsTheDecoder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Fields.dbf");
    Schema schema;
    // Two 20-wide numbers and a date.
    schema.fields = {{"REAL", 'N', 20, 3, 0}, {"WHOLE", 'N', 20, 0, 0}, {"DATE_MEAS", 'D', 8, 0, 0}};
    DbfFile::create(path, schema);
    // Hand-picked edges: signed zeros, a trailing or leading point, leading zeros, long integers,
    // blanks and stars. The dates include impossible ones, a blank one and ones holding control
    // bytes, spaces or punctuation.
    std::vector<std::array<std::string, 3>> rows = {
        {"-0.000", "-0", "00000000"},          {"12.", "+7", "        "},
        {".5", "0000000000000000001", "20240229"}, {"123456789012.345", "999999999999999", "20230229"},
        {"1234567890123.456", "1000000000000000", "2024\x1a\x1b" "01"},
        {"0.1", "-42", "20241301"},             {"-999999.999999999", "   ", "2024 101"},
        {"***", "12345678901234567", "19991231"}, {"1", "2", "2024:101"}, {"1", "2", "20240?01"},
    };
    // Fixed seed 11, so every run checks the same 20000 rows.
    std::mt19937_64 rng(11);
    for (int i = 0; i < 20000; ++i) {
        // % binds before >>, so a number below 10^16 is shifted right by 0 to 49 bits, spreading
        // the digit counts down to a single 0.
        std::string whole = std::to_string(rng() % 10000000000000000ull >> (rng() % 50));
        const int decimals = int(rng() % 8);
        // One number in four gets a minus sign.
        std::string number = (rng() % 4 == 0 ? "-" : "") + whole;
        if (decimals > 0) {
            number += '.';
            for (int d = 0; d < decimals; ++d)
                number += char('0' + rng() % 10);
        }
        char date[9];
        // Years 1990 to 2029, months 0 to 13 and days 0 to 32, so many of the dates are invalid.
        std::snprintf(date, sizeof date, "%04d%02d%02d", int(1990 + rng() % 40), int(rng() % 14), int(rng() % 33));
        // Numbers are cut to the 20-byte width, and the WHOLE column takes the unsigned digits.
        rows.push_back({number.substr(0, 20), whole.substr(0, 20), date});
    }
    {
        DbfFile f;
        f.open(path, true);
        std::string rec(std::size_t(f.schema().recordLength), ' ');
        for (const auto& row : rows) {
            for (std::size_t k = 0; k < 3; ++k) {
                const Field& field = f.schema().fields[k];
                std::memset(rec.data() + field.offset, ' ', std::size_t(field.width));
                // Each value is right-aligned in its field, with blanks before it.
                std::memcpy(rec.data() + field.offset + field.width - row[k].size(), row[k].data(), row[k].size());
            }
            // Each record is appended without flushing, and finish follows the last append.
            f.appendUnflushed(rec.data());
        }
        f.finish();
    }
    // The scan is told which columns to read as numbers and which as dates.
    TableScan scan(path, {{"REAL", ColumnKind::Number}, {"WHOLE", ColumnKind::Number}, {"DATE_MEAS", ColumnKind::Date}});
    std::size_t checked = 0, refusedDates = 0;
    scan.run([&](const ScanRecord& r) {
        const auto& row = rows[r.recno()];
        for (int k = 0; k < 2; ++k) {
            const Value v = r.value(k);
            // A Null decoded value counts as 0.0, so a blank must scan as +0.0.
            const double want = v.kind == Value::Kind::Integer ? double(v.i) : v.kind == Value::Kind::Real ? v.d : 0.0;
            const double got = r.number(k);
            // memcmp compares the bits, so -0.0 against 0.0 fails where a double equality would
            // pass.
            ASSERT_EQ(0, std::memcmp(&want, &got, sizeof got)) << row[std::size_t(k)] << ": " << got << " not " << want;
        }
        try {
            const Value d = r.value(2);
            // The decoded text YYYY-MM-DD becomes the integer YYYYMMDD, so "2024-02-29" gives
            // 20240229, and a blank gives 0.
            const std::int32_t want = d.kind == Value::Kind::Null ? 0 : std::stoi(d.text.substr(0, 4) + d.text.substr(5, 2) + d.text.substr(8, 2));
            EXPECT_EQ(want, r.date(2)) << row[2];
        } catch (const tk::Error&) {
            // Where the decoder refuses a date, the scan's date must throw as well.
            EXPECT_THROW(r.date(2), tk::Error) << row[2];
            ++refusedDates;
        }
        ++checked;
    });
    EXPECT_EQ(rows.size(), checked);
    // Months 0 and 13 alone are 2 of the 14 drawn, about 20000 × 2 / 14 ≈ 2857 rows, well above
    // 1000.
    EXPECT_GT(refusedDates, 1000u) << "months 0, 13 and days 0, 29..32 are among the random dates";
}
