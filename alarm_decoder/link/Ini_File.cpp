/*
 * Reads an INI file into memory and answers lookups by section and key. Read fetches the bytes and
 * Parse goes over them twice: Parse_Sections applies the quoting, escapes and lists of QSettings,
 * while Scan_Lines keeps headers and plain values as they stand in each line. Parse_Sections also
 * records the line of each header and key, which Find_First_Repeat then uses to report a key given
 * twice. The lookups change nothing and find the result of one pass or the other: Raw_Text that of
 * the plain scan, Text and its companions that of the full parsing.
 */
#include "Ini_File.h"

#include "Ini_Case.h"
#include "Regular_File.h"

#include <QByteArrayView>
#include <QStringDecoder>

#include <algorithm>

// The parsing follows QSettings' IniFormat step by step, so that a site's file means what it
// always meant; only the reading is new.
namespace {
bool Is_Space(char C) {
    return C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == '\f' || C == '\v';
}
// The characters at which Next_Line has to decide something; it runs over all others without
// looking closer.
bool Is_Special(char C) {
    return C == '\n' || C == '\r' || C == '"' || C == ';' || C == '=' || C == '\\';
}

// One logical line from Pos: comment lines skipped, a quoted or escaped line end taken in.
// Equals is the first "=" outside quotes, -1 where there is none.
bool Next_Line(QByteArrayView Data, qsizetype& Pos, qsizetype& Start, qsizetype& Length,
               qsizetype& Equals) {
    // Pos is where to go on and is moved past what was taken. False comes only at the end of Data,
    // when nothing but blanks and comments was left.
    const qsizetype Size = Data.size();
    bool In_Quotes = false;
    Equals = -1;
    Start = Pos;
    while (Start < Size && Is_Space(Data[Start]))
        ++Start;
    qsizetype I = Start;
    while (I < Size) {
        char C = Data[I];
        while (!Is_Special(C)) {
            if (++I == Size)
                goto Done;
            C = Data[I];
        }
        ++I;
        if (C == '=') {
            if (!In_Quotes && Equals == -1)
                Equals = I - 1;
        } else if (C == '\n' || C == '\r') {
            if (I == Start + 1) {
                ++Start;
            } else if (!In_Quotes) {
                // Steps back onto the line end, which the next call skips as a leading blank.
                --I;
                goto Done;
            }
        } else if (C == '\\') {
            // The character after a backslash is taken unseen, so an escaped quote does not open
            // or close a quotation. An escaped CR LF counts as one line end, and the value goes on
            // in the next line.
            if (I < Size) {
                const char Escaped = Data[I++];
                if (I < Size) {
                    const char Next = Data[I];
                    if ((Escaped == '\n' && Next == '\r') || (Escaped == '\r' && Next == '\n'))
                        ++I;
                }
            }
        } else if (C == '"') {
            In_Quotes = !In_Quotes;
        } else { // ';'
            if (I == Start + 1) {
                // A comment at the start of a line: skipped with the blanks after it, and the
                // logical line starts anew behind them. Several comment lines in a row come
                // through here one by one.
                while (I < Size && Data[I] != '\n' && Data[I] != '\r')
                    ++I;
                while (I < Size && Is_Space(Data[I]))
                    ++I;
                Start = I;
            } else if (!In_Quotes) {
                // Steps back so that the next call starts at the ";" and skips it as a comment:
                // "Baud=9600 ; slow" gives the line "Baud=9600 " first.
                --I;
                goto Done;
            }
        }
    }
Done:
    Pos = I;
    Length = I - Start;
    return Length > 0;
}

// Returns a view of the same bytes, valid only while they are.
QByteArrayView Trimmed(QByteArrayView Text) {
    while (!Text.isEmpty() && Is_Space(Text.front()))
        Text = Text.sliced(1);
    while (!Text.isEmpty() && Is_Space(Text.back()))
        Text.chop(1);
    return Text;
}

// A section's or key's name: %XX and %UXXXX escapes, a backslash for "/".
QString Unescaped_Name(QByteArrayView Name) {
    const QString Decoded = QString::fromUtf8(Name);
    const qsizetype Size = Decoded.size();
    QString Result;
    qsizetype I = 0;
    while (I < Size) {
        const char16_t C = Decoded.at(I).unicode();
        if (C == u'\\') {
            Result += u'/';
            ++I;
            continue;
        }
        // A "%" at the very end has nothing to introduce and is kept as text.
        if (C != u'%' || I == Size - 1) {
            Result += QChar(C);
            ++I;
            continue;
        }
        qsizetype First = I + 1;
        // Two hex digits after "%", four after "%U": "%20" is a blank, "%U20AC" the euro sign.
        int Digits = 2;
        if (Decoded.at(I + 1) == u'U') {
            ++First;
            Digits = 4;
        }
        bool Ok = false;
        const ushort Code = First + Digits > Size
                                ? 0
                                : QStringView(Decoded).sliced(First, Digits).toUShort(&Ok, 16);
        // Too few digits or none: the "%" stays as text and reading goes on right after it, so
        // "%zz" comes out unchanged.
        if (!Ok) {
            Result += u'%';
            ++I;
            continue;
        }
        Result += QChar(Code);
        I = First + Digits;
    }
    return Result;
}

// Octal and Hex give the digit's value, or -1 for a character that is no such digit.
int Octal(char C) { return C >= '0' && C <= '7' ? C - '0' : -1; }
int Hex(char C) {
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

// Takes blanks off the end, but none before Limit. Unescaped_Value sets Limit after each escape,
// so a tab written as \t survives while the plain blanks after it go.
void Chop_Blanks(QString& Text, qsizetype Limit) {
    qsizetype N = Text.size() - 1;
    while (N >= Limit && (Text.at(N) == u' ' || Text.at(N) == u'\t'))
        Text.truncate(N--);
}

// A value: quotes, C escapes, and an unquoted comma making it a list. True for a list.
bool Unescaped_Value(QByteArrayView Str, QString& Text, QStringList& List) {
    static constexpr char Codes[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                        {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                        {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    bool Is_List = false;
    bool In_Quotes = false;
    // Set by any quote in the current item: its blanks at the end are then kept.
    bool Quoted = false;
    char16_t Escape = 0;
    qsizetype I = 0;
    qsizetype Chop_Limit = 0;
    char C = 0;
    QStringDecoder From_Utf8(QStringDecoder::Utf8);
// Reached at the start of a value, after a list's comma and after a closing quote: blanks there
// are layout, not content.
Skip_Spaces:
    while (I < Str.size() && ((C = Str[I]) == ' ' || C == '\t'))
        ++I;
Normal:
    Chop_Limit = Text.size();
    while (I < Str.size()) {
        switch (Str[I]) {
        case '\\': {
            ++I;
            // A backslash with nothing after it is dropped.
            if (I >= Str.size())
                goto End;
            C = Str[I++];
            for (const auto& Code : Codes)
                if (C == Code[0]) {
                    Text += QLatin1Char(Code[1]);
                    goto Normal;
                }
            // An escape that is neither in Codes nor a number disappears together with its letter:
            // C:\data comes out as "C:ata". Raw_Text gives a path with its backslashes.
            if (C == 'x') {
                Escape = 0;
                if (I >= Str.size())
                    goto End;
                if (Hex(Str[I]) != -1)
                    goto Hex_Escape;
            } else if (const int O = Octal(C); O != -1) {
                Escape = static_cast<char16_t>(O);
                goto Octal_Escape;
            } else if (C == '\n' || C == '\r') {
                // An escaped line end adds nothing to the text; the second half of a CR LF pair
                // goes with it.
                if (I < Str.size()) {
                    const char Next = Str[I];
                    if ((Next == '\n' || Next == '\r') && Next != C)
                        ++I;
                }
            }
            Chop_Limit = Text.size();
            break;
        }
        case '"':
            ++I;
            Quoted = true;
            In_Quotes = !In_Quotes;
            // Only a closing quote skips the blanks after it; those after an opening quote belong
            // to the value.
            if (!In_Quotes)
                goto Skip_Spaces;
            break;
        case ',':
            if (!In_Quotes) {
                if (!Quoted)
                    Chop_Blanks(Text, Chop_Limit);
                // The first comma outside quotes turns the value into a list: a, "b, c" gives the
                // two items "a" and "b, c".
                if (!Is_List) {
                    Is_List = true;
                    List.clear();
                }
                List.append(Text);
                Text.clear();
                Quoted = false;
                ++I;
                goto Skip_Spaces;
            }
            [[fallthrough]];
        default: {
            // Starts one past I, so that a quoted comma falling through from above is taken as
            // text instead of stopping the run at once.
            qsizetype J = I + 1;
            while (J < Str.size() && Str[J] != '\\' && Str[J] != '"' && Str[J] != ',')
                ++J;
            // The runs end only at ASCII characters, which never occur inside a longer UTF-8
            // sequence, so no character is cut in two.
            Text += From_Utf8(Str.sliced(I, J - I));
            I = J;
        }
        }
    }
    if (!Quoted)
        Chop_Blanks(Text, Chop_Limit);
    goto End;
// Takes as many hex digits as follow, not just two, and keeps the low 16 bits: \x41 is "A", but
// \x41b is the one character U+041B.
Hex_Escape:
    if (I >= Str.size()) {
        Text += QChar(Escape);
        goto End;
    }
    if (const int H = Hex(Str[I]); H != -1) {
        Escape = static_cast<char16_t>((Escape << 4) + H);
        ++I;
        goto Hex_Escape;
    }
    Text += QChar(Escape);
    goto Normal;
// The same with octal digits, also without a limit of three: \101 goes through 1 and 8 to 65, "A".
Octal_Escape:
    if (I >= Str.size()) {
        Text += QChar(Escape);
        goto End;
    }
    if (const int O = Octal(Str[I]); O != -1) {
        Escape = static_cast<char16_t>((Escape << 3) + O);
        ++I;
        goto Octal_Escape;
    }
    Text += QChar(Escape);
    goto Normal;
// The last item has no comma after it and is added here, so "a," is a list of "a" and an empty
// text.
End:
    if (Is_List)
        List.append(Text);
    return Is_List;
}

// QSettings' typed values ("@ByteArray(...)", "@@" for a leading "@") as the text
// QVariant::toString() made of them; the others are no text.
QString Typed_Text(const QString& S, bool& Is_Text) {
    Is_Text = true;
    if (!S.startsWith(u'@'))
        return S;
    if (S.endsWith(u')')) {
        // The characters become Latin-1 bytes again, and those bytes are then read as UTF-8.
        if (S.startsWith(QLatin1String("@ByteArray(")))
            return QString::fromUtf8(QStringView(S).sliced(11).chopped(1).toLatin1());
        if (S.startsWith(QLatin1String("@String(")))
            return S.sliced(8).chopped(1);
        for (const char* Typed : {"@Variant(", "@DateTime(", "@Rect(", "@Size(", "@Point("})
            if (S.startsWith(QLatin1String(Typed))) {
                Is_Text = false;
                return {};
            }
        if (S == QLatin1String("@Invalid()")) {
            Is_Text = false;
            return {};
        }
    }
    // "@@home" stands for "@home"; any other text with a leading "@" is returned as it is.
    return S.startsWith(QLatin1String("@@")) ? S.sliced(1) : S;
}

// The file's text as UTF-8 without a BOM.
QByteArray As_Utf8(const QByteArray& Bytes) {
    // The encoding is told by the byte order mark alone; bytes without one are passed on as they
    // are.
    if (Bytes.startsWith("\xef\xbb\xbf"))
        return Bytes.sliced(3);
    const bool Little = Bytes.startsWith("\xff\xfe");
    if (Little || Bytes.startsWith("\xfe\xff")) {
        QStringDecoder Decode(Little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        const QString Text = Decode(QByteArrayView(Bytes).sliced(2));
        return Text.toUtf8();
    }
    return Bytes;
}

} // namespace

Ini_File Ini_File::Read(const QString& Path) {
    Ini_File File;
    File.Path_ = Path;
    Regular_File Source;
    const Regular_File::Kind Kind = Source.Open(Path.toStdString());
    // Anything but a regular file is refused before a byte is read, with a message naming what it
    // is.
    if (Kind != Regular_File::Kind::Regular) {
        File.Fault_ = Fault::Unreadable;
        File.Error_ = Kind == Regular_File::Kind::Missing
                          ? QStringLiteral("%1: cannot read the file").arg(Path)
                          : QStringLiteral("%1: cannot read the file: it is %2, not a regular file")
                                .arg(Path, QLatin1String(Kind_Name(Kind)));
        return File;
    }
    QByteArray Bytes;
    // Only a first guess at the room needed, capped at 64 MiB (1 << 26). The loop reads until the
    // end, however large the file was when opened.
    Bytes.reserve(static_cast<qsizetype>(std::min<std::uint64_t>(Source.Size_At_Open(), 1 << 26)));
    char Buffer[65536];
    for (;;) {
        const std::ptrdiff_t Got = Source.Read(Buffer, sizeof Buffer);
        if (Got < 0) {
            File.Fault_ = Fault::Unreadable;
            File.Error_ = QStringLiteral("%1: cannot read the file: %2")
                              .arg(Path, QString::fromStdString(Source.Reason()));
            return File;
        }
        if (Got == 0)
            break;
        Bytes.append(Buffer, Got);
    }
    return Parse(Path, Bytes);
}

Ini_File Ini_File::Parse(const QString& Path, const QByteArray& Bytes) {
    Ini_File File;
    File.Path_ = Path;
    const QByteArray Data = As_Utf8(Bytes);
    // Line_Starts_[N] is the offset at which line N + 1 begins, in the converted text, which is
    // also what Parse_Sections measures in.
    File.Line_Starts_.push_back(0);
    for (qsizetype I = 0; I < Data.size(); ++I)
        if (Data[I] == '\n')
            File.Line_Starts_.push_back(static_cast<int>(I + 1));
    // A key a line at most: no growing and rehashing on the way through a large plant.
    const auto Lines = static_cast<qsizetype>(File.Line_Starts_.size());
    File.Values_.Index.reserve(Lines / 4 + 1);
    File.Raw_.Index.reserve(Lines / 4 + 1);
    File.Named_.reserve(static_cast<std::size_t>(Lines));
    // Needs Line_Starts_ complete, as it gives each header and key its line.
    File.Parse_Sections(Data);
    File.Scan_Lines(QString::fromUtf8(Data));
    // From here on Line_At has nothing to search; Find_First_Repeat works with the line numbers
    // already stored.
    File.Line_Starts_.clear();
    File.Find_First_Repeat();
    return File;
}

int Ini_File::Line_At(qsizetype Offset) const {
    return static_cast<int>(std::upper_bound(Line_Starts_.begin(), Line_Starts_.end(), Offset) -
                            Line_Starts_.begin());
}

void Ini_File::Parse_Sections(const QByteArray& Data) {
    QString Section; // "" before any section and for [General], else "NAME/"
    Named_Line Header{0, {}, {}, false};
    qsizetype Section_Start = 0;
    qsizetype Pos = 0;
    qsizetype Start = 0;
    qsizetype Length = 0;
    qsizetype Equals = -1;
    while (Next_Line(Data, Pos, Start, Length, Equals)) {
        const QByteArrayView Line = QByteArrayView(Data).sliced(Start, Length);
        if (!Line.startsWith('['))
            continue;
        Parse_Section(Section, Header, Data, Section_Start, Start);
        qsizetype End = Line.indexOf(']');
        // The file is marked as malformed, yet parsing goes on with the rest of the line as the
        // name.
        if (End < 0) {
            Fault_ = Fault::Malformed;
            Error_ = QStringLiteral("%1: not a controller file (INI) that can be read").arg(Path_);
            End = Line.size();
        }
        const QByteArrayView Name = Trimmed(Line.first(End).sliced(1));
        // [General] in any case means the keys without a section; [%General] is how a section
        // really called General is written.
        if (Name.compare("general", Qt::CaseInsensitive) == 0)
            Section.clear();
        else if (Name.compare("%general", Qt::CaseInsensitive) == 0)
            Section = QString::fromLatin1(Name.sliced(1)) + u'/';
        else
            Section = Unescaped_Name(Name) + u'/';
        Header = {Line_At(Start), QString::fromUtf8(Name), {}, true};
        Named_.push_back(Header);
        Section_Start = Pos;
    }
    // Start is now at the end of Data, so this takes the last section, or the whole text where
    // there is no header.
    Parse_Section(Section, Header, Data, Section_Start, Start);
}

// Sections of one folded name share one list, so a section that appears twice in the file is
// merged. Adding a section may move the others: a reference from an earlier call does not outlive
// it.
template <typename Entry> std::vector<Entry>& Ini_File::Keys<Entry>::Of(const QString& Section) {
    const QString Name = Ini_Folded(Section);
    const auto Found = Index.constFind(Name);
    if (Found != Index.cend())
        return Sections[*Found];
    Index.insert(Name, Sections.size());
    return Sections.emplace_back();
}

// Unlike Of, adds nothing: null means that the section holds no entry list.
template <typename Entry>
const std::vector<Entry>* Ini_File::Keys<Entry>::Find(const QString& Section) const {
    const auto Found = Index.constFind(Ini_Folded(Section));
    return Found == Index.cend() ? nullptr : &Sections[*Found];
}

void Ini_File::Parse_Section(const QString& Section, const Named_Line& Header,
                             const QByteArray& Data, qsizetype Begin, qsizetype End) {
    // The section's own keys, found once: most keys have no "/" of their own.
    // By index: a key of a group below ("A\\B=") adds a section and moves the others.
    std::optional<std::size_t> Own;
    const QByteArrayView Part =
        QByteArrayView(Data).sliced(Begin, std::max<qsizetype>(End - Begin, 0));
    qsizetype Pos = 0;
    qsizetype Start = 0;
    qsizetype Length = 0;
    qsizetype Equals = -1;
    while (Next_Line(Part, Pos, Start, Length, Equals)) {
        // A line without "=" gives no value and is not recorded in Named_ either.
        if (Equals < 0)
            continue;
        const QByteArrayView Line = Part.sliced(Start, Length);
        const QString Below = Unescaped_Name(Trimmed(Line.first(Equals - Start)));
        const QString Key = Section + Below;
        Value V;
        QString Text;
        QStringList List;
        V.Is_List = Unescaped_Value(Line.sliced(Equals - Start + 1), Text, List);
        bool Is_Text = true;
        if (V.Is_List) {
            bool All_Text = true;
            for (QString& Item : List) {
                bool Item_Text = true;
                // QSettings makes a list of typed values where one item is typed.
                if (Item.startsWith(u'@') && !Item.startsWith(QLatin1String("@@")))
                    All_Text = false;
                Item = Typed_Text(Item, Item_Text);
            }
            // One typed item empties the whole list, and Text then gives "" for it.
            V.List = All_Text ? List : QStringList();
        } else {
            V.Text = Typed_Text(Text, Is_Text);
        }
        // Offsets from Next_Line count from the start of Part; Begin brings them back to Data.
        V.Line = Line_At(Begin + Start);
        // Appended in the order of the file, headers included, which the binary search in
        // Find_First_Repeat relies on.
        Named_.push_back({V.Line, Header.Header, Below, Header.Headed});
        // The last "/" splits group and key: A\B=1 under [Watch] makes "Watch/A/B", the key "B" in
        // the group "Watch/A".
        const qsizetype Slash = Key.lastIndexOf(u'/');
        V.Key = Key.sliced(Slash + 1);
        if (Slash + 1 == Section.size() && Own) {
            Values_.Sections[*Own].push_back(std::move(V));
            continue;
        }
        const QString Group = Slash < 0 ? QString() : Key.first(Slash);
        // Only the first part of the path is recorded here, so a section counts as a group even if
        // all its keys lie in groups below it.
        if (const qsizetype First = Key.indexOf(u'/'); First >= 0)
            Groups_.insert(Ini_Folded(Key.first(First)));
        Values_.Of(Group).push_back(std::move(V));
        // Looked up after Of, which has created the entry if it was missing.
        if (Slash + 1 == Section.size())
            Own = Values_.Index.value(Ini_Folded(Group));
    }
}

// Sorted a section at a time rather than hashed over the whole file, which cost more than
// the rest of the reading of a large plant's file.
void Ini_File::Find_First_Repeat() {
    struct Given {
        QString Key;
        int Line;
    };
    std::vector<Given> Keys;
    int Best_First = 0;
    // 0 stands for no repeat found, as lines count from 1.
    int Best_Line = 0;
    for (const std::vector<Value>& Section : Values_.Sections) {
        Keys.clear();
        for (const Value& V : Section)
            Keys.push_back({Ini_Folded(V.Key), V.Line});
        // Puts equal keys side by side, earliest line first, so a repeat shows between neighbours.
        std::sort(Keys.begin(), Keys.end(), [](const Given& A, const Given& B) {
            return A.Key != B.Key ? A.Key < B.Key : A.Line < B.Line;
        });
        for (std::size_t I = 1; I < Keys.size(); ++I)
            if (Keys[I].Key == Keys[I - 1].Key && (Best_Line == 0 || Keys[I].Line < Best_Line)) {
                // The first line of that key and the one after it: the first repeat of it.
                std::size_t First = I - 1;
                while (First > 0 && Keys[First - 1].Key == Keys[I].Key)
                    --First;
                Best_First = Keys[First].Line;
                Best_Line = Keys[First + 1].Line;
            }
    }
    if (Best_Line == 0)
        return;
    // Fetches header and key as the file spells them, since the names sorted above may be folded.
    const auto At = std::lower_bound(
        Named_.begin(), Named_.end(), Best_Line,
        [](const Named_Line& Named, int Line) { return Named.Line < Line; });
    if (At != Named_.end() && At->Line == Best_Line)
        Repeat_ = Repeat{At->Header, At->Key, Best_First, Best_Line};
}

// Header and path lines as they were always looked at line by line, beside QSettings.
void Ini_File::Scan_Lines(const QString& Text) {
    std::vector<Raw_Line>* Lines = nullptr; // of the section, none before the first
    // Works on single physical lines, without escapes or continued values; trimming also removes
    // the CR of a CR LF.
    for (const QStringView Raw : QStringView(Text).split(u'\n')) {
        const QString Line = Raw.trimmed().toString();
        if (Line.startsWith(u'[')) {
            const qsizetype End = Line.indexOf(u']');
            // An unclosed header is not listed in Headers_, though the lines after it are still
            // filed apart.
            if (End > 0)
                Headers_.append(Line.mid(1, End - 1).trimmed());
            // The pointer stays good while keys are added: Raw_ gets new sections only here, where
            // Lines is set again.
            Lines = &Raw_.Of(Line.mid(1, End - 1).trimmed());
            continue;
        }
        const qsizetype Equals = Line.indexOf(u'=');
        if (Lines == nullptr || Equals < 0)
            continue;
        QString Value = Line.mid(Equals + 1);
        if (const qsizetype Comment = Value.indexOf(u';'); Comment >= 0)
            Value.truncate(Comment);
        Value = Value.trimmed();
        // Takes off one pair of quotes around the whole value and leaves backslashes alone:
        // "C:\data\new.csv" in quotes gives C:\data\new.csv.
        if (Value.size() >= 2 && Value.startsWith(u'"') && Value.endsWith(u'"'))
            Value = Value.mid(1, Value.size() - 2);
        // The first line giving a key is the one read.
        Lines->push_back({Line.left(Equals).trimmed(), Value});
    }
}

const Ini_File::Value* Ini_File::Find(const QString& Section, const QString& Key) const {
    const std::vector<Value>* In = Values_.Find(Section);
    if (In == nullptr)
        return nullptr;
    // Searched from the end, so of a key given several times the last value counts. The pointer
    // returned is into this object's own storage.
    const auto Last = std::find_if(In->crbegin(), In->crend(), [&](const Value& Given) {
        return Given.Key.compare(Key, Ini_Name_Case) == 0;
    });
    return Last == In->crend() ? nullptr : &*Last;
}

// True also where the section has only keys in groups below it: with nothing but A\B=1 under
// [Watch], this is true for "Watch" and Has_Keys is false.
bool Ini_File::Has_Group(const QString& Section) const {
    return Groups_.contains(Ini_Folded(Section));
}

bool Ini_File::Has_Keys(const QString& Section) const {
    return Values_.Index.contains(Ini_Folded(Section));
}

bool Ini_File::Contains(const QString& Section, const QString& Key) const {
    return Find(Section, Key) != nullptr;
}

QString Ini_File::Text(const QString& Section, const QString& Key) const {
    const Value* Found = Find(Section, Key);
    if (Found == nullptr)
        return {};
    // A value split at its commas is put together again, with ", " between the items however it
    // was spaced: "a,b" comes back as "a, b".
    return Found->Is_List ? Found->List.join(QStringLiteral(", ")) : Found->Text;
}

// Gives "" for a list as well as for a missing key; Contains tells the two apart.
QString Ini_File::Single_Text(const QString& Section, const QString& Key) const {
    const Value* Found = Find(Section, Key);
    return Found == nullptr || Found->Is_List ? QString() : Found->Text;
}

// No value means that the section or the key is missing, whereas an empty text means a key with
// nothing after its "=".
std::optional<QString> Ini_File::Raw_Text(const QString& Section, const QString& Key) const {
    const std::vector<Raw_Line>* In = Raw_.Find(Section);
    if (In == nullptr)
        return std::nullopt;
    // The first line naming the key, in any case: as it was always looked for.
    const auto First = std::find_if(In->cbegin(), In->cend(), [&](const Raw_Line& Given) {
        return Given.Key.compare(Key, Qt::CaseInsensitive) == 0;
    });
    if (First == In->cend())
        return std::nullopt;
    return First->Text;
}

// The line of the value that Find picks, the last one given; 0 where the key is missing.
int Ini_File::Line(const QString& Section, const QString& Key) const {
    const Value* Found = Find(Section, Key);
    return Found == nullptr ? 0 : Found->Line;
}
