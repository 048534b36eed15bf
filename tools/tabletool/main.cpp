// tk-table: the table tool of the office installation and of support.
//
//   tk-table create DIR [TABLE...]    empty tables with the programs' layouts (all seven
//                                     when none is named); existing files are left alone
//   tk-table info FILE                structure and row count of a table
//   tk-table sql DIR STATEMENT [NAME=KIND:VALUE...]
//                                     one statement of the local SQL; rows as tab-separated
//                                     text with a header line. KIND: text, real, int, date
//                                     (YYYY-MM-DD) or null (NAME=null)
//   tk-table demo DIR [--today YYYY-MM-DD]
//                                     the demo working directory (made when missing): routes,
//                                     readings up to today, balance groups; only into missing or
//                                     empty tables
#include "DemoContent.h"
#include "store/dbf/DbfFile.h"
#include "common/Error.h"
#include "common/UsersLocale.h"
#include "store/dbf/LocalSql.h"
#include "store/dbf/Restructure.h"
#include "store/dbf/StandardTables.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <cstdio>

using namespace tk;

namespace {

// One stdout stream that every command writes to, made on first use; it is flushed before main
// returns and before an error goes to standard error, so the two outputs keep their order.
QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

const char kUsage[] = "usage: tk-table create DIR [TABLE...]\n"
                      "       tk-table info FILE\n"
                      "       tk-table sql DIR STATEMENT [NAME=KIND:VALUE...]\n"
                      "       tk-table demo DIR [--today YYYY-MM-DD]\n";

// Prints the usage to standard error and returns 2, which the callers hand back as the exit status
// for wrong arguments.
int usage()
{
    QTextStream(stderr) << kUsage;
    return 2;
}

int help()
{
    out() << kUsage
          << "\n"
             "  create  the empty tables a fresh office needs (Telv1, Telv2, Vakl4, VaklDr, VaklPdr,\n"
             "          Route, Balance, or the named ones) in DIR; tables there are left as they are\n"
             "  info    structure and row count of a table\n"
             "  sql     one statement of the local SQL on the tables of DIR; rows tab-separated with\n"
             "          a header line. KIND: text, real, int, date (YYYY-MM-DD) or null (NAME=null)\n"
             "  demo    demo content (routes, readings up to today, balance groups) into the missing\n"
             "          or empty tables of DIR\n"
             "\n"
             "Exit status: 0 done, 1 the command failed (message on standard error), 2 wrong arguments.\n";
    out().flush();
    return 0;
}

// Unlike demo, create does not make DIR; it must already exist. With no names, every standard
// table is chosen. An unknown name throws before any table is made, so one bad name leaves the
// directory untouched.
int create(const QStringList& args)
{
    if (args.isEmpty())
        return usage();
    const QDir dir(args[0]);
    if (!dir.exists())
        throw Error(QStringLiteral("The directory %1 does not exist").arg(args[0]));
    std::vector<const dbf::StandardTable*> tables;
    if (args.size() == 1) {
        for (const auto& t : dbf::standardTables())
            tables.push_back(&t);
    } else {
        for (const QString& name : args.mid(1)) {
            const auto* t = dbf::standardTable(name);
            if (!t)
                throw Error(QStringLiteral("%1 is not one of the tables: Telv1, Telv2, Vakl4, VaklDr, VaklPdr, Route, Balance").arg(name));
            tables.push_back(t);
        }
    }
    // createMissingTables reports each chosen table as either made now or found and left as it is.
    for (const dbf::TableMade& t : dbf::createMissingTables(dir.path(), tables))
        out() << t.fileName << (t.made ? ": created\n" : ": exists, left as it is\n");
    return 0;
}

int info(const QStringList& args)
{
    if (args.size() != 1)
        return usage();
    dbf::DbfFile f;
    f.open(args[0], false);
    const auto& s = f.schema();
    // live counts the records not marked deleted; the deleted line below is recordCount minus
    // live, so the two always add up to the records.
    long live = 0;
    for (std::uint32_t r = 0; r < f.recordCount(); ++r)
        live += !dbf::DbfFile::isDeleted(f.record(r));
    // The version and language driver print as two hex digits, padded with a zero, e.g. 3 gives
    // "03".
    out() << f.name() << "\n"
          << "version\t0x" << QString::number(s.version, 16).rightJustified(2, '0') << "\n"
          << "code page\t" << dbf::codePageName(s.codePage) << " (language driver 0x"
          << QString::number(s.languageDriver, 16).rightJustified(2, '0') << ")\n"
          << "records\t" << f.recordCount() << "\n"
          << "rows\t" << live << "\n"
          << "deleted\t" << (long(f.recordCount()) - live) << "\n"
          << "columns\t" << s.fields.size() << "\n";
    for (const auto& fld : s.fields)
        out() << QString::fromStdString(fld.name) << "\t" << QChar(fld.type) << "\t" << fld.width << "\t" << fld.decimals << "\n";
    return 0;
}

int sql(const QStringList& args)
{
    if (args.size() < 2)
        return usage();
    store::Params params;
    for (const QString& p : args.mid(2)) {
        // eq <= 0 rejects both a missing '=' and an empty name such as "=int:5".
        const int eq = p.indexOf('=');
        if (eq <= 0)
            throw Error(QStringLiteral("Parameter %1 is not NAME=KIND:VALUE").arg(p));
        const QString name = p.left(eq), rest = p.mid(eq + 1);
        // Kind is the text before the first ':' and is matched case-insensitively. Value is
        // everything after that colon, so "text:a:b" gives "a:b". A null parameter ignores its
        // value.
        const QString kind = rest.section(':', 0, 0).toLower(), value = rest.section(':', 1);
        bool ok = true;
        if (kind == "null")
            params.null(name);
        else if (kind == "text")
            params.text(name, value);
        else if (kind == "real")
            params.real(name, value.toDouble(&ok));
        else if (kind == "int")
            params.integer(name, value.toLongLong(&ok));
        else if (kind == "date") {
            // Only ISO dates are read. An invalid one still sets the parameter, but clearing ok
            // makes the throw below abort before any statement runs.
            const QDate d = QDate::fromString(value, Qt::ISODate);
            ok = d.isValid();
            params.date(name, d);
        } else
            ok = false;
        if (!ok)
            throw Error(QStringLiteral("Parameter %1: cannot read %2").arg(name, rest));
    }
    store::LocalSql db(args[0]);
    const QString stmt = args[1].trimmed();
    // The statement's type is judged by its first word alone, after trimming. A select prints
    // rows; anything else is executed and its count of changed rows is printed.
    if (stmt.startsWith(QLatin1String("select"), Qt::CaseInsensitive)) {
        const store::Rows rows = db.select({stmt}, params);
        out() << rows.columns.join('\t') << "\n";
        for (int r = 0; r < rows.size(); ++r) {
            QStringList cells;
            for (int c = 0; c < rows.columns.size(); ++c) {
                const QVariant& v = rows.value(r, c);
                // Dates print as YYYY-MM-DD. Doubles print with 15 significant digits, so
                // 1234.5678 is not cut to the default six as 1234.57. Other values use their plain
                // string form.
                cells << (v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate)
                          : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 15)
                                                            : v.toString());
            }
            out() << cells.join('\t') << "\n";
        }
    } else {
        out() << db.execute({stmt}, params) << " rows changed\n";
    }
    return 0;
}

