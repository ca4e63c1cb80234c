// Texts as the rig and the settings carry them: 8-bit characters, where
// blanks and control characters (codes 0 to 32) at the ends do not count.
#pragma once

#include <QString>

// Text without the characters of code 0 to 32 at its start and its end.
inline QString trimmedBlanks(const QString &text)
{
    int start = 0;
    int end = text.size();
    while (start < end && text.at(start).unicode() <= 0x20)
        ++start;
    while (end > start && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(start, end - start);
}
