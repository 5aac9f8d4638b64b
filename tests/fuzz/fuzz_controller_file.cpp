// Reads fuzzed controller files as every program reads them, and checks that one text means
// the same in each encoding a site may save it in: UTF-8 with and without a BOM, UTF-16 LE
// and BE with one.
#include "Controller_Sections.h"
#include "Controller_Settings.h"
#include "History_Location.h"
#include "Ini_File.h"
#include "Ini_Section.h"
#include "Known_Keys.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const QString Keys[] = {QStringLiteral("Host"),        QStringLiteral("Port"),
                        QStringLiteral("Serial_Port"), QStringLiteral("Name"),
                        QStringLiteral("History"),     QStringLiteral("Topic"),
                        QStringLiteral("CA_File"),     QStringLiteral("Alarm_Register")};

QByteArray Utf16(const QString& Text, bool Little) {
    QByteArray Bytes = Little ? QByteArray("\xff\xfe", 2) : QByteArray("\xfe\xff", 2);
    for (const QChar C : Text) {
        const char Low = static_cast<char>(C.unicode() & 0xff);
        const char High = static_cast<char>(C.unicode() >> 8);
        Bytes.append(Little ? Low : High);
        Bytes.append(Little ? High : Low);
    }
    return Bytes;
}

bool Same_Lines(const Ini_File& A, const Ini_File& B) {
    const auto& Left = A.Named_Lines();
    const auto& Right = B.Named_Lines();
    const auto Same = [](const Ini_File::Named_Line& L, const Ini_File::Named_Line& R) {
        return L.Line == R.Line && L.Header == R.Header && L.Key == R.Key && L.Headed == R.Headed;
    };
    const auto& One = A.First_Repeat();
    const auto& Other = B.First_Repeat();
    return std::equal(Left.begin(), Left.end(), Right.begin(), Right.end(), Same) &&
           One.has_value() == Other.has_value() &&
           (!One || (One->Line == Other->Line && One->First_Line == Other->First_Line &&
                     One->Key == Other->Key && One->Header == Other->Header));
}

void Same_Or_Abort(const Ini_File& A, const Ini_File& B) {
    if (A.Headers() != B.Headers() || A.Failure() != B.Failure() || !Same_Lines(A, B))
        std::abort();
    QStringList Sections = A.Headers();
    Sections.append(QString());
    for (const QString& Section : Sections) {
        if (A.Has_Keys(Section) != B.Has_Keys(Section) ||
            A.Has_Group(Section) != B.Has_Group(Section))
            std::abort();
        for (const QString& Key : Keys)
            if (A.Text(Section, Key) != B.Text(Section, Key) ||
                A.Raw_Text(Section, Key) != B.Raw_Text(Section, Key) ||
                A.Line(Section, Key) != B.Line(Section, Key))
                std::abort();
    }
}

// The whole reading, through the file, as the programs do it.
void Read_As_A_File(const QByteArray& Bytes) {
    static const std::string Path = [] {
        char Name[] = "/tmp/fuzz_controller_file_XXXXXX";
        const int Fd = mkstemp(Name);
        if (Fd < 0)
            std::abort();
        close(Fd);
        return std::string(Name);
    }();
    std::FILE* Out = std::fopen(Path.c_str(), "wb");
    if (Out == nullptr)
        std::abort();
    std::fwrite(Bytes.constData(), 1, static_cast<std::size_t>(Bytes.size()), Out);
    std::fclose(Out);
    const Controller_File File = Read_Controller_File(QString::fromStdString(Path), {});
    // A file read whole or refused with one message, never both.
    if (File.Ok() == !File.Error.isEmpty() || (!File.Ok() && !File.Controllers.empty()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const QByteArray Bytes(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    const Ini_File File = Ini_File::Parse(QStringLiteral("fuzz.ini"), Bytes);
    const Controller_Sections Sections = Read_Controller_Sections(File);
    Read_History_Keys(File, Sections);
    // Each line told names a line of the file, and a repeat the line it repeats.
    const int Lines = static_cast<int>(Bytes.count('\n')) + 1;
    for (const Unread_Line& Line :
         Unread_Lines(File, {Controller_Known_Section(), Watch_Known_Section()})) {
        if (Line.Line < 1 || Line.Line > Lines)
            std::abort();
        Unread_Text(File.Path(), Line);
    }
    if (const auto& Repeat = File.First_Repeat();
        Repeat && (Repeat->First_Line < 1 || Repeat->First_Line > Repeat->Line))
        std::abort();
    for (const Controller_Section& Section : Sections.Sections) {
        const Ini_Section Ini(File, Section.Header);
        Ini.Path_Text("Serial_Port");
    }
    Read_As_A_File(Bytes);
    // Text that is UTF-8 throughout and starts with no BOM of its own means the same saved in
    // every encoding.
    const QString Text = QString::fromUtf8(Bytes);
    if (Text.toUtf8() != Bytes || Bytes.startsWith("\xef\xbb\xbf") ||
        Bytes.startsWith("\xff\xfe") || Bytes.startsWith("\xfe\xff"))
        return 0;
    Same_Or_Abort(File, Ini_File::Parse(QStringLiteral("fuzz.ini"), "\xef\xbb\xbf" + Bytes));
    Same_Or_Abort(File, Ini_File::Parse(QStringLiteral("fuzz.ini"), Utf16(Text, true)));
    Same_Or_Abort(File, Ini_File::Parse(QStringLiteral("fuzz.ini"), Utf16(Text, false)));
    return 0;
}
