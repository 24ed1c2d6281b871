#include <gtest/gtest.h>

#include "platform/url-split.h"
#include "results/result-entry.h"
#include "results/result-list.h"
#include "results/text-arena.h"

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

TEST(ResultEntryTest, AnEntryReadIntoAgainKeepsNothingOfTheLinkBefore)
{
    // The window reads every found link into one entry: nothing of a link
    // may show in the next.
    ResultEntry entry;
    ASSERT_TRUE(FillResultEntry("ftp://joe:secret@files.example.org:2121/pub/a%20b.zip\tFirst", 7, entry));
    EXPECT_EQ(entry.path, "/pub/a b.zip");
    entry.size = 10;
    entry.modified = 20;
    entry.listed = true;
    entry.sizeApproximate = true;
    ASSERT_TRUE(FillResultEntry("http://h.org?x=1", 8, entry));
    const auto whole = MakeResultEntry("http://h.org?x=1", 8);
    ASSERT_TRUE(whole);
    EXPECT_EQ(entry.service, whole->service);
    EXPECT_EQ(entry.port, 80);
    EXPECT_EQ(entry.server, "h.org");
    EXPECT_EQ(entry.path, "/?x=1");
    EXPECT_EQ(entry.user, "anonymous");
    EXPECT_EQ(entry.password, kAnonymousPassword);
    EXPECT_EQ(entry.description, "");
    EXPECT_EQ(entry.engineItem, 8u);
    EXPECT_FALSE(entry.size);
    EXPECT_FALSE(entry.modified);
    EXPECT_FALSE(entry.listed);
    EXPECT_FALSE(entry.sizeApproximate);
    // A refused link between two good ones leaves the next one whole.
    EXPECT_FALSE(FillResultEntry("ftp://u%0Ax:p@h.org/a.zip", 1, entry));
    ASSERT_TRUE(FillResultEntry("ftp://ann@h.org/b.zip", 1, entry));
    EXPECT_EQ(entry.user, "ann");
    EXPECT_EQ(entry.password, "");
    EXPECT_EQ(entry.path, "/b.zip");
}

TEST(UrlSplitIntoTest, PartsOfTheUrlBeforeDoNotStay)
{
    ParsedUrl parts;
    ASSERT_TRUE(SplitUrlInto("ftp://joe:pw@a.org:21/x/y.zip", parts));
    ASSERT_TRUE(SplitUrlInto("http://b.org", parts));
    EXPECT_EQ(parts.user, "");
    EXPECT_EQ(parts.password, "");
    EXPECT_EQ(parts.path, "/");
    EXPECT_EQ(parts.server, "b.org");
    ASSERT_TRUE(SplitUrlInto("http://c.org#top", parts));
    EXPECT_EQ(parts.path, "/#top");
    ASSERT_TRUE(SplitUrlInto("http://d.org/a/../b.mp3", parts));
    EXPECT_EQ(parts.path, "/b.mp3");
    EXPECT_FALSE(SplitUrlInto("gopher://e.org/x", parts));
    EXPECT_FALSE(SplitUrlInto("http://bad host/x", parts));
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

TEST(ResultListTest, RepeatsOfServerAndPathInAnyCaseAreDroppedAndEachServiceAndPortIsAServer)
{
    ResultList list;
    const auto first = list.Add(*MakeResultEntry("http://Host.org/Dir/A.mp3", 1));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->newServer);
    EXPECT_FALSE(list.Add(*MakeResultEntry("http://host.ORG/dir/a.MP3", 1))) << "letter case aside";
    EXPECT_FALSE(list.Add(*MakeResultEntry("http://other:pw@host.org:80/dir/a.mp3", 1))) << "another login";
    EXPECT_TRUE(list.Add(*MakeResultEntry("http://host.org/Dir/A.mp3.part", 1))) << "a longer name is another file";
    EXPECT_TRUE(list.Add(*MakeResultEntry("http://host.org/Di/rA.mp3", 1))) << "the same bytes split elsewhere";
    const auto second = list.Add(*MakeResultEntry("http://HOST.org/dir/b.mp3", 1));
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->newServer);
    EXPECT_EQ(list.Get(second->id).path, "/dir/b.mp3");

    // The same host by another service or port is another server with
    // files of its own.
    const auto onFtp = list.Add(*MakeResultEntry("ftp://host.org/dir/a.mp3", 1));
    ASSERT_TRUE(onFtp);
    EXPECT_TRUE(onFtp->newServer);
    const auto onPort = list.Add(*MakeResultEntry("http://host.org:8080/dir/a.mp3", 1));
    ASSERT_TRUE(onPort);
    EXPECT_TRUE(onPort->newServer);
    const auto onTls = list.Add(*MakeResultEntry("https://host.org/dir/a.mp3", 1));
    ASSERT_TRUE(onTls);
    EXPECT_TRUE(onTls->newServer);
    EXPECT_FALSE(list.Add(*MakeResultEntry("https://HOST.org:443/DIR/a.mp3", 1)));
    EXPECT_EQ(list.GetCount(), 7u);

    EXPECT_EQ(list.FindServer("HOST.ORG"), first->id) << "a server is named by its first record";
    EXPECT_EQ(list.GetServerRecords("host.org").size(), 4u);
    EXPECT_EQ(list.GetServerRecords("ftp://Host.org"), std::vector<ResultId>{onFtp->id});
    EXPECT_EQ(list.GetServerRecords("host.org:8080"), std::vector<ResultId>{onPort->id});
    EXPECT_EQ(list.GetServerRecords("https://host.org"), std::vector<ResultId>{onTls->id});
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_FALSE(list.FindServer("host.org"));
    EXPECT_TRUE(list.Add(*MakeResultEntry("http://Host.org/Dir/A.mp3", 1)));
}

