#include "results/url-split.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(UrlSplitTest, ReadsEveryPartWithTheSchemesDefaultPort)
{
    const auto ftp = SplitUrl("ftp://joe:secret@ftp.example.net:2121/pub/file.zip");
    ASSERT_TRUE(ftp);
    EXPECT_EQ(ftp->service, kServiceFtp);
    EXPECT_EQ(ftp->user, "joe");
    EXPECT_EQ(ftp->password, "secret");
    EXPECT_EQ(ftp->server, "ftp.example.net");
    EXPECT_EQ(ftp->port, 2121);
    EXPECT_EQ(ftp->path, "/pub/file.zip");
    const auto http = SplitUrl("HTTP://h.org/a.mp3");
    ASSERT_TRUE(http);
    EXPECT_EQ(http->service, kServiceHttp);
    EXPECT_EQ(http->port, 80);
    EXPECT_EQ(SplitUrl("ftp://h/a.zip")->port, 21);
    EXPECT_EQ(SplitUrl("http://h:/a.zip")->port, 80) << "an empty port is the default";
    EXPECT_EQ(SplitUrl("http://h")->path, "/");
}

TEST(UrlSplitTest, KeepsTheHostExactlyAsWritten)
{
    EXPECT_EQ(SplitUrl("http://127.1/a.mp3")->server, "127.1");
    EXPECT_EQ(SplitUrl("http://Example.COM/a.mp3")->server, "Example.COM");
    EXPECT_EQ(SplitUrl("http://0x7f.1/a.mp3")->server, "0x7f.1");
    const auto v6 = SplitUrl("ftp://[::1]:2121/a.zip");
    ASSERT_TRUE(v6);
    EXPECT_EQ(v6->server, "[::1]");
    EXPECT_EQ(v6->port, 2121);
}

TEST(UrlSplitTest, DecodesFirstThenSplitsAndResolvesDotSegments)
{
    EXPECT_EQ(SplitUrl("http://h/blue%20moon.mp3")->path, "/blue moon.mp3");
    EXPECT_EQ(SplitUrl("http://h/a/./b/../c.mp3")->path, "/a/c.mp3");
    EXPECT_EQ(SplitUrl("http://h/../../x.mp3")->path, "/x.mp3");
    EXPECT_EQ(SplitUrl("http://h/a/b/..")->path, "/a/");
    EXPECT_EQ(SplitUrl("http://h/a%2Fb.mp3")->path, "/a/b.mp3");
    EXPECT_EQ(SplitUrl("http://h/100%.mp3")->path, "/100%.mp3") << "a bad escape stays";
    const auto login = SplitUrl("ftp://a%40b:p%3Aw@h/x.zip");
    EXPECT_EQ(login->user, "a@b") << "decoded before splitting; the last @ ends the login";
    EXPECT_EQ(login->password, "p:w");
    EXPECT_EQ(RemoveDotSegments("//x/./y"), "//x/y");
}

TEST(UrlSplitTest, TextThatIsNoUrlGivesNothing)
{
    for (const char* text : {"", "http:/h/a.mp3", "gopher://h/a", "http:///a.mp3", "http://h:99999/a.mp3",
                             "http://h:0/a", "http://h:8x/a", "http://user@/a", "ftp://[::1/a", "ftp://[::1]x/a"})
        EXPECT_FALSE(SplitUrl(text)) << text;
}

TEST(UrlSplitTest, ControlCharactersAreFound)
{
    EXPECT_TRUE(HasControlCharacter("a\rb"));
    EXPECT_TRUE(HasControlCharacter(std::string("a\0b", 3)));
    EXPECT_TRUE(HasControlCharacter("\x7F"));
    EXPECT_FALSE(HasControlCharacter("caf\xC3\xA9 ok"));
}

} // namespace
} // namespace velmora
