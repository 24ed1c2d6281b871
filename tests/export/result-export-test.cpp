// Exports: valid URLs, file names that stay in their folder and never
// overwrite each other, quoting that keeps names from being syntax, and the
// choice of results.

#include <algorithm>

#include <gtest/gtest.h>

#include "export/result-export.h"
#include "platform/url-split.h"
#include "results/result-list.h"
#include "results/server-probe.h"
#include "results/server-tree.h"
#include "store/search-store.h"
#include "test-support.h"

namespace velmora {
namespace {

ResultEntry Record(std::uint32_t service, std::string server, std::uint16_t port, std::string path)
{
    ResultEntry record;
    record.service = service;
    record.server = std::move(server);
    record.port = port;
    record.path = std::move(path);
    record.user = kAnonymousUser;
    record.password = kAnonymousPassword;
    return record;
}

ExportItem Item(ResultEntry record, int verdict = 0, bool isNew = false)
{
    return {std::move(record), "One", isNew, verdict};
}

TEST(ResultExportTest, UrlsAreValidWithPortsAndOnlyRealLogins)
{
    EXPECT_EQ(BuildExportUrl(Record(kServiceHttp, "files.org", 80, "/m/blue moon \"live\" $(x);.mp3")),
              "http://files.org/m/blue%20moon%20%22live%22%20%24%28x%29%3B.mp3");
    EXPECT_EQ(BuildExportUrl(Record(kServiceHttps, "files.org", 443, "/a%41?b#c\xC3\xA9")),
              "https://files.org/a%2541%3Fb%23c%C3%A9");
    EXPECT_EQ(BuildExportUrl(Record(kServiceHttp, "files.org", 8080, "/a")), "http://files.org:8080/a");
    EXPECT_EQ(BuildExportUrl(Record(kServiceHttps, "[::1]", 8443, "/a")), "https://[::1]:8443/a");
    EXPECT_EQ(BuildExportUrl(Record(kServiceFtp, "ftp.net", 21, "/pub/x.iso")), "ftp://ftp.net/pub/x.iso")
        << "the anonymous login is no login to write";
    ResultEntry login = Record(kServiceFtp, "ftp.net", 2121, "/pub/x.iso");
    login.user = "joe@home";
    login.password = "p:w@d/%";
    EXPECT_EQ(BuildExportUrl(login), "ftp://joe%40home:p%3Aw%40d%2F%25@ftp.net:2121/pub/x.iso");
    // What the URL says comes back when it is read again.
    const auto parsed = SplitUrl(BuildExportUrl(login));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->user, "joe@home");
    EXPECT_EQ(parsed->password, "p:w@d/%");
    EXPECT_EQ(parsed->port, 2121);
}

// The same name and the same known size on different servers: one file.
TEST(ResultExportTest, TheSameFileOnSeveralServersIsOneFileWithMirrors)
{
    const auto sized = [](ResultEntry record, std::optional<std::uint64_t> size, bool approximate = false) {
        record.size = size;
        record.sizeApproximate = approximate;
        return Item(std::move(record));
    };
    const std::vector<ExportItem> items = {
        sized(Record(kServiceHttp, "a.org", 80, "/x/disk.iso"), 700),
        sized(Record(kServiceFtp, "b.org", 21, "/pub/disk.iso"), 700),
        sized(Record(kServiceHttp, "a.org", 80, "/y/disk.iso"), 700), // the same server: not a mirror
        sized(Record(kServiceHttp, "a.org", 8080, "/disk.iso"), 700), // another port: another server
        sized(Record(kServiceHttp, "c.org", 80, "/disk.iso"), 701),   // another size
        sized(Record(kServiceHttp, "d.org", 80, "/disk.iso"), std::nullopt),
        sized(Record(kServiceHttp, "e.org", 80, "/disk.iso"), 700, true), // a rounded size is no match
        sized(Record(kServiceHttp, "f.org", 80, "/Disk.iso"), 700),       // another name
    };
    const ExportText aria2 = FormatExport(ExportFormat::Aria2, items);
    EXPECT_EQ(aria2.written, items.size());
    EXPECT_EQ(aria2.text, "# Velmora download list. Run it with: aria2c -i FILE\n"
                          "http://a.org/x/disk.iso\tftp://b.org/pub/disk.iso\thttp://a.org:8080/disk.iso\n"
                          "  out=disk.iso\n"
                          "http://a.org/y/disk.iso\n  out=disk (2).iso\n"
                          "http://c.org/disk.iso\n  out=disk (3).iso\n"
                          "http://d.org/disk.iso\n  out=disk (4).iso\n"
                          "http://e.org/disk.iso\n  out=disk (5).iso\n"
                          "http://f.org/Disk.iso\n  out=Disk.iso\n");

    const ExportText json = FormatExport(ExportFormat::JsonLines, items);
    EXPECT_EQ(json.written, items.size());
    std::vector<std::string> mirrors;
    for (std::size_t at = json.text.find("\"mirrors\":"); at != std::string::npos;
         at = json.text.find("\"mirrors\":", at + 1))
        mirrors.push_back(json.text.substr(at + 10, json.text.find('}', at) - at - 10));
    ASSERT_EQ(mirrors.size(), items.size());
    EXPECT_EQ(mirrors[0], "[\"ftp://b.org/pub/disk.iso\",\"http://a.org:8080/disk.iso\"]");
    EXPECT_EQ(mirrors[1], "[\"http://a.org/x/disk.iso\",\"http://a.org:8080/disk.iso\"]");
    EXPECT_EQ(mirrors[2], "[]");
    EXPECT_EQ(mirrors[3], "[\"http://a.org/x/disk.iso\",\"ftp://b.org/pub/disk.iso\"]");
    EXPECT_EQ(mirrors[4], "[]");

    const ExportText urls = FormatExport(ExportFormat::Urls, items);
    EXPECT_EQ(std::count(urls.text.begin(), urls.text.end(), '\n'), static_cast<long>(items.size()))
        << "still one URL a line";
}

TEST(ResultExportTest, DownloadListsNameEveryFileOnceAndInsideItsFolder)
{
    const std::vector<ExportItem> items = {
        Item(Record(kServiceHttp, "a.org", 80, "/x/moon.mp3")),
        Item(Record(kServiceFtp, "b.org", 21, "/y/moon.mp3")),
        Item(Record(kServiceHttp, "c.org", 80, "/z/moon.mp3")),
        Item(Record(kServiceHttp, "d.org", 80, "/dir/..")),
        Item(Record(kServiceHttp, "e.org", 80, "/dir/")),
        Item(Record(kServiceHttp, "f.org", 80, "/README")),
        Item(Record(kServiceHttp, "g.org", 80, "/README")),
        Item(Record(7, "h.org", 80, "/odd.mp3")),
        Item(Record(kServiceHttp, "i.org", 80, "/home/.profile")),
        Item(Record(kServiceHttp, "j.org", 80, "/src/x.tar.gz")),
        Item(Record(kServiceHttp, "k.org", 80, "/src/x.tar.gz")),
    };
    const ExportText aria2 = FormatExport(ExportFormat::Aria2, items);
    EXPECT_EQ(aria2.written, 8u);
    EXPECT_EQ(aria2.skipped, 3u);
    EXPECT_EQ(aria2.text, "# Velmora download list. Run it with: aria2c -i FILE\n"
                          "http://a.org/x/moon.mp3\n  out=moon.mp3\n"
                          "ftp://b.org/y/moon.mp3\n  out=moon (2).mp3\n"
                          "http://c.org/z/moon.mp3\n  out=moon (3).mp3\n"
                          "http://f.org/README\n  out=README\n"
                          "http://g.org/README\n  out=README (2)\n"
                          "http://i.org/home/.profile\n  out=_.profile\n"
                          "http://j.org/src/x.tar.gz\n  out=x.tar.gz\n"
                          "http://k.org/src/x.tar.gz\n  out=x (2).tar.gz\n")
        << "no file is hidden, so none is read by another program; a tarball keeps its whole ending";
    // A URL list needs no file name, so a folder's URL is kept.
    EXPECT_EQ(FormatExport(ExportFormat::Urls, items).written, 10u);
}

TEST(ResultExportTest, TheLftpScriptQuotesEveryValueAsOneWord)
{
    const ExportText script =
        FormatExport(ExportFormat::Lftp,
                     {Item(Record(kServiceHttp, "a.org", 80, "/f/a \"b\" \\c; !rm -rf x; $(y) `z` & | > '.bin"))});
    ASSERT_EQ(script.written, 1u);
    EXPECT_EQ(script.text, "# Velmora download script. Run it with: lftp -f FILE\n"
                           "set xfer:clobber off\n"
                           "get \"http://a.org/f/a%20%22b%22%20%5Cc%3B%20%21rm%20-rf%20x%3B%20%24%28y%29%20%60z%60%20"
                           "%26%20%7C%20%3E%20%27.bin\" -o \"a \\\"b\\\" \\\\c; !rm -rf x; $(y) `z` & | > '.bin\"\n");
}

TEST(ResultExportTest, ControlCharactersInANameNeverBecomeLinesOfTheList)
{
    // Intake refuses such names; an export is the second guard, for a
    // database written by anyone.
    const std::vector<ExportItem> items = {
        Item(Record(kServiceHttp, "a.org", 80, "/x.bin\n  out=evil.bin")),
        Item(Record(kServiceHttp, "a.org", 80, "/y.bin\r\n  dir=etc\n!rm -rf ~")),
        Item(Record(kServiceHttp, "a.org", 80, "/ok.bin")),
    };
    EXPECT_EQ(FormatExport(ExportFormat::Aria2, items).text,
              "# Velmora download list. Run it with: aria2c -i FILE\nhttp://a.org/ok.bin\n  out=ok.bin\n")
        << "no option line comes from a name";
    const ExportText script = FormatExport(ExportFormat::Lftp, items);
    EXPECT_EQ(script.written, 1u);
    EXPECT_EQ(script.skipped, 2u);
    EXPECT_EQ(script.text.find("evil"), std::string::npos) << script.text;
    EXPECT_EQ(script.text.find("rm -rf"), std::string::npos) << script.text;
}

TEST(ResultExportTest, CsvAndJsonLinesCarryEveryFieldSafely)
{
    ResultEntry listed = Record(kServiceFtp, "ftp.net", 21, "/pub/=cmd|' -c calc'!A1.csv");
    listed.size = 1234;
    listed.modified = 1700000000;
    listed.description = "say \"hi\", then\nbye";
    const std::vector<ExportItem> items = {Item(listed, kVerdictGood, true),
                                           Item(Record(kServiceHttp, "a.org", 80, "/+1.txt"), kVerdictBad)};
    const ExportText csv = FormatExport(ExportFormat::Csv, items);
    EXPECT_EQ(
        csv.text,
        "url,service,server,port,path,file,size,modified,description,engine,new,verdict\n"
        "\"ftp://ftp.net/pub/=cmd%7C%27%20-c%20calc%27%21A1.csv\",ftp,\"ftp.net\",21,\"/pub/=cmd|' -c calc'!A1.csv\","
        "\"'=cmd|' -c calc'!A1.csv\",1234,1700000000,\"say \"\"hi\"\", then\nbye\",\"One\",yes,good\n"
        "\"http://a.org/+1.txt\",http,\"a.org\",80,\"/+1.txt\",\"'+1.txt\",,,\"\",\"One\",no,bad\n")
        << "a cell that starts like a formula is never one";
    const ExportText json = FormatExport(ExportFormat::JsonLines, items);
    EXPECT_EQ(
        json.text,
        "{\"event\":\"result\",\"n\":1,\"service\":\"ftp\",\"server\":\"ftp.net\",\"port\":21,"
        "\"path\":\"/pub/=cmd|' -c calc'!A1.csv\",\"user\":\"anonymous\",\"password\":\"velmora@example.org\","
        "\"description\":\"say \\\"hi\\\", then\\nbye\",\"engine\":\"One\","
        "\"url\":\"ftp://ftp.net/pub/=cmd%7C%27%20-c%20calc%27%21A1.csv\",\"new\":true,\"verdict\":\"good\","
        "\"size\":1234,\"modified\":1700000000,\"mirrors\":[]}\n"
        "{\"event\":\"result\",\"n\":2,\"service\":\"http\",\"server\":\"a.org\",\"port\":80,\"path\":\"/+1.txt\","
        "\"user\":\"anonymous\",\"password\":\"velmora@example.org\",\"description\":\"\",\"engine\":\"One\","
        "\"url\":\"http://a.org/+1.txt\",\"new\":false,\"verdict\":\"bad\",\"size\":null,\"modified\":null,"
        "\"mirrors\":[]}\n");
}

TEST(ResultExportTest, ASavedSearchGivesEachResultItsServersVerdict)
{
    SavedSearch search;
    auto add = [&search](std::uint32_t service, std::string server, std::uint16_t port, std::string path, bool isNew) {
        search.results.push_back({Record(service, std::move(server), port, path), "E", isNew});
    };
    add(kServiceFtp, "Files.org", 21, "/a.mp3", true);
    add(kServiceHttp, "files.ORG", 80, "/b.mp3", false); // the host's web server: untested
    add(kServiceHttp, "web.org", 80, "/c.mp3", true);
    add(kServiceHttp, "web.org", 8080, "/e.mp3", true); // another port: a server of its own
    add(kServiceHttp, "untested.org", 80, "/d.mp3", true);
    search.verdicts = {
        {0, "Files.org", true, "230", 1}, {1, "web.org", false, "404", 2}, {1, "web.org:8080", true, "200", 3}};
    const std::vector<ExportItem> items = MakeExportItems(search);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].verdict, kVerdictGood);
    EXPECT_EQ(items[1].verdict, 0) << "the FTP server's verdict is not the web server's";
    EXPECT_EQ(items[2].verdict, kVerdictBad);
    EXPECT_EQ(items[3].verdict, kVerdictGood);
    EXPECT_EQ(items[4].verdict, 0);
    const auto good = FilterExport(items, true, false);
    ASSERT_EQ(good.size(), 2u);
    EXPECT_EQ(good[1].record.path, "/e.mp3");
    const auto fresh = FilterExport(items, false, true);
    ASSERT_EQ(fresh.size(), 4u);
    EXPECT_TRUE(FilterExport(items, true, true).size() == 2u &&
                FilterExport(items, true, true)[0].record.path == "/a.mp3");

    // A search saved before servers were told apart kept its verdicts by
    // host, each for the host's first result's group: they still count.
    for (SavedVerdict& verdict : search.verdicts)
        verdict.labelled = false;
    search.verdicts.pop_back();
    const std::vector<ExportItem> old = MakeExportItems(search);
    EXPECT_EQ(old[0].verdict, kVerdictGood);
    EXPECT_EQ(old[1].verdict, kVerdictGood) << "one host was one server then, under FTP by its first result";
    EXPECT_EQ(old[2].verdict, kVerdictBad);
    EXPECT_EQ(old[3].verdict, kVerdictBad);
    EXPECT_EQ(old[4].verdict, 0);
}