TEST(ServerLabelTest, AServerIsNamedByHostWithItsPortAndHttpsWhereTheyAreNotTheUsual)
{
    EXPECT_EQ(ServerLabel(kServiceFtp, "ftp.example.org", 21), "ftp.example.org");
    EXPECT_EQ(ServerLabel(kServiceFtp, "ftp.example.org", 2121), "ftp.example.org:2121");
    EXPECT_EQ(ServerLabel(kServiceHttp, "files.org", 80), "files.org");
    EXPECT_EQ(ServerLabel(kServiceHttp, "files.org", 21), "files.org:21");
    EXPECT_EQ(ServerLabel(kServiceHttps, "files.org", 443), "https://files.org");
    EXPECT_EQ(ServerLabel(kServiceHttps, "files.org", 80), "https://files.org:80");
    EXPECT_EQ(ServerLabel(kServiceHttp, "::1", 8080), "[::1]:8080");
    EXPECT_EQ(ServerLabel(kServiceHttp, "::1", 80), "::1");
    EXPECT_EQ(ServerKey(kServiceFtp, "files.org", 21), "ftp://files.org") << "FTP's and HTTP's apart";
    EXPECT_EQ(ServerKey(kServiceHttp, "files.org", 80), "files.org");
}

TEST(ResultListTest, ARecordComesBackWholeWithItsLoginAndWhatTheListingSaid)
{
    ResultList list;
    ResultEntry listed;
    listed.service = kServiceHttps;
    listed.port = 8443;
    listed.server = "Files.Example.org";
    listed.path = "/pub/Live Set.flac";
    listed.user = "joe";
    listed.password = "s3cret";
    listed.description = "Listed from the server's directory";
    listed.size = 123456789012ull;
    listed.modified = 1765100000;
    listed.listed = true;
    const auto found = list.Add(*MakeResultEntry("ftp://files.example.org/pub/other.zip\tThe zip", 7));
    const auto added = list.Add(listed);
    ASSERT_TRUE(found && added);
    const ResultEntry back = list.Get(added->id);
    EXPECT_EQ(back.service, kServiceHttps);
    EXPECT_EQ(back.port, 8443);
    EXPECT_EQ(back.server, "Files.Example.org");
    EXPECT_EQ(back.path, "/pub/Live Set.flac");
    EXPECT_EQ(back.user, "joe");
    EXPECT_EQ(back.password, "s3cret");
    EXPECT_EQ(back.description, listed.description);
    EXPECT_EQ(back.size, listed.size);
    EXPECT_EQ(back.modified, listed.modified);
    EXPECT_TRUE(back.listed);
    const ResultEntry link = list.Get(found->id);
    EXPECT_EQ(link.user, "anonymous");
    EXPECT_EQ(link.description, "The zip");
    EXPECT_EQ(link.engineItem, 7u);
    EXPECT_FALSE(link.size);
    EXPECT_FALSE(link.listed);
    EXPECT_EQ(list.GetName(added->id), "Live Set.flac");
    EXPECT_EQ(list.GetDirectory(added->id), "/pub/");
    EXPECT_EQ(list.GetDirectoryGroup(added->id), list.GetDirectoryGroup(found->id));

    ResultEntry bare;
    bare.server = "h.org";
    bare.path = "noslash";
    const auto noSlash = list.Add(bare);
    ASSERT_TRUE(noSlash);
    EXPECT_EQ(list.Get(noSlash->id).path, "noslash") << "a path without a slash comes back as it was";

    // A listing of the link's file: not taken again, but its size and date
    // fill the link's empty ones, and never replace what a record had.
    ResultEntry again = listed;
    again.service = kServiceFtp;
    again.port = 21;
    again.path = "/PUB/other.zip";
    again.server = "files.example.org";
    ResultId held = 99;
    EXPECT_FALSE(list.Add(again, &held));
    EXPECT_EQ(held, found->id);
    EXPECT_TRUE(list.FillSizeAndDate(held, 5u, 1765000000));
    EXPECT_EQ(list.GetSize(held), 5u);
    EXPECT_EQ(list.GetModified(held), 1765000000);
    EXPECT_FALSE(list.FillSizeAndDate(held, 6u, 1));
    EXPECT_EQ(list.GetSize(held), 5u);
    EXPECT_FALSE(list.FillSizeAndDate(12345, 1u, 1)) << "no such record";
}

