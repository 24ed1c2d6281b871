// The client templates Velmora ships, run for real: lftp and ncftpget
// against an FTP server the test starts on 127.0.0.1, with ordinary names
// and with names, logins and passwords written to attack the client script.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "results/client-launch.h"
#include "results/result-entry.h"
#include "settings/profile-store.h"
#include "support/ftp-world.h"
#include "test-support.h"

namespace velmora {
namespace {

class FtpClientsTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string song = std::string(100000, 's');
    std::string settings = dir.File("settings.dat");
    std::unique_ptr<test::FtpTestServer> server;
    std::string port;

    void SetUp() override
    {
        std::filesystem::create_directories(dir.File("served/music"));
        std::filesystem::create_directories(dir.File("downloads"));
        for (const char* name : {"Blue Moon (live).mp3", "Don't Stop.mp3", "x\";!touch pwned;\".mp3",
                                 "a$(touch pwned2)`touch pwned3`|touch pwned4.mp3", "c'; touch pwned5; '.mp3"})
            test::WriteFile(dir.File(std::string("served/music/") + name), song);
        server = std::make_unique<test::FtpTestServer>(dir.File("served"));
        ASSERT_TRUE(server->IsRunning()) << "python3-pyftpdlib is installed by scripts/install-deps.sh";
        port = std::to_string(server->Port());
        // The catalogue a new working folder starts with.
        std::filesystem::copy_file(SERVICE_DIR "/answers/clients.ini", dir.File("clients.dat"));
        ProfileEdit::WriteString(settings, "Settings", "LocalDir", dir.File("downloads"));
    }

    void TearDown() override
    {
        // A client still talking to the server ends before the server goes;
        // one left behind would retry it for minutes.
        EXPECT_EQ(test::EndProgramsUsing({dir.File("client.scr"), dir.File("downloads")}), 0)
            << "a client did not end by itself";
        server.reset();
        EXPECT_TRUE(test::FilesNamed(dir.Path(), "pwned").empty()) << "a hostile value ran a command";
        EXPECT_TRUE(test::FilesNamed(dir.Path(), "PWNED").empty()) << "a hostile value ran a command";
    }

    std::unique_ptr<ResultEntry> Result(const std::string& login, const std::string& path)
    {
        auto record = MakeResultEntry("ftp://" + login + "127.0.0.1:" + port + path, 1);
        EXPECT_TRUE(record) << path;
        return record;
    }

    // Runs the chosen client as LaunchClient would, but to its end, so the
    // test knows it is over before it looks.
    test::ProgramRun RunClient(const std::string& client, const ResultEntry& record, bool fileMode = true)
    {
        ProfileEdit::WriteString(settings, "Settings", "FTPClient", client);
        const ClientLaunch launch = PlanClientLaunch(record, fileMode, settings, dir.Path());
        EXPECT_TRUE(launch.problem.empty()) << launch.problem;
        if (launch.script)
            test::WriteFile(launch.scriptPath, *launch.script);
        return test::RunProgram(launch.argv, launch.workingDirectory, std::chrono::seconds(60));
    }

    bool Fetched(const std::string& name) { return test::ReadFile(dir.File("downloads/" + name)) == song; }
};

TEST_F(FtpClientsTest, LftpFetchesOrdinaryNamesWithBlanksBracketsAndApostrophes)
{
    for (const char* path : {"/music/Blue%20Moon%20(live).mp3", "/music/Don't%20Stop.mp3"}) {
        const test::ProgramRun run = RunClient("lftp", *Result("", path));
        EXPECT_EQ(run.status, 0) << run.output;
    }
    EXPECT_TRUE(Fetched("Blue Moon (live).mp3"));
    EXPECT_TRUE(Fetched("Don't Stop.mp3"));
}

TEST_F(FtpClientsTest, NcftpgetFetchesOrdinaryNamesWithANamedLogin)
{
    for (const char* path : {"/music/Blue%20Moon%20(live).mp3", "/music/Don't%20Stop.mp3"}) {
        const test::ProgramRun run = RunClient("ncftp", *Result("joe:s3cret@", path));
        EXPECT_EQ(run.status, 0) << run.output;
    }
    EXPECT_TRUE(Fetched("Blue Moon (live).mp3"));
    EXPECT_TRUE(Fetched("Don't Stop.mp3"));
}

TEST_F(FtpClientsTest, TheFileZillaTemplateHandsOverOneAddress)
{
    ProfileEdit::WriteString(dir.File("clients.dat"), "FileZilla", "Path", RECORD_ARGS_PATH);
    ::setenv("VELMORA_RECORD_FILE", dir.File("recorded").c_str(), 1);
    const test::ProgramRun run = RunClient("FileZilla", *Result("", "/music/Don't%20Stop.mp3"));
    EXPECT_EQ(run.status, 0);
    const auto received = test::ReadRecordedArgs(dir.File("recorded"));
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[2], "ftp://anonymous:velmora@example.org@127.0.0.1:" + port + "/music/");
}

