#pragma once
// Script values, ini files and archive entry names are byte strings in the
// Central European ANSI code page (windows-1250); Qt and the file system speak
// Unicode. These conversions are the only place where the two meet.
#include <QString>
#include <string>

namespace installer {

QString Cp1250ToQString(const std::string& bytes);
// Characters outside windows-1250 become "?", as the ANSI conversion does.
std::string QStringToCp1250(const QString& text);

// UTF-8 (file system, command line) to and from windows-1250.
std::string Utf8ToCp1250(const std::string& utf8);
std::string Cp1250ToUtf8(const std::string& bytes);

// Only A..Z become a..z; every other byte stays.
std::string AsciiLowerCase(const std::string& text);
// Lower case of the ANSI code page: letters with diacritics are lowered too.
std::string AnsiLowerCase(const std::string& text);

} // namespace installer
