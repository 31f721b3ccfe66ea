/*
 * Puts a value into a text whose codes may not match it. FormatWithInt hands the text to snprintf
 * as a format only after TakesOneInt has accepted it, and FormatWithText copies character by
 * character without printf.
 */
#include "ui/TextFormat.h"

#include <cstdio>

bool TakesOneInt(const char* format)
{
    int ints = 0;
    for (const char* c = format; *c; ++c) {
        if (*c != '%') continue;
        ++c;
        if (*c == '%') continue;
        while (*c == '-' || *c == '+' || *c == ' ' || *c == '0' || (*c >= '1' && *c <= '9')) ++c;
        // A lone % at the end leaves c on the terminator, which returns false here before the loop
        // can step past it.
        if (*c != 'd' && *c != 'i') return false;
        ++ints;
    }
    return ints == 1;
}

void FormatWithInt(char* out, int size, const char* format, int value)
{
    if (size <= 0) return;
    if (TakesOneInt(format)) std::snprintf(out, size_t(size), format, value);
    else std::snprintf(out, size_t(size), "%s", format);
}

void FormatWithText(char* out, int size, const char* format, const char* text)
{
    if (size <= 0) return;
    int n = 0;
    bool filled = false;
    auto put = [&](char c) {
        // Keeps the last byte for the terminator: with size 4, "abcdef" ends as "abc".
        if (n < size - 1) out[n++] = c;
    };
    for (const char* f = format; *f; ++f) {
        if (f[0] == '%' && f[1] == '%') {
            put('%');
            ++f;
        } else if (f[0] == '%' && f[1] == 's' && !filled) {
            for (const char* t = text; *t; ++t) put(*t);
            filled = true;
            ++f;
        } else {
            put(*f);
        }
    }
    out[n] = 0;
}
