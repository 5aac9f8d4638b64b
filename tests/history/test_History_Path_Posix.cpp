#include "History_Path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {
// An environment variable set for one test, as it was afterwards.
class Scoped_Variable {
public:
    Scoped_Variable(const char* Name, const char* Value) : Name_(Name) {
        if (const char* Was = std::getenv(Name))
            Saved_ = Was;
        if (Value != nullptr)
            setenv(Name, Value, 1);
        else
            unsetenv(Name);
    }
    ~Scoped_Variable() {
        if (Saved_)
            setenv(Name_, Saved_->c_str(), 1);
        else
            unsetenv(Name_);
    }

private:
    const char* Name_;
    std::optional<std::string> Saved_;
};
} // namespace

TEST(History_Path, TheUsersDataFolder) {
    const Scoped_Variable Home("HOME", "/home/tech");
    const struct {
        const char* Data_Home;
        const char* Path;
    } Cases[] = {
        {"/srv/data", "/srv/data/alarm-decoder/history.sqlite"},
        // A relative XDG_DATA_HOME is ignored, as the XDG rules say.
        {"relative/ignored", "/home/tech/.local/share/alarm-decoder/history.sqlite"},
        {nullptr, "/home/tech/.local/share/alarm-decoder/history.sqlite"},
    };
    for (const auto& Case : Cases) {
        const Scoped_Variable Data_Home("XDG_DATA_HOME", Case.Data_Home);
        EXPECT_EQ(Default_History_Path(), Case.Path);
    }
    const Scoped_Variable No_Home("HOME", nullptr);
    const Scoped_Variable No_Data_Home("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(Default_History_Path(), "");
}
