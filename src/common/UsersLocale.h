#pragma once
// The users' desktops are set to Russian. Two things follow for every program of ours:
// - Qt's own texts (standard buttons, file dialogs) must speak the user's language, from Qt's
//   translations;
// - numbers that other programs read (.xlsx XML, .dbf fields, SQL values) must be written with a
//   decimal point. Qt makes every text the user sees with QLocale, which reads the environment
//   itself; the C library formats and parses numbers by LC_NUMERIC, which QCoreApplication sets
//   from the environment, so a Russian desktop would give a library's printf a decimal comma.

class QCoreApplication;
class QLocale;

namespace tk {

// Loads Qt's translations for the locale (the user's) into the application; returns whether they
// were found (without them Qt's texts stay English and the program goes on).
bool loadQtTranslations(QCoreApplication& app, const QLocale& locale);

// Puts the whole process's LC_NUMERIC back to "C"; called right after the application object is
// made. QLocale does not depend on it, so the user's texts keep their regional formats.
void useCNumericLocale();

// For its lifetime, the C library on this thread formats and parses numbers with a point, whatever
// the process's LC_NUMERIC. Every call into a C library that writes numbers for other programs
// runs inside one, so the writer is right even in a process that never called useCNumericLocale.
class CNumericScope {
public:
    CNumericScope();
    ~CNumericScope();
    CNumericScope(const CNumericScope&) = delete;
    CNumericScope& operator=(const CNumericScope&) = delete;

private:
    void* previous_ = nullptr;
    void* mine_ = nullptr;
};

} // namespace tk