TEST(ResultExportTest, TheGoodCountsAreWhatAnOnlyGoodExportWrites)
{
    ResultList results;
    ServerTree servers;
    servers.Reset();
    const auto add = [&](std::uint32_t service, const std::string& server, const std::string& path, int verdict) {
        const auto added = results.Add(Record(service, server, service == kServiceFtp ? 21 : 80, path));
        ASSERT_TRUE(added);
        if (!added->newServer)
            return;
        ServerItem& item = servers.AddServer(service == kServiceFtp ? kGroupFtp : kGroupHttp,
                                             Record(service, server, 21, path), server);
        if (verdict != 0) {
            item.testJob = std::make_shared<TestJob>();
            item.testJob->verdict = verdict;
            item.state = verdict == kVerdictGood ? kStateSuccess : kStateFailure;
        }
    };
    add(kServiceFtp, "good.org", "/a.zip", kVerdictGood);
    add(kServiceFtp, "good.org", "/b.zip", kVerdictGood);
    add(kServiceHttp, "bad.org", "/c.zip", kVerdictBad);
    add(kServiceHttp, "untested.org", "/d.zip", 0);
    add(kServiceFtp, "GOOD.org", "/e.zip", kVerdictGood);
    std::vector<ResultId> every(results.GetCount());
    for (std::size_t i = 0; i < every.size(); ++i)
        every[i] = static_cast<ResultId>(i);
    const std::size_t written = FilterExport(MakeExportItems(results, servers, every, {}), true, false).size();
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(CountAllOnGoodServers(results, servers), written);
    EXPECT_EQ(CountOnGoodServers(results, servers, every), written);
    EXPECT_EQ(CountOnGoodServers(results, servers, {2, 3}), 0u);
    EXPECT_EQ(CountOnGoodServers(results, servers, {0, 3, 99}), 1u) << "an id past the end counts for nothing";
}