int demo(const QStringList& args)
{
    QDate today = QDate::currentDate();
    // --today is accepted only as the second and third arguments after DIR, i.e. exactly three
    // arguments. Any other count besides the lone DIR is a usage error.
    if (args.size() == 3 && args[1] == QLatin1String("--today")) {
        today = QDate::fromString(args[2], Qt::ISODate);
        if (!today.isValid())
            throw Error(QStringLiteral("--today %1 is not a date YYYY-MM-DD").arg(args[2]));
    } else if (args.size() != 1) {
        return usage();
    }
    // makeDemo throws Error when a table already holds rows; main turns that into exit status 1.
    const tabletool::DemoSummary s = tabletool::makeDemo(args[0], today);
    out() << s.points << " points on " << s.routes << " routes, " << s.readings << " readings, " << s.balanceRows
          << " balance rows\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    tk::useCNumericLocale();
    // Drops the program name; the first remaining argument is the command.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString cmd = args.takeFirst();
    // The help options are handled before the try, so they work even with no further arguments,
    // and help exits 0.
    if (cmd == "--help" || cmd == "-h")
        return help();
    try {
        int rc;
        if (cmd == "create")
            rc = create(args);
        else if (cmd == "info")
            rc = info(args);
        else if (cmd == "sql")
            rc = sql(args);
        else if (cmd == "demo")
            rc = demo(args);
        else
            return usage();
        out().flush();
        return rc;
    } catch (const Error& e) {
        out().flush();
        QTextStream(stderr) << "tk-table: " << e.message() << "\n";
        return 1;
    }
}
