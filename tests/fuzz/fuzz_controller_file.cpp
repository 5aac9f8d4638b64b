// Reads fuzzed controller files as every program reads them, and checks that one text means
// the same in each encoding a site may save it in: UTF-8 with and without a BOM, UTF-16 LE
// and BE with one.
#include "Controller_Sections.h"
#include "Controller_Settings.h"
#include "History_Location.h"
#include "Ini_File.h"
#include "Ini_Section.h"

#include <QString>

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

void Same_Or_Abort(const Ini_File& A, const Ini_File& B) {
    if (A.Headers() != B.Headers() || A.Failure() != B.Failure())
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
