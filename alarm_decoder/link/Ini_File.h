#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A site's INI file, read once into its sections and keys. It reads what QSettings' IniFormat
// always read from these files (keys as written, the last of a key given twice, quotes and
// escapes), and besides that UTF-8 with a BOM and UTF-16 with one (what Windows PowerShell 5's
// ">" writes); but it parses the file once, where QSettings parsed it again for each section.
class Ini_File {
public:
    enum class Fault {
        None,
        Unreadable, // missing, denied or not a regular file: Error() says which
        Malformed   // a section header without its "]"
    };

    // The file opened only when it is a regular file: a named pipe would never answer.
    static Ini_File Read(const QString& Path);
    // Bytes as a file holds them.
    static Ini_File Parse(const QString& Path, const QByteArray& Bytes);

    const QString& Path() const { return Path_; }
    Fault Failure() const { return Fault_; }
    const QString& Error() const { return Error_; }

    // The section headers as written, in the file's order, twice where written twice.
    const QStringList& Headers() const { return Headers_; }
    // A section holding any key, or a key of a section below it ("[A/B]").
    bool Has_Group(const QString& Section) const;
    // Section holds a key of its own; "" is the keys before any section.
    bool Has_Keys(const QString& Section) const;
    bool Contains(const QString& Section, const QString& Key) const;
    // The value as one text: a list (an unquoted comma) joined by ", ".
    QString Text(const QString& Section, const QString& Key) const;
    // The value where it is one text, "" where it is a list.
    QString Single_Text(const QString& Section, const QString& Key) const;
    // The text after "=" on the first line of the section giving Key (in any case), cut at ";"
    // and stripped of enclosing quotes, escapes left as written: a file's path, such as
    // "C:\certs\ca.pem". Nothing where no line gives it.
    std::optional<QString> Raw_Text(const QString& Section, const QString& Key) const;
    // Where Key was last given, 1 for the first line; 0 where it is not given.
    int Line(const QString& Section, const QString& Key) const;

    // A line that opens a section or gives a key, for telling a site what its file says.
    struct Named_Line {
        int Line = 0;
        QString Header;     // the section as written between its brackets; "" before any
        QString Key;        // below the section ("A/B" for "A\\B="); "" for a header's line
        bool Headed = true; // false for a key above every section header
    };
    // In the file's order.
    const std::vector<Named_Line>& Named_Lines() const { return Named_; }
    // A key given again in the section where it was given before (names compared as the
    // reader compares them), which only the last of reads.
    struct Repeat {
        QString Header; // as written at the second
        QString Key;
        int First_Line = 0;
        int Line = 0;
    };
    // The first key given again, where one is.
    const std::optional<Repeat>& First_Repeat() const { return Repeat_; }

private:
    struct Value {
        QString Key;
        QString Text;
        QStringList List;
        bool Is_List = false;
        int Line = 0;
    };
    struct Raw_Line {
        QString Key;
        QString Text;
    };
    // A section's keys in the file's order, a section given twice in one: looked up from the
    // end, as the last of a key given twice is the one read. A handful of keys are asked of
    // each section, so this stays linear in the file however many sections it has.
    template <typename Entry> struct Keys {
        QHash<QString, std::size_t> Index;
        std::vector<std::vector<Entry>> Sections;
        std::vector<Entry>& Of(const QString& Section);
        const std::vector<Entry>* Find(const QString& Section) const;
    };
    const Value* Find(const QString& Section, const QString& Key) const;
    void Parse_Sections(const QByteArray& Data);
    void Parse_Section(const QString& Section, const Named_Line& Header, const QByteArray& Data,
                       qsizetype Begin, qsizetype End);
    int Line_At(qsizetype Offset) const;
    void Find_First_Repeat();
    void Scan_Lines(const QString& Text);

    QString Path_;
    Fault Fault_ = Fault::None;
    QString Error_;
    QStringList Headers_;
    // By section ("" before any section) as QSettings named it, folded where case does not
    // count (Ini_Case.h), as are the groups.
    Keys<Value> Values_;
    QSet<QString> Groups_;
    // By section as written between the brackets, every line giving a key.
    Keys<Raw_Line> Raw_;
    std::vector<Named_Line> Named_;
    std::optional<Repeat> Repeat_;
    // While parsing: where each line starts.
    std::vector<int> Line_Starts_;
};