TEST(ResultListTest, AMillionStyleListKeepsEveryRecordFindableAsItGrows)
{
    // Enough records to grow the index several times, with repeats of
    // every earlier record mixed in while it moves.
    ResultList list;
    constexpr int kFiles = 200000;
    for (int i = 0; i < kFiles; ++i) {
        ResultEntry entry;
        entry.service = kServiceHttp;
        entry.port = 80;
        entry.server = "s" + std::to_string(i % 7) + ".org";
        entry.path = "/d" + std::to_string(i % 301) + "/f" + std::to_string(i) + ".mp3";
        ASSERT_TRUE(list.Add(entry)) << i;
        if (i % 3 == 0) {
            entry.path = "/D" + std::to_string((i / 2) % 301) + "/F" + std::to_string(i / 2) + ".MP3";
            entry.server = "S" + std::to_string((i / 2) % 7) + ".ORG";
            EXPECT_FALSE(list.Add(entry)) << "an earlier record in other letters: " << i / 2;
        }
    }
    EXPECT_EQ(list.GetCount(), static_cast<std::size_t>(kFiles));
    EXPECT_EQ(list.GetName(kFiles - 1), "f" + std::to_string(kFiles - 1) + ".mp3");
    std::size_t total = 0;
    for (int s = 0; s < 7; ++s)
        total += list.GetServerRecords("s" + std::to_string(s) + ".org").size();
    EXPECT_EQ(total, static_cast<std::size_t>(kFiles));
}

TEST(TextArenaTest, LongTextsGetABlockAndNulsAreRefused)
{
    TextArena arena;
    const std::string huge(3 << 20, 'x');
    const auto small = arena.Add("a.mp3");
    const auto big = arena.Add(huge);
    const auto after = arena.Add("b.mp3");
    ASSERT_TRUE(small && big && after);
    EXPECT_EQ(arena.Get(*small), "a.mp3");
    EXPECT_EQ(arena.Get(*big), huge);
    EXPECT_EQ(arena.Get(*after), "b.mp3") << "a text after a long one still has an offset that fits";
    EXPECT_EQ(arena.Get(*arena.Add("")), "");
    EXPECT_FALSE(arena.Add(std::string("a\0b", 3)));
}

} // namespace
} // namespace velmora
