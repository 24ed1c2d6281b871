#include "results/result-actions.h"

#include <gtest/gtest.h>

#include "platform/url-split.h"
#include "results/result-entry.h"
#include "test-support.h"

namespace velmora {
namespace {

std::string GetUrl(const char* url)
{
    const auto record = MakeResultEntry(url, 1);
    return record ? BuildGetFileUrl(*record) : "(does not parse)";
}

std::optional<std::string> Clip(const char* url)
{
    const auto record = MakeResultEntry(url, 1);
    return record ? BuildClipboardText(*record) : "(does not parse)";
}

TEST(ResultActionsTest, GetFileUrlsCarryThePortAndANamedLogin)
{
    EXPECT_EQ(GetUrl("http://h.org/a.mp3"), "http://h.org:80/a.mp3");
    EXPECT_EQ(GetUrl("http://joe:s3cret@h.org:8080/d/a.mp3"), "http://joe:s3cret@h.org:8080/d/a.mp3");
    EXPECT_EQ(GetUrl("http://h.org/blue%20moon%23%3F%25.mp3"), "http://h.org:80/blue%20moon%23%3F%25.mp3")
        << "what a URL cannot carry is encoded again";
    EXPECT_EQ(GetUrl("http://joe:p%3Aw%3F@h.org/a%C3%A9.mp3"), "http://joe:p:w%3F@h.org:80/a%C3%A9.mp3")
        << "a '?' would end the login";
}

TEST(ResultActionsTest, ANameInTheServersOwnBytesKeepsThemInItsUrl)
{
    // A Latin-1 name from an FTP listing: shown readably elsewhere, but the
    // URL hands the server back its own byte.
    ResultEntry listed;
    listed.service = kServiceFtp;
    listed.server = "ftp.example.net";
    listed.port = 21;
    listed.user = "anonymous";
    listed.password = "velmora@example.org";
    listed.path = "/pub/caf\xe9 \xcf\xf0\xe8.txt";
    EXPECT_EQ(BuildGetFileUrl(listed),
              "ftp://anonymous:velmora@example.org@ftp.example.net/pub/caf%E9%20%CF%F0%E8.txt");
}

TEST(ResultActionsTest, HttpsUrlsCarryThePortOnlyWhenItIsNot443)
{
    EXPECT_EQ(GetUrl("https://h.org/a.mp3"), "https://h.org/a.mp3");
    EXPECT_EQ(GetUrl("https://h.org:8443/d/a.mp3"), "https://h.org:8443/d/a.mp3");
    EXPECT_EQ(GetUrl("https://joe:pw@h.org/a.mp3"), "https://joe:pw@h.org/a.mp3");
}

TEST(ResultActionsTest, ClipboardTextsAreValidUrlsThatKeepTheirPort)
{
    EXPECT_EQ(Clip("ftp://h.org:2121/pub/a.zip"), "ftp://anonymous:velmora@example.org@h.org:2121/pub/a.zip")
        << "an ftp result keeps its login, and a port that is not 21";
    EXPECT_EQ(Clip("ftp://h.org/pub/a.zip"), "ftp://anonymous:velmora@example.org@h.org/pub/a.zip");
    EXPECT_EQ(Clip("http://joe:pw@h.org/a b.mp3"), "http://joe:pw@h.org/a%20b.mp3");
    EXPECT_EQ(Clip("http://127.0.0.1:55929/a.mp3"), "http://127.0.0.1:55929/a.mp3")
        << "no made-up login for an anonymous http result";
    EXPECT_EQ(Clip("https://h.org/a.mp3"), "https://h.org/a.mp3");
    ResultEntry unknown;
    unknown.service = 9;
    EXPECT_FALSE(BuildClipboardText(unknown)) << "an unknown service: nothing to copy";
}

TEST(ResultActionsTest, GetFileHandsAnHttpsResultToTheDownloadProgram)
{
    test::TempDir dir;
    std::filesystem::create_symlink(RECORD_ARGS_PATH, dir.File("FileTransfer"));
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir.Path() + ":" + path).c_str(), 1);
    ::setenv("VELMORA_RECORD_FILE", dir.File("recorded").c_str(), 1);
    const auto record = MakeResultEntry("https://files.example.org/d/a%20b.pdf\tA file", 1);
    const LaunchResult launched = GetFile(*record, dir.File("settings.dat"), dir.Path());
    ::setenv("PATH", path.c_str(), 1);
    ASSERT_TRUE(launched.started) << launched.message;
    const auto received = test::ReadRecordedArgs(dir.File("recorded"));
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0], dir.Path()) << "started where settings.dat names its Local Directory";
    EXPECT_EQ(received[2], "https://files.example.org/d/a%20b.pdf");
}

} // namespace
} // namespace velmora
