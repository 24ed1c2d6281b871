// velmora-cli get, connect and copy, with a recording stand-in for the FTP
// client and for the download program.

#include <stdlib.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "settings/profile-store.h"
#include "support/ftp-world.h"
#include "test-support.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

class ResultCommandsTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string record = dir.File("recorded");

    void SetUp() override
    {
        // FileTransfer, first on PATH, is the stand-in.
        std::filesystem::create_directory(dir.File("bin"));
        std::filesystem::create_symlink(RECORD_ARGS_PATH, dir.File("bin/FileTransfer"));
        ProfileEdit::WriteString(dir.File("settings.dat"), "Settings", "FTPClient", "lftp");
        ProfileEdit::WriteString(dir.File("clients.dat"), "lftp", "Path", RECORD_ARGS_PATH);
        ProfileEdit::WriteString(dir.File("clients.dat"), "lftp", "Args", "-u %u,%p -p %o %h[ -e \"get %r%f\"]");
    }

    int Run(const std::string& arguments, std::string* out = nullptr)
    {
        const std::string command = "cd '" + dir.Path() + "' && VELMORA_RECORD_FILE='" + record + "' PATH='" +
                                    dir.File("bin") + ":/usr/bin:/bin' " + VELMORA_CLI_PATH + " " + arguments +
                                    " 2>/dev/null";
        FILE* pipe = ::popen(command.c_str(), "r");
        char buffer[4096];
        std::size_t n = 0;
        while (pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            if (out)
                out->append(buffer, n);
        }
        const int status = pipe ? ::pclose(pipe) : -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::vector<std::string> Arguments()
    {
        const auto recorded = test::ReadRecordedArgs(record);
        return recorded.size() < 2 ? recorded : std::vector<std::string>(recorded.begin() + 2, recorded.end());
    }
};

TEST_F(ResultCommandsTest, GetHandsFtpToTheClientInFileMode)
{
    EXPECT_EQ(Run("get 'ftp://joe:pw@127.0.0.1:2121/pub/blue%20moon.mp3'"), 0);
    EXPECT_EQ(Arguments(),
              (std::vector<std::string>{"-u", "joe,pw", "-p", "2121", "127.0.0.1", "-e", "get /pub/blue moon.mp3"}));
}

TEST_F(ResultCommandsTest, ConnectLeavesTheOptionalPartOut)
{
    EXPECT_EQ(Run("connect 'ftp://127.0.0.1/pub/a.zip'"), 0);
    EXPECT_EQ(Arguments(), (std::vector<std::string>{"-u", "anonymous,velmora@example.org", "-p", "21", "127.0.0.1"}));
}

TEST_F(ResultCommandsTest, GetHandsHttpToTheDownloadProgram)
{
    EXPECT_EQ(Run("get 'http://127.0.0.1/music/blue%20moon.mp3'"), 0);
    EXPECT_EQ(Arguments(), (std::vector<std::string>{"http://127.0.0.1:80/music/blue%20moon.mp3"}));
}

TEST_F(ResultCommandsTest, CopyPrintsTheUrlOrNothing)
{
    std::string out;
    EXPECT_EQ(Run("copy 'ftp://127.0.0.1/a.zip'", &out), 0);
    EXPECT_EQ(out, "ftp://anonymous:velmora@example.org@127.0.0.1/a.zip\n");
    out.clear();
    EXPECT_EQ(Run("copy 'https://127.0.0.1:8443/a.zip'", &out), 0);
    EXPECT_EQ(out, "https://127.0.0.1:8443/a.zip\n");
    out.clear();
    EXPECT_EQ(Run("copy 'http://h.example;rm/a.zip'", &out), 1) << "no such server: nothing to copy";
    EXPECT_EQ(out, "");
    EXPECT_EQ(Run("copy"), 2);
    EXPECT_EQ(Run("get 'not a url'"), 1);
}

