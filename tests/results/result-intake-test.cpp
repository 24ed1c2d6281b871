#include <gtest/gtest.h>

#include "results/result-entry.h"
#include "results/result-list.h"
#include "results/url-split.h"

namespace velmora {
namespace {

TEST(ResultEntryTest, HttpLinkWithDescriptionGetsTheAnonymousLogin)
{
    const auto entry = MakeResultEntry("http://h.org/a.mp3\tAnchor text", 9);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->description, "Anchor text");
    EXPECT_EQ(entry->path, "/a.mp3");
    EXPECT_EQ(entry->port, 80);
    EXPECT_EQ(entry->user, "anonymous");
    EXPECT_EQ(entry->password, kAnonymousPassword);
    EXPECT_EQ(entry->engineItem, 9u);
}

TEST(ResultEntryTest, APasswordWithoutUserIsReplacedByTheAnonymousLogin)
{
    const auto entry = MakeResultEntry("ftp://:pw@h.org/a.zip", 1);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->user, "anonymous");
    EXPECT_EQ(entry->password, kAnonymousPassword);
    const auto named = MakeResultEntry("ftp://joe@h.org/a.zip", 1);
    EXPECT_EQ(named->user, "joe");
    EXPECT_EQ(named->password, "");
}

TEST(ResultEntryTest, LinksThatWouldCarryControlBytesOnAreDropped)
{
    EXPECT_FALSE(MakeResultEntry("ftp://h.org/a%0D%0ADELE%20x.zip", 1));
    EXPECT_FALSE(MakeResultEntry("ftp://u%0Ax:p@h.org/a.zip", 1));
    EXPECT_FALSE(MakeResultEntry("ftp://u:p%00@h.org/a.zip", 1));
    EXPECT_FALSE(MakeResultEntry("http://h%0d.org/a.zip", 1));
    EXPECT_FALSE(MakeResultEntry("http://h.org/a%7F.zip", 1));
    EXPECT_FALSE(MakeResultEntry("not a url", 1));
    EXPECT_TRUE(MakeResultEntry("http://h.org/a\tdescription\twith\ttabs", 1)) << "only the URL is checked";
}

TEST(ResultFilterTest, EveryWordMustOccurInTheLowercasedPath)
{
    EXPECT_TRUE(AcceptsFilter("/Music/DEF-abc.mp3", "abc+def"));
    EXPECT_FALSE(AcceptsFilter("/music/abc.mp3", "abc+def"));
    EXPECT_TRUE(AcceptsFilter("/anything", ""));
    EXPECT_TRUE(AcceptsFilter("/anything", "++"));
    EXPECT_TRUE(AcceptsFilter("/blue moon.mp3", "+blue++moon+"));
    EXPECT_TRUE(AcceptsFilter("/a b.mp3", "a b")) << "a tab or blank inside a word is part of it";
}

TEST(ResultListTest, RepeatsOfServerAndPathInAnyCaseOrServiceAreDropped)
{
    ResultList list;
    const auto first = list.Add(MakeResultEntry("http://Host.org/Dir/A.mp3", 1));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->newServer);
    EXPECT_FALSE(list.Add(MakeResultEntry("ftp://host.ORG/dir/a.MP3", 1))) << "ftp and http alike";
    EXPECT_FALSE(list.Add(MakeResultEntry("http://other:pw@host.org:8080/dir/a.mp3", 1)));
    const auto second = list.Add(MakeResultEntry("ftp://HOST.org/dir/b.mp3", 1));
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->newServer);
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.GetNewest(0).path, "/dir/b.mp3");
    EXPECT_EQ(list.FindServer("HOST.ORG"), first->entry) << "a server is named by its first record";
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_TRUE(list.Add(MakeResultEntry("http://Host.org/Dir/A.mp3", 1)));
}

} // namespace
} // namespace velmora
