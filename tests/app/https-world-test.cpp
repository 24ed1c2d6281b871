// The web of today, on 127.0.0.1: engines that wrap their result links in
// each of the usual ways, file servers over verified TLS, and one whose
// certificate nobody vouches for.

#include "platform/url-split.h"
#include "results/result-actions.h"
#include "session-fixture.h"
#include "support/tls-world.h"

namespace velmora {
namespace {

using test::PageBehavior;

std::string Base64Url(std::string_view text)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        buffer = (buffer << 8) | static_cast<unsigned char>(c);
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += kAlphabet[(buffer >> bits) & 0x3F];
        }
    }
    if (bits > 0)
        out += kAlphabet[(buffer << (6 - bits)) & 0x3F];
    return out;
}

std::string Encoded(std::string_view url)
{
    std::string out;
    for (char c : url) {
        if (c == ':' || c == '/') {
            out += c == ':' ? "%3A" : "%2F";
        } else {
            out += c;
        }
    }
    return out;
}

class HttpsWorldTest : public test::SessionTest {
protected:
    test::TrustTestAuthority trust;
    test::TempDir files;

    void SetUp() override
    {
        std::filesystem::create_directories(files.File("files"));
        for (const char* name : {"direct.pdf", "ddg.pdf", "bing.iso"})
            test::WriteFile(files.File(std::string("files/") + name), std::string(5000, 'f'));
    }

    std::string RecordUrl(std::size_t newest) const
    {
        return BuildClipboardText(session->GetResults().GetNewest(newest)).value_or("");
    }
};

TEST_F(HttpsWorldTest, EveryLinkFormYieldsItsFileAndTlsServersAreTestedWithVerifiedCertificates)
{
    test::HttpsServer trusted(files.Path(), true);
    test::HttpsServer stranger(files.Path(), false);
    ASSERT_TRUE(trusted.IsRunning() && stranger.IsRunning()) << "openssl and python3 are installed by the scripts";
    const std::string good = "https://localhost:" + std::to_string(trusted.Port());
    const std::string bad = "https://127.0.0.1:" + std::to_string(stranger.Port());
    server.Route("/direct", {PageBehavior::Kind::Serve, test::Anchor(good + "/files/direct.pdf", "Direct")});
    server.Route("/ddg", {PageBehavior::Kind::Serve,
                          test::Anchor("//duckduckgo.com/l/?uddg=" + Encoded(good + "/files/ddg.pdf") + "&amp;rut=1",
                                       "DDG <b>result</b>")});
    server.Route("/yahoo", {PageBehavior::Kind::Serve,
                            test::Anchor("https://r.search.yahoo.com/_ylt=A/RU=" +
                                             Encoded("http://127.0.0.2/files/yahoo.zip") + "/RK=2/RS=x-",
                                         "Yahoo")});
    server.Route("/bing",
                 {PageBehavior::Kind::Serve, test::Anchor("https://www.bing.com/ck/a?!&amp;u=a1" +
                                                              Base64Url(bad + "/files/bing.iso") + "&amp;ntb=1",
                                                          "Bing")});
    server.Route("/google",
                 {PageBehavior::Kind::Serve, test::Anchor("/url?q=ftp://127.0.0.3/pub/google.tar&amp;sa=U", "G")});
    Open({{"Direct", "/direct"}, {"DDG", "/ddg"}, {"Yahoo", "/yahoo"}, {"Bing", "/bing"}, {"Google", "/google"}},
         "Maxthreads=1\nFilter=0\n");
    ASSERT_TRUE(RunToEnd("files"));

    std::vector<std::string> found;
    for (std::size_t i = session->GetResults().GetCount(); i-- > 0;)
        found.push_back(RecordUrl(i));
    EXPECT_EQ(found, (std::vector<std::string>{good + "/files/direct.pdf", good + "/files/ddg.pdf",
                                               "http://127.0.0.2/files/yahoo.zip", bad + "/files/bing.iso",
                                               "ftp://anonymous:velmora@example.org@127.0.0.3/pub/google.tar"}));
    EXPECT_EQ(session->GetResults().GetNewest(3).description, "DDG result") << "the wrapper's anchor text stays";
    EXPECT_EQ(session->GetResults().GetNewest(4).service, kServiceHttps);
    EXPECT_EQ(ServersIn(kGroupHttp), (std::vector<std::string>{good, "127.0.0.2", bad})) << "https servers say so";

    session->OnRetestResults();
    ASSERT_TRUE(PumpUntil([&] { return !session->IsTestPassRunning(); }, std::chrono::seconds(40)));
    const auto& servers = session->GetServers().GetGroups()[kGroupHttp].servers;
    EXPECT_EQ(servers[0].state, kStateSuccess) << session->GetServerResponse(servers[0]);
    EXPECT_NE(session->GetServerResponse(servers[0]).find(" 200 "), std::string::npos);
    EXPECT_EQ(servers[2].state, kStateFailure) << "a certificate nobody vouches for fails the test";
    EXPECT_NE(session->GetServerResponse(servers[2]).find("certificate"), std::string::npos)
        << session->GetServerResponse(servers[2]);
}

} // namespace
} // namespace velmora
