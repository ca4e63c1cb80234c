// Texts as the rig and the settings carry them: 8-bit characters, where
// blanks and control characters (codes 0 to 32) at the ends do not count.
#pragma once

#include <QString>

// Text without the characters of code 0 to 32 at its start and its end.
inline QString TrimmedBlanks(const QString &Text)
{
    int start = 0;
    int end = Text.size();
    while (start < end && Text.at(start).unicode() <= 0x20)
        ++start;
    while (end > start && Text.at(end - 1).unicode() <= 0x20)
        --end;
    return Text.mid(start, end - start);
}
