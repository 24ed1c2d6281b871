#include "platform/url-split.h"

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

TEST(UrlSplitTest, DecodesEachPartAfterSplittingAndResolvesDotSegments)
{
    EXPECT_EQ(SplitUrl("http://h/blue%20moon.mp3")->path, "/blue moon.mp3");
    EXPECT_EQ(SplitUrl("http://h/a/./b/../c.mp3")->path, "/a/c.mp3");
    EXPECT_EQ(SplitUrl("http://h/../../x.mp3")->path, "/x.mp3");
    EXPECT_EQ(SplitUrl("http://h/a/b/..")->path, "/a/");
    EXPECT_EQ(SplitUrl("http://h/a%2Fb.mp3")->path, "/a/b.mp3");
    EXPECT_EQ(SplitUrl("http://h/100%.mp3")->path, "/100%.mp3") << "a bad escape stays";
    const auto login = SplitUrl("ftp://a%40b:p%3Aw@h/x.zip");
    EXPECT_EQ(login->user, "a@b");
    EXPECT_EQ(login->password, "p:w");
    EXPECT_EQ(RemoveDotSegments("//x/./y"), "//x/y");
}

TEST(UrlSplitTest, AnEncodedDelimiterNeverMovesTextIntoAnotherPart)
{
    const auto slash = SplitUrl("ftp://evil.example%2F@good.example/x.zip");
    ASSERT_TRUE(slash);
    EXPECT_EQ(slash->server, "good.example");
    EXPECT_EQ(slash->user, "evil.example/");
    EXPECT_EQ(slash->path, "/x.zip");
    const auto colon = SplitUrl("ftp://u%3Ap@h/x.zip");
    EXPECT_EQ(colon->user, "u:p") << "an encoded ':' is part of the user name";
    EXPECT_EQ(colon->password, "");
    EXPECT_EQ(SplitUrl("http://h/a%40b%3A1/x.mp3")->server, "h");
    EXPECT_FALSE(SplitUrl("http://h%3A99/a.mp3")) << "an encoded ':' in a host is no port";
    EXPECT_EQ(SplitUrl("http://%68.org/a.mp3")->server, "h.org") << "a host may be written encoded";
}

TEST(UrlSplitTest, ServersAreHostNamesOrAddressLiteralsAndNothingElse)
{
    for (const char* text :
         {"ftp://127.0.0.1;!touch%20x;x:2121/a.mp3", "http://-oProxyCommand=x/a.mp3", "http://a_b.example/x.mp3",
          "http://h%20x/a.mp3", "http://[::1;x]/a.mp3", "http://h%22;ls/a.mp3", "http://.h/a.mp3", "ftp://h$(id)/a",
          "http://[]/a", "http://[1.2.3.4]/a"})
        EXPECT_FALSE(SplitUrl(text)) << text;
    for (const char* text : {"http://a-b.example.org/x.mp3", "http://10.0.0.1/x.mp3", "ftp://[2001:db8::1]/x",
                             "ftp://[::ffff:1.2.3.4]:21/x", "http://xn--bcher-kva.example/x.mp3"})
        EXPECT_TRUE(SplitUrl(text)) << text;
    EXPECT_TRUE(IsValidServerName("h"));
    EXPECT_FALSE(IsValidServerName(std::string(256, 'a')));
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
