// The broker link never closes a descriptor it does not own: libmosquitto 2.0.11's failing
// mosquitto_new closes descriptor 0 twice, and by then 0 may be a controller's socket.
#include "Broker_Link.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

TEST(Broker_Link, A_Client_Id_Libmosquitto_Refuses_Closes_Nothing_Of_Ours) {
    int Argc = 1;
    char Name[] = "broker_tests";
    char* Argv[] = {Name, nullptr};
    QCoreApplication App(Argc, Argv);
    // Descriptor 0 made one of ours, as the lowest free number is what a socket gets.
    const int Saved = ::dup(0);
    int Pipe[2];
    ASSERT_EQ(::pipe(Pipe), 0);
    ASSERT_EQ(::dup2(Pipe[0], 0), 0);
    struct stat Before {};
    ASSERT_EQ(::fstat(0, &Before), 0);

    for (const char* Id : {"line\t1", "bad\x7f", "\xef\xbf\xbe"}) {
        Broker_Settings Settings;
        Settings.Host = QStringLiteral("127.0.0.1");
        Settings.Port = 1; // never reached
        Settings.Client_Id = QString::fromUtf8(Id);
        std::vector<std::string> Said;
        QEventLoop Loop;
        Broker_Link Link(Settings, nullptr, Broker_Link::Kept_Elsewhere::In_History,
                         [&](const std::string& Line) {
                             Said.push_back(Line);
                             Loop.quit();
                         });
        QTimer::singleShot(10000, &Loop, &QEventLoop::quit);
        Link.Start();
        if (Said.empty())
            Loop.exec();
        ASSERT_EQ(Said.size(), 1u) << Id;
        EXPECT_NE(Said.front().find("the client id is refused by libmosquitto"), std::string::npos)
            << Said.front();
        Link.Finish(std::chrono::milliseconds(100));
        struct stat After {};
        ASSERT_EQ(::fstat(0, &After), 0) << "descriptor 0 was closed, id " << Id;
        EXPECT_EQ(After.st_ino, Before.st_ino);
    }
    ::dup2(Saved, 0);
    ::close(Saved);
    ::close(Pipe[0]);
    ::close(Pipe[1]);
}
