#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

// A fresh directory under the system's temp folder, removed again with the object.
class Temp_Dir {
public:
    Temp_Dir() {
        std::random_device Seed;
        Path_ = std::filesystem::temp_directory_path() /
                ("alarm_decoder_test_" + std::to_string(Seed()) + std::to_string(Seed()));
        std::filesystem::create_directories(Path_);
    }
    ~Temp_Dir() {
        std::error_code Ignored;
        std::filesystem::remove_all(Path_, Ignored);
    }
    Temp_Dir(const Temp_Dir&) = delete;
    Temp_Dir& operator=(const Temp_Dir&) = delete;

    const std::filesystem::path& Path() const { return Path_; }

    std::string Write(const std::string& Name, const std::string& Bytes) const {
        const auto File = Path_ / Name;
        std::ofstream(File, std::ios::binary) << Bytes;
        return File.string();
    }

private:
    std::filesystem::path Path_;
};

// Text of Count numbered lines "L1" to "L<Count>", each ended by a line break.
inline std::string Numbered_Lines(int Count, const std::string& Break = "\r\n") {
    std::string Text;
    for (int I = 1; I <= Count; ++I) {
        // Appended piece by piece: "L" + ... trips a false -Wrestrict in GCC 12 at -O3.
        Text += 'L';
        Text += std::to_string(I);
        Text += Break;
    }
    return Text;
}
