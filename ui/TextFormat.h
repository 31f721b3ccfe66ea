#pragma once
// Filling language texts that carry a place for a value. The language
// tables are data read from files: a text is never handed to printf as a
// format unless it asks for exactly what is passed.

// Whether format asks for exactly one int ("%d", "%3d", "%-2d" ...) and
// otherwise only "%%".
bool TakesOneInt(const char* format);
// format filled with value when it takes one int; any other text is copied
// as it stands. Cut to size.
void FormatWithInt(char* out, int size, const char* format, int value);
// format with its first "%s" filled with text, "%%" a percent sign, any
// other code copied as it stands. Cut to size.
void FormatWithText(char* out, int size, const char* format, const char* text);