TEST(ResultExportTest, AnExportIsNamedAfterTheSearchsWords)
{
    EXPECT_EQ(SuggestExportName("blue+moon", ExportFormat::Aria2),
              "blue-moon" + std::string(ExportFileEnding(ExportFormat::Aria2)));
    EXPECT_EQ(SuggestExportName("Caf\xC3\xA9 / ../etc", ExportFormat::Urls),
              "caf-etc" + std::string(ExportFileEnding(ExportFormat::Urls)))
        << "only letters and digits, so the name stays in its folder";
    EXPECT_EQ(SuggestExportName("", ExportFormat::Csv),
              "velmora-export" + std::string(ExportFileEnding(ExportFormat::Csv)));
    EXPECT_EQ(SuggestExportName(std::string(300, 'a'), ExportFormat::Csv).size(),
              60 + std::string(ExportFileEnding(ExportFormat::Csv)).size());
}

TEST(ResultExportTest, AnExportFileIsWrittenWholeOrNotAtAll)
{
    test::TempDir dir;
    const std::string path = dir.File("list.txt");
    test::WriteFile(path, "old list\n");
    EXPECT_EQ(WriteExportFile(path, "new list\n").Why(), "");
    EXPECT_EQ(test::ReadFile(path), "new list\n");
    // An export may carry the passwords of logins: only its owner reads it.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string missing = WriteExportFile(dir.File("no/such/folder/list.txt"), "x").Why();
    EXPECT_NE(missing.find("Could not write"), std::string::npos) << missing;
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        ++files;
    EXPECT_EQ(files, 1u) << "no temporary file is left behind";
}

} // namespace
} // namespace velmora
