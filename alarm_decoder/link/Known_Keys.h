#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

class Ini_File;

// The keys one section of a controller file takes, declared beside the code that reads them, so
// that a key a site mistyped is told rather than silently never read.
struct Known_Section {
    QString Header; // "MQTT"; "Controller" for the lone section and every [Controller.NAME]
    QStringList Keys;
    // A controller's section: [Header] and [Header.NAME], the header in any case, as the
    // controllers' sections are told apart (Controller_Sections).
    bool Named = false;
};

// A line of the file that nothing reads: a key its section does not take, or the header of a
// section that no part of the program reads.
struct Unread_Line {
    int Line = 0;
    QString Header; // as written
    QString Key;    // "" for a section's header
    // The known key (or header) nearest to what was written; "" where none is near enough to
    // be what was meant.
    QString Nearest;
};

// In the file's order; keys above every section header are not among them (they are refused,
// Controller_Sections).
std::vector<Unread_Line> Unread_Lines(const Ini_File& File,
                                      const std::vector<Known_Section>& Known);

// "FILE: line N: [SECTION] KEY is ... did you mean NEAREST?", the warning a site gets.
QString Unread_Text(const QString& Path, const Unread_Line& Line);

// The edit distance of two names regardless of case: each letter added, removed or changed,
// and two neighbours swapped, counts one.
int Name_Distance(QStringView A, QStringView B);

// The name of Known nearest to Name, the first of several as near; "" where none is near
// enough to be what was meant: half the letters of the longer of the two wrong, or more.
QString Nearest_Name(const QString& Name, const QStringList& Known);
