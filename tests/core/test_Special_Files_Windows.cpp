// Pipes and devices in the help file's place, as a Windows site can name them: a named pipe
// (with a free instance and without), and the NUL device.
#include "Help_Text_File.h"
#include "Temp_Dir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

struct Pipe_Server {
    explicit Pipe_Server(const std::wstring& Name)
        : Handle(CreateNamedPipeW(Name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                  4096, 4096, 0, nullptr)) {}
    ~Pipe_Server() {
        if (Handle != INVALID_HANDLE_VALUE)
            CloseHandle(Handle);
    }
    HANDLE Handle;
};

// Anything but a regular file is refused at once, named with its path and kind; nothing is
// waited for, not even a pipe whose one instance is taken.
TEST(Help_Text_File, PipesAndDevicesAreRefusedWithoutBlocking) {
    Temp_Dir Dir;
    const std::string Free =
        "\\\\.\\pipe\\alarm-decoder-test-free-" + std::to_string(GetCurrentProcessId());
    const std::string Busy =
        "\\\\.\\pipe\\alarm-decoder-test-busy-" + std::to_string(GetCurrentProcessId());
    const Pipe_Server Free_Server(std::wstring(Free.begin(), Free.end()));
    ASSERT_NE(Free_Server.Handle, INVALID_HANDLE_VALUE);
    const Pipe_Server Busy_Server(std::wstring(Busy.begin(), Busy.end()));
    ASSERT_NE(Busy_Server.Handle, INVALID_HANDLE_VALUE);
    // Its only instance taken by a client: the next open gets ERROR_PIPE_BUSY.
    const HANDLE Client = CreateFileW(std::wstring(Busy.begin(), Busy.end()).c_str(), GENERIC_READ,
                                      0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(Client, INVALID_HANDLE_VALUE);
    const struct {
        std::string Path;
        const char* Kind;
    } Cases[] = {
        {Free, "a named pipe"},
        {Busy, "a named pipe"},
        {"NUL", "a device"},
        {Dir.Path().string(), "a folder"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Path);
        Help_Text_File File;
        try {
            File.Open(C.Path);
            ADD_FAILURE() << C.Path << " was opened";
        } catch (const Help_Read_Error& Error) {
            const std::string Message = Error.what();
            EXPECT_NE(Message.find(C.Kind), std::string::npos) << Message;
            EXPECT_NE(Message.find("not a regular file"), std::string::npos) << Message;
        }
    }
    CloseHandle(Client);
}

} // namespace
