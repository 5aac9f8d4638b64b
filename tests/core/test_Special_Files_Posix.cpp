// Pipes, devices and folders in the help file's place, as a Unix system has them.
#include "Help_Text_File.h"
#include "Temp_Dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

// Anything but a regular file is refused at once, named with its path and kind; nothing is
// waited for.
TEST(Help_Text_File, PipesDevicesAndFoldersAreRefusedWithoutBlocking) {
    Temp_Dir Dir;
    const std::string Pipe = (Dir.Path() / "pipe").string();
    ASSERT_EQ(mkfifo(Pipe.c_str(), 0600), 0);
    const std::string Link = (Dir.Path() / "zero").string();
    std::filesystem::create_symlink("/dev/zero", Link);
    const struct {
        std::string Path;
        const char* Kind;
    } Cases[] = {
        {Pipe, "a named pipe"},
        {Link, "a device"},
        {"/dev/tty", "a device"},
        {Dir.Path().string(), "a folder"},
    };
    for (const auto& C : Cases) {
        Help_Text_File File;
        try {
            File.Open(C.Path);
            ADD_FAILURE() << C.Path << " was opened";
        } catch (const Help_Read_Error& Error) {
            const std::string Message = Error.what();
            EXPECT_NE(Message.find("\"" + C.Path + "\""), std::string::npos) << Message;
            EXPECT_NE(Message.find(C.Kind), std::string::npos) << Message;
            EXPECT_NE(Message.find("not a regular file"), std::string::npos) << Message;
        }
    }
}

} // namespace
