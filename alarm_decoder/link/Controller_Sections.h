#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The controllers a site's controller file names, from its section headers alone: the lone
// [Controller] (named by its Name= key, "controller" where it has none) and [Controller.NAME].
// Qt Core only, so that the window can offer the names without loading the link.
struct Controller_Section {
    QString Header; // as written between the brackets: "Controller", "Controller.pump-1"
    QString Name;
};

struct Controller_Sections {
    // In the file's order; a section without a key is left out, as if commented out.
    std::vector<Controller_Section> Sections;
    // The lone section, where it holds keys.
    bool Has_Lone = false;
    // Keys before any section: a [Controller] header forgotten, and refused as such.
    bool Stray_Keys = false;
    // One message naming the file and the section at fault: a bad or doubled name, a section
    // that looks like a controller's and is not, a key above every section or one given twice
    // in a section (of which only the last would be read).
    QString Error;

    // The file configures no controller at all: a commented sample, a file with [MQTT] only.
    bool Configures_Nothing() const { return Error.isEmpty() && Sections.empty() && !Stray_Keys; }
};

class Ini_File;

Controller_Sections Read_Controller_Sections(const QString& Path);
Controller_Sections Read_Controller_Sections(const Ini_File& File);

// What a controller's name may be: 1 to 32 of A to Z, a to z, 0 to 9, _ and -.
bool Is_Controller_Name(const QString& Name);
// The same controller: names compare without regard to case.
bool Same_Controller_Name(const QString& A, const QString& B);

// The names for a menu: empty where the file configures nothing or is at fault (reading
// tells the fault then).
QStringList Controller_Names(const QString& Path);
