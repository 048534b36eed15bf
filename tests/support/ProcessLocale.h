#pragma once
// The C library's locale of a desktop set to a given locale, as QCoreApplication sets it from the
// environment, for the life of the object. A locale this machine lacks fails the test and says
// so: the C library would go on in "C" without a word, and the test would prove nothing.
#include <clocale>
#include <string>

#include <gtest/gtest.h>

namespace tk::test {

class ProcessLocale {
public:
    explicit ProcessLocale(const char* name)
    {
        if (const char* now = std::setlocale(LC_ALL, nullptr))
            saved_ = now;
        ok_ = std::setlocale(LC_ALL, name) != nullptr;
        if (!ok_)
            ADD_FAILURE() << "the locale " << name << " is not installed on this machine (scripts/setup generates it)";
    }
    ~ProcessLocale() { std::setlocale(LC_ALL, saved_.empty() ? "C" : saved_.c_str()); }
    ProcessLocale(const ProcessLocale&) = delete;
    ProcessLocale& operator=(const ProcessLocale&) = delete;

    bool ok() const { return ok_; }

private:
    std::string saved_;
    bool ok_ = false;
};

// The locales with a decimal comma that the tests of written files run under.
inline constexpr const char* kDecimalCommaLocales[] = {"ru_RU.UTF-8", "de_DE.UTF-8"};

} // namespace tk::test
