#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

#include <optional>

// One section of a site's INI file, read key by key, keeping the first fault it meets as
// "FILE: [SECTION] KEY what is wrong": the one message a site gets for its file.
class Ini_Section {
public:
    Ini_Section(const QString& Path, const QString& Header);

    bool Present() const { return Present_; }
    bool Failed() const { return !Error_.isEmpty(); }
    const QString& Error() const { return Error_; }
    const QString& Path() const { return Path_; }
    // Written in the section, even as "Key=".
    bool Contains(const char* Key) const { return Ini_.contains(QLatin1String(Key)); }
    // Given a value.
    bool Has(const char* Key) const { return !Text(Key).isEmpty(); }

    // The key's text, blanks trimmed; "" where the key is missing.
    QString Text(const char* Key) const;
    // A file's or port's path as written: QSettings reads a backslash as the start of an
    // escape, and Windows paths are written with them ("C:\certs\ca.pem").
    QString Path_Text(const char* Key) const;
    void Fail(const char* Key, const QString& What);
    // A whole number from Low to High; Default where the key is missing and has one.
    int Number(const char* Key, int Low, int High, std::optional<int> Default);
    // One of Names (any case), as its index; Default where the key is missing.
    int Choice(const char* Key, const QStringList& Names, int Default);

private:
    QString Path_;
    QString Header_;
    QSettings Ini_;
    QString Error_;
    bool Present_ = false;
};
