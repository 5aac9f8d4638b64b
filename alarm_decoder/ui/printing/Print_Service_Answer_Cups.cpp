#include "Print_Service_Answer.h"

#include <QLibrary>

namespace {
// IPP status codes (RFC 8011): successes end here, and the service's own failure.
constexpr int Ipp_Last_Success = 0x0007;
constexpr int Ipp_Service_Unavailable = 0x0502;
} // namespace

// CUPS keeps the answer to the thread's last request. It is read from the library that Qt's
// print support loads when printing, so that start-up does not pay for loading CUPS.
Print_Service_Answer Last_Print_Service_Answer() {
    static QLibrary Cups(QStringLiteral("cups"), 2);
    const auto Status = reinterpret_cast<int (*)()>(Cups.resolve("cupsLastError"));
    const auto Text = reinterpret_cast<const char* (*)()>(Cups.resolve("cupsLastErrorString"));
    if (Status == nullptr || Text == nullptr)
        return {};
    const int Code = Status();
    const char* Message = Text();
    return {Code == Ipp_Service_Unavailable, Code > Ipp_Last_Success,
            Message != nullptr ? Message : ""};
}