TEST_F(ResultCommandsTest, GetWaitExitsWithTheProgramsOutcomeAndItsLastErrorLine)
{
    // A download program that fails the way FileTransfer tells it.
    std::filesystem::remove(dir.File("bin/FileTransfer"));
    test::WriteFile(dir.File("bin/FileTransfer"),
                    "#!/bin/sh\necho 'connecting' >&2\necho 'blue.mp3: The server did not answer as a web server' "
                    ">&2\necho >&2\nexit 3\n");
    std::filesystem::permissions(dir.File("bin/FileTransfer"), std::filesystem::perms::owner_all);
    const std::string path = "PATH=" + dir.File("bin") + ":/usr/bin:/bin";
    const std::vector<std::string> get{"env", path, VELMORA_CLI_PATH, "get", "--wait", "http://127.0.0.1/blue.mp3"};
    const test::ProgramRun failed = test::RunProgram(get, dir.Path());
    EXPECT_EQ(failed.status, 1) << failed.output;
    EXPECT_EQ(failed.output,
              "velmora-cli get: FileTransfer failed: blue.mp3: The server did not answer as a web server\n");
    // Without --wait only the start counts.
    EXPECT_EQ(test::RunProgram({"env", path, VELMORA_CLI_PATH, "get", "http://127.0.0.1/blue.mp3"}, dir.Path()).status,
              0);
    test::WriteFile(dir.File("bin/FileTransfer"), "#!/bin/sh\necho 'warning only' >&2\nexit 0\n");
    const test::ProgramRun arrived = test::RunProgram(get, dir.Path());
    EXPECT_EQ(arrived.status, 0) << arrived.output;
    EXPECT_EQ(arrived.output, "");
    EXPECT_EQ(test::RunProgram({VELMORA_CLI_PATH, "connect", "--wait", "ftp://127.0.0.1/a.zip"}, dir.Path()).status, 2)
        << "only get waits";
}

TEST_F(ResultCommandsTest, GetWaitTellsWhatLftpSaidWhenTheFileIsMissing)
{
    std::filesystem::create_directories(dir.File("served"));
    test::WriteFile(dir.File("served/there.bin"), std::string(5000, 't'));
    test::FtpTestServer server(dir.File("served"));
    ASSERT_TRUE(server.IsRunning()) << "python3-pyftpdlib is installed by scripts/install-deps.sh";
    std::filesystem::remove(dir.File("clients.dat"));
    std::filesystem::copy_file(SERVICE_DIR "/answers/clients.ini", dir.File("clients.dat"));
    ProfileEdit::WriteString(dir.File("settings.dat"), "Settings", "LocalDir", "downloads");
    const test::ProgramRun fetched =
        test::RunProgram({VELMORA_CLI_PATH, "get", "--wait", server.Url("/there.bin")}, dir.Path(), 60s);
    EXPECT_EQ(fetched.status, 0) << fetched.output;
    EXPECT_EQ(test::ReadFile(dir.File("downloads/there.bin")), std::string(5000, 't'));
    const test::ProgramRun missing =
        test::RunProgram({VELMORA_CLI_PATH, "get", "--wait", server.Url("/missing.bin")}, dir.Path(), 60s);
    EXPECT_EQ(missing.status, 1) << missing.output;
    EXPECT_EQ(missing.output.rfind("velmora-cli get: lftp failed: ", 0), 0u) << missing.output;
    EXPECT_NE(missing.output.find("550"), std::string::npos) << "the server's refusal: " << missing.output;
}

TEST_F(ResultCommandsTest, NoClientChosenStartsNothing)
{
    ProfileEdit::WriteString(dir.File("settings.dat"), "Settings", "FTPClient", "");
    EXPECT_EQ(Run("connect 'ftp://127.0.0.1/a.zip'"), 1);
    EXPECT_FALSE(std::filesystem::exists(record));
}

} // namespace
} // namespace velmora