TEST_F(FtpClientsTest, LftpFetchesHostileNamesAndRunsNothingTheyHold)
{
    for (const char* path : {"/music/x%22%3B!touch%20pwned%3B%22.mp3",
                             "/music/a$(touch%20pwned2)%60touch%20pwned3%60%7Ctouch%20pwned4.mp3",
                             "/music/c'%3B%20touch%20pwned5%3B%20'.mp3"}) {
        const test::ProgramRun run = RunClient("lftp", *Result("", path));
        EXPECT_EQ(run.status, 0) << path << ": " << run.output;
    }
    EXPECT_TRUE(Fetched("x\";!touch pwned;\".mp3"));
    EXPECT_TRUE(Fetched("a$(touch pwned2)`touch pwned3`|touch pwned4.mp3"));
    EXPECT_TRUE(Fetched("c'; touch pwned5; '.mp3"));
}

TEST_F(FtpClientsTest, HostileLoginsReachLftpAsValuesEvenWhenOnlyConnecting)
{
    const auto user = Result("x%3B!touch%20PWNED%3B:pw@", "/music/a.mp3");
    EXPECT_EQ(RunClient("lftp", *user, false).status, 0) << "Connect To Server runs the open line alone";
    const test::ProgramRun fetch = RunClient("lftp", *user);
    EXPECT_NE(fetch.output.find("530"), std::string::npos) << "the server saw a user name: " << fetch.output;
    const test::ProgramRun password = RunClient("lftp", *Result("joe:p%22%3B!touch%20PWNED2%3B%22@", "/music/a.mp3"));
    EXPECT_NE(password.output.find("530"), std::string::npos) << password.output;
}

TEST_F(FtpClientsTest, LaunchClientStartsLftpDetachedAndItFetches)
{
    ProfileEdit::WriteString(settings, "Settings", "FTPClient", "lftp");
    ASSERT_TRUE(LaunchClient(*Result("", "/music/Blue%20Moon%20(live).mp3"), true, settings, dir.Path()).started);
    EXPECT_TRUE(test::WaitFor([&] { return Fetched("Blue Moon (live).mp3"); }, std::chrono::seconds(20)));
}

TEST_F(FtpClientsTest, ARelativeLocalDirectoryIsMadeAndHandedToTheClientWhole)
{
    // The client runs inside the folder; a relative %l would name one below it.
    ProfileEdit::WriteString(settings, "Settings", "LocalDir", "later/downloads");
    ProfileEdit::WriteString(settings, "Settings", "FTPClient", "lftp");
    const auto record = Result("", "/music/Blue%20Moon%20(live).mp3");
    const ClientLaunch plan = PlanClientLaunch(*record, true, settings, dir.Path());
    EXPECT_EQ(plan.workingDirectory, dir.File("later/downloads"));
    ASSERT_TRUE(plan.script);
    EXPECT_NE(plan.script->find("lcd \"" + dir.File("later/downloads") + "\""), std::string::npos) << *plan.script;
    ASSERT_FALSE(std::filesystem::exists(dir.File("later")));
    const LaunchResult launched = LaunchClient(*record, true, settings, dir.Path());
    ASSERT_TRUE(launched.started) << launched.message;
    EXPECT_TRUE(test::WaitFor([&] { return test::ReadFile(dir.File("later/downloads/Blue Moon (live).mp3")) == song; },
                              std::chrono::seconds(20)));
}

} // namespace
} // namespace velmora
