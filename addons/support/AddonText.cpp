/*
 * Converts text between Windows-1251 and UTF-8, copies results into caller buffers, fills the
 * error channel, and reaches files and environment variables by UTF-8 name. A strict UTF-8 decoder
 * underlies the conversion to Windows-1251. On Windows it also underlies the conversion to UTF-16
 * that the wide-character file and environment calls need. The single-byte table lookups come from
 * tk::codepoints. raise builds on utf8ToCp1251, so messages written in UTF-8 reach the caller in
 * Windows-1251.
 */
#include "AddonText.h"

#include "common/CodePoints.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#include <io.h>
#endif

namespace vormaddon {
namespace {

// Decodes one UTF-8 sequence at text[i]; returns its length, 0 when malformed.
size_t decodeUtf8(std::string_view text, size_t i, char32_t& c)
{
    // The lead byte picks the length and its payload bits: for 0xD0 0x9F, 0xD0 gives len 2 and c =
    // 0x10, then the continuation byte adds 0x1F, giving c = 0x41F.
    const auto b0 = static_cast<unsigned char>(text[i]);
    size_t len;
    if (b0 < 0x80) {
        c = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        c = b0 & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as malformed, so no byte past the end is
    // read.
    if (i + len > text.size())
        return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (b & 0x3F);
    }
    // kMin[len] is the least code point that needs len bytes, so C0 80 decodes to 0, which is
    // below 0x80, and is rejected as overlong.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0; // overlong forms and surrogates are not text
    return len;
}

#if defined(_WIN32)
std::wstring wide(const std::string& utf8)
{
    std::wstring out;
    for (size_t i = 0; i < utf8.size();) {
        char32_t c;
        size_t len = decodeUtf8(utf8, i, c);
        // A malformed byte becomes U+FFFD and only that one byte is skipped, so the next byte
        // still gets its own chance to start a sequence.
        if (len == 0) {
            c = 0xFFFD;
            len = 1;
        }
        // Code points above the 16-bit range become a surrogate pair: U+1F600 minus 0x10000 is
        // 0xF600, giving 0xD83D then 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += wchar_t(0xD800 + (c >> 10));
            out += wchar_t(0xDC00 + (c & 0x3FF));
        } else {
            out += wchar_t(c);
        }
        i += len;
    }
    return out;
}
#endif

} // namespace

std::string cp1251ToUtf8(std::string_view text)
{
    std::string out;
    // The reserve is only a hint sized for two-byte Cyrillic; the string grows when a character
    // needs more.
    out.reserve(text.size() * 2);
    for (char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        tk::codepoints::appendUtf8(out, tk::codepoints::fromCp1251(b));
    }
    return out;
}

std::string utf8ToCp1251(std::string_view text, bool* lossy)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c;
        size_t len = decodeUtf8(text, i, c);
        if (len == 0) {
            c = 0xFFFD;
            len = 1;
        }
        i += len;
        // ASCII passes through unchanged without a table lookup.
        if (c < 0x80) {
            out += char(c);
            continue;
        }
        const int code = tk::codepoints::toCp1251(c);
        // A negative code means the character has no Windows-1251 equivalent; *lossy is only ever
        // set here and never cleared, so the caller must start it at false.
        if (code < 0) {
            out += '?';
            if (lossy)
                *lossy = true;
        } else {
            out += char(code);
        }
    }
    return out;
}

bool putText(char* buffer, int capacity, std::string_view cp1251)
{
    if (!buffer || capacity <= 0)
        return false;
    // A text of exactly capacity bytes is accepted and its NUL lands at buffer[capacity]; on
    // overflow the buffer is emptied, so a caller that ignores the result reads an empty text
    // rather than stale bytes.
    if (cp1251.size() > size_t(capacity)) {
        buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, cp1251.data(), cp1251.size());
    buffer[cp1251.size()] = '\0';
    return true;
}

void raise(VormError* error, std::string_view utf8Message)
{
    if (!error)
        return;
    error->raised = 1;
    std::string text = utf8ToCp1251(utf8Message);
    // Windows-1251 has one byte per character, so cutting at VORM_TEXT_CAPACITY never splits a
    // character.
    if (text.size() > VORM_TEXT_CAPACITY)
        text.resize(VORM_TEXT_CAPACITY);
    std::memcpy(error->message, text.data(), text.size());
    error->message[text.size()] = '\0';
}

std::FILE* openFile(const std::string& utf8Path, const char* mode)
{
#if defined(_WIN32)
    return _wfopen(wide(utf8Path).c_str(), wide(mode).c_str());
#else
    return std::fopen(utf8Path.c_str(), mode);
#endif
}

bool removeFile(const std::string& utf8Path)
{
#if defined(_WIN32)
    return _wremove(wide(utf8Path).c_str()) == 0;
#else
    return std::remove(utf8Path.c_str()) == 0;
#endif
}

bool replaceFile(const std::string& fromUtf8, const std::string& toUtf8)
{
#if defined(_WIN32)
    // MoveFileExW reports through GetLastError, not errno, so errno is set here to give
    // systemReason something to describe.
    if (MoveFileExW(wide(fromUtf8).c_str(), wide(toUtf8).c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    errno = EACCES;
    return false;
#else
    // On POSIX, rename replaces an existing target.
    return std::rename(fromUtf8.c_str(), toUtf8.c_str()) == 0;
#endif
}

std::string systemReason(int errorNumber)
{
    const char* text = std::strerror(errorNumber);
    // When strerror gives null, a numbered text such as "error 13" is used instead.
    return text ? std::string(text) : std::string("error ") + std::to_string(errorNumber);
}

std::string environment(const char* name)
{
#if defined(_WIN32)
    const wchar_t* value = _wgetenv(wide(name).c_str());
    if (!value)
        return {};
    std::string out;
    for (; *value; ++value) {
        char32_t c = char32_t(*value);
        // A high surrogate followed by a low one is joined into one code point; at worst value[1]
        // is the terminator, which fails the range test.
        if (c >= 0xD800 && c < 0xDC00 && value[1] >= 0xDC00 && value[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(value[1]) - 0xDC00);
            ++value;
        }
        tk::codepoints::appendUtf8(out, c);
    }
    return out;
#else
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
#endif
}

} // namespace vormaddon
