#include "results/result-actions.h"

#include <gtest/gtest.h>

#include "results/result-entry.h"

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

TEST(ResultActionsTest, ClipboardTextsAreValidUrlsWithTheLoginAndNoPort)
{
    EXPECT_EQ(Clip("ftp://h.org:2121/pub/a.zip"), "ftp://anonymous:velmora@example.org@h.org/pub/a.zip");
    EXPECT_EQ(Clip("http://joe:pw@h.org/a b.mp3"), "http://joe:pw@h.org/a%20b.mp3");
    EXPECT_FALSE(Clip("https://h.org/a.mp3")) << "neither FTP nor HTTP: nothing to copy";
}

} // namespace
} // namespace velmora
