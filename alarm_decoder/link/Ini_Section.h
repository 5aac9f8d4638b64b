#pragma once

#include "Ini_File.h"

#include <QString>
#include <QStringList>

#include <optional>

// One section of a site's INI file, read key by key, keeping the first fault it meets as
// "FILE: [SECTION] KEY what is wrong": the one message a site gets for its file.
class Ini_Section {
public:
    // File outlives the section.
    Ini_Section(const Ini_File& File, const QString& Header);

    bool Present() const { return File_.Has_Group(Header_); }
    bool Failed() const { return !Error_.isEmpty(); }
    const QString& Error() const { return Error_; }
    const QString& Path() const { return File_.Path(); }
    // Written in the section, even as "Key=".
    bool Contains(const char* Key) const { return File_.Contains(Header_, QLatin1String(Key)); }
    // Given a value.
    bool Has(const char* Key) const { return !Text(Key).isEmpty(); }

    // The key's text, blanks trimmed; "" where the key is missing.
    QString Text(const char* Key) const;
    // A file's or port's path as written: QSettings' escapes read a backslash as the start of
    // one, and Windows paths are written with them ("C:\certs\ca.pem").
    QString Path_Text(const char* Key) const;
    void Fail(const char* Key, const QString& What);
    // A whole number from Low to High; Default where the key is missing and has one.
    int Number(const char* Key, int Low, int High, std::optional<int> Default);
    // One of Names (any case), as its index; Default where the key is missing.
    int Choice(const char* Key, const QStringList& Names, int Default);

private:
    const Ini_File& File_;
    QString Header_;
    QString Error_;
};
