#include "common/UsersLocale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <clocale>
#include <locale.h>
#include <string>

namespace tk {

bool loadQtTranslations(QCoreApplication& app, const QLocale& locale)
{
    auto* translator = new QTranslator(&app);
    // qtbase holds the standard buttons and the file dialogs.
    if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        && QCoreApplication::installTranslator(translator))
        return true;
    delete translator;
    return false;
}

void useCNumericLocale()
{
    std::setlocale(LC_NUMERIC, "C");
}

#if defined(_WIN32)

// Windows has no per-thread locale object: the thread gets a locale of its own for the scope.
namespace {
struct WinState {
    int perThread;
    std::string numeric;
};
} // namespace

CNumericScope::CNumericScope()
{
    auto* state = new WinState{_configthreadlocale(_ENABLE_PER_THREAD_LOCALE), {}};
    if (const char* now = std::setlocale(LC_NUMERIC, nullptr))
        state->numeric = now;
    std::setlocale(LC_NUMERIC, "C");
    mine_ = state;
}

CNumericScope::~CNumericScope()
{
    auto* state = static_cast<WinState*>(mine_);
    std::setlocale(LC_NUMERIC, state->numeric.empty() ? "C" : state->numeric.c_str());
    _configthreadlocale(state->perThread);
    delete state;
}

#else

CNumericScope::CNumericScope()
{
    // The thread's current locale with its numbers taken from "C"; the rest stays as it was.
    const locale_t base = duplocale(uselocale(locale_t(0)));
    if (base == locale_t(0))
        return;
    const locale_t c = newlocale(LC_NUMERIC_MASK, "C", base);
    if (c == locale_t(0)) {
        freelocale(base);
        return;
    }
    mine_ = c;
    previous_ = uselocale(c);
}

CNumericScope::~CNumericScope()
{
    if (!mine_)
        return;
    uselocale(static_cast<locale_t>(previous_));
    freelocale(static_cast<locale_t>(mine_));
}

#endif

} // namespace tk
