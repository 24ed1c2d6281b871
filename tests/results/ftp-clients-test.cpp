// The client templates the help page offers, run for real: lftp and
// ncftpget against an FTP server the test starts on 127.0.0.1.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "results/client-launch.h"
#include "results/result-entry.h"
#include "settings/profile-store.h"
#include "settings/script-encoding.h"
#include "test-support.h"

namespace velmora {
namespace {

class FtpClientsTest : public ::testing::Test {
protected:
    test::TempDir dir;
    pid_t server = -1;
    std::string port;
    std::string song = std::string(100000, 's');

    void SetUp() override
    {
        std::filesystem::create_directories(dir.File("served/music"));
        std::filesystem::create_directories(dir.File("downloads"));
        test::WriteFile(dir.File("served/music/blue moon.mp3"), song);
        server = ::fork();
        if (server == 0) {
            ::execl("/usr/bin/python3", "python3", FTP_SERVER_SCRIPT, dir.File("served").c_str(),
                    dir.File("port").c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_TRUE(test::WaitFor([&] { return std::filesystem::exists(dir.File("port")); }))
            << "python3-pyftpdlib is installed by scripts/install-deps.sh";
        port = test::ReadFile(dir.File("port"));
        WritePrivateProfileStringA("Settings", "LocalDir", dir.File("downloads"), dir.File("settings.dat"));
    }

    void TearDown() override
    {
        if (server > 0) {
            ::kill(server, SIGKILL);
            ::waitpid(server, nullptr, 0);
        }
    }

    void UseClient(const std::string& path, const std::string& args, const std::string& script = "")
    {
        WritePrivateProfileStringA("Settings", "FTPClient", "Client", dir.File("settings.dat"));
        WritePrivateProfileStringA("Client", "Path", path, dir.File("clients.dat"));
        WritePrivateProfileStringA("Client", "Args", args, dir.File("clients.dat"));
        WritePrivateProfileStringA("Client", "Script", EncodeScript(script), dir.File("clients.dat"));
    }

    bool Fetched(const std::string& name)
    {
        return test::WaitFor([&] { return test::ReadFile(dir.File("downloads/" + name)) == song; },
                             std::chrono::seconds(20));
    }
};

TEST_F(FtpClientsTest, LftpWithAScriptFetchesTheFileIntoLocalDir)
{
    UseClient("lftp", "-f %s", "open -u %u,%p -p %o %h\n[lcd %l\nget \"%r%f\"\n]bye");
    const auto result = MakeResultEntry("ftp://127.0.0.1:" + port + "/music/blue%20moon.mp3", 1);
    ASSERT_TRUE(LaunchClient(*result, true, dir.File("settings.dat"), dir.Path()));
    EXPECT_TRUE(Fetched("blue moon.mp3"));
}

TEST_F(FtpClientsTest, NcftpgetFetchesWithANamedLogin)
{
    UseClient("ncftpget", "-u %u -p %p -P %o %h [%l %r%f]");
    const auto result = MakeResultEntry("ftp://joe:s3cret@127.0.0.1:" + port + "/music/blue%20moon.mp3", 1);
    ASSERT_TRUE(LaunchClient(*result, true, dir.File("settings.dat"), dir.Path()));
    EXPECT_TRUE(Fetched("blue moon.mp3"));
}

} // namespace
} // namespace velmora
