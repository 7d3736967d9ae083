// The archive query, the archive's address and the reply's link.
#include <gtest/gtest.h>

#include "archivesettings.h"
#include "download.h"
#include "replylink.h"

namespace {

// Tests three steps of the archive download with GoogleTest. downloadDataPrep builds a query
// string from a spacecraft name, product choices, a time range and an account. parseArchiveAddress
// reduces a typed server address to scheme, host and port. findArchiveLink picks the archive path
// out of the server's HTML reply. Query and link cases run as parameterized tables, one row per
// test, while address cases loop over a local array. No state is shared between tests.
struct QueryCase {
    const char* scn;
    const char* orlix1;
    const char* orlix2;
    const char* potential;
    const char* aux;
    const char* mag;
    const char* datasets;   // the dataset_id field as sent
    // Expected return value: rows use 100 when a query is built and -27 when neither orlix1 nor
    // orlix2 yields a dataset, and the request string is written in both cases.
    int result;
};

// Empty fixture: each QueryCase row in the Products instantiation runs DatasetsAndResult once.
class QueryTable : public ::testing::TestWithParam<QueryCase> {};

TEST_P(QueryTable, DatasetsAndResult)
{
    const QueryCase& c = GetParam();
    QString request;
    // All rows share one time range and the account ab/cd, so only dataset_id differs; the
    // expected string fixes the field order uname, pwd, dataset_id, nonotify, time_range.
    const int ret = downloadDataPrep(c.scn, c.orlix1, c.orlix2, c.potential, c.aux, c.mag,
                                     "2004-01-01T00:00:00Z/2004-01-02T00:00:00Z", "ab", "cd", &request);
    EXPECT_EQ(ret, c.result);
    EXPECT_EQ(request.toStdString(),
              std::string("/zud_query/?uname=ab&pwd=cd&dataset_id=") + c.datasets +
                  "&nonotify=1&time_range=2004-01-01T00:00:00Z/2004-01-02T00:00:00Z");
}

// Rows pin the mapping. Orlix names gain the spacecraft prefix and _CP_ORX_CP..._PSD (3DXH giving
// CP3XH), potential and mag gain the spacecraft and _CP_, and aux passes unchanged. Order is
// orlix1, orlix2, potential, aux, mag, with duplicates kept. Unknown or lower-case names are
// dropped while the other products stay.
INSTANTIATE_TEST_SUITE_P(
    Products, QueryTable,
    ::testing::Values(
        QueryCase{"C1", "3DRL", "", "EFW_L3_P", "CL_SP_AUX", "FGM_SPIN",
                  "C1_CP_ORX_CP3DRL_PSD,C1_CP_EFW_L3_P,CL_SP_AUX,C1_CP_FGM_SPIN", 100},
        QueryCase{"C3", "3DXH", "", "", "", "", "C3_CP_ORX_CP3XH_PSD", 100},
        QueryCase{"C2", "3DRL", "3DRL", "", "", "", "C2_CP_ORX_CP3DRL_PSD,C2_CP_ORX_CP3DRL_PSD", 100},
        QueryCase{"C4", "", "3DRH", "EFW_L2_P", "", "", "C4_CP_ORX_CP3DRH_PSD,C4_CP_EFW_L2_P", 100},
        QueryCase{"C1", "3DXPL", "3DXPH", "", "", "", "C1_CP_ORX_CP3DXPL_PSD,C1_CP_ORX_CP3DXPH_PSD", 100},
        QueryCase{"C2", "3DXL", "", "", "CL_SP_AUX", "", "C2_CP_ORX_CP3DXL_PSD,CL_SP_AUX", 100},
        QueryCase{"C1", "3DXPLARL", "3DXLARH", "EFW_L3_P", "", "", "C1_CP_EFW_L3_P", -27},
        QueryCase{"C4", "", "", "", "CL_SP_AUX", "", "CL_SP_AUX", -27},
        QueryCase{"C1", "3drl", "", "", "", "", "", -27}));

TEST(Query, UnknownSpacecraftLeavesTheRequestUntouched)
{
    // Spacecraft names match exactly, so lower case, C5, empty and a trailing blank are all
    // refused with -1; the request keeps its earlier value instead of being cleared.
    for (const char* scn : {"c1", "C5", "", "C1 "}) {
        QString request = QStringLiteral("before");
        EXPECT_EQ(downloadDataPrep(scn, "3DRL", "", "", "", "", "t", "ab", "cd", &request), -1) << scn;
        EXPECT_EQ(request, QStringLiteral("before"));
    }
}

TEST(Query, AccountValuesCannotChangeTheQueryFields)
{
    QString request;
    // User and password are percent-encoded as UTF-8, so &, =, + and # cannot start new fields, é
    // becomes %C3%A9, and /, : and ~ stay literal; the time range is encoded too, a b giving
    // a%20b.
    ASSERT_EQ(downloadDataPrep("C1", "3DRL", "", "", "", "", "a b", QStringLiteral("us er&x=1"),
                               QStringLiteral("p&ss=w+rd #%\u00e9?/:~"), &request),
              100);
    EXPECT_EQ(request.toStdString(),
              "/zud_query/?uname=us%20er%26x%3D1&pwd=p%26ss%3Dw%2Brd%20%23%25%C3%A9%3F/:~"
              "&dataset_id=C1_CP_ORX_CP3DRL_PSD&nonotify=1&time_range=a%20b");
}

struct AddressCase {
    const char* text;
    const char* server;   // empty: refused
};

// Only http or https is accepted, in any letter case. A bare host defaults to https, the default
// port is made explicit (443 or 80) and only a trailing slash may follow. User info, a path, a
// query, a missing host or another scheme yields an invalid, empty URL.
TEST(ArchiveAddress, SchemeHostAndPortOnly)
{
    const AddressCase cases[] = {
        {"https://zud.example.org", "https://zud.example.org:443"},
        {"zud.example.org", "https://zud.example.org:443"},
        {"http://zud.example.org", "http://zud.example.org:80"},
        {"HTTP://zud.example.org:8080/", "http://zud.example.org:8080"},
        {"https://127.0.0.1:4443", "https://127.0.0.1:4443"},
        {"ftp://zud.example.org", ""},
        {"https://user:pw@zud.example.org", ""},
        {"https://zud.example.org/path", ""},
        {"https://zud.example.org/?q=1", ""},
        {"https://", ""},
        {"", ""},
    };
    for (const AddressCase& c : cases) {
        QString why;
        const QUrl url = parseArchiveAddress(QString::fromLatin1(c.text), &why);
        EXPECT_EQ(url.toString().toStdString(), c.server) << c.text;
        // The reason is filled exactly when the address is refused, so either result tells the
        // caller the same thing.
        EXPECT_EQ(why.isEmpty(), url.isValid()) << c.text;
    }
}

struct LinkCase {
    // Also used as the test's name, so each must be unique and made of letters and digits only.
    const char* name;
    const char* reply;
    ReplyLink::Outcome outcome;
    const char* path;
};

class LinkTable : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkTable, Outcome)
{
    const LinkCase& c = GetParam();
    // The server carries its explicit port, the form parseArchiveAddress returns. Absolute links
    // are matched on host, ignoring case, and on port. Since http with port 443 is accepted, the
    // scheme is not compared.
    const ReplyLink link = findArchiveLink(QByteArray(c.reply), QUrl("https://zud.example.org:443"));
    EXPECT_EQ(link.outcome, c.outcome);
    EXPECT_EQ(link.path.toStdString(), c.path);
}

// Rows pin the parsing. href is found in any case, after blanks around =, and is quoted with
// either quote or unquoted up to a blank or >. &amp; and numeric entities are decoded and unknown
// ones kept. The path is cut from /zud_download, matched with case and after a slash, and the last
// such link wins. Another host, port, user or scheme, or a blank or control character, gives
// NoLink. Refused comes from ZUD_Error, matched with case, in the last href only and after the cut
// when one is made.
INSTANTIATE_TEST_SUITE_P(
    Replies, LinkTable,
    ::testing::Values(
        LinkCase{"Relative", "<a href=\"/zud_download/ZUD_Download_1.zip\">x</a>", ReplyLink::Ok,
                 "/zud_download/ZUD_Download_1.zip"},
        LinkCase{"AbsoluteSameServer", "<a href=\"https://ZUD.example.org/zud_download/a.zip?x=1\">",
                 ReplyLink::Ok, "/zud_download/a.zip?x=1"},
        LinkCase{"AbsoluteSamePort", "<a href='http://zud.example.org:443/zud_download/a.zip'>", ReplyLink::Ok,
                 "/zud_download/a.zip"},
        LinkCase{"EntitiesDecoded", "<a href=\"/zud_download/get?id=7&amp;f=a.zip\">", ReplyLink::Ok,
                 "/zud_download/get?id=7&f=a.zip"},
        LinkCase{"Unquoted", "<a href=/zud_download/a.zip>x</a>", ReplyLink::Ok, "/zud_download/a.zip"},
        LinkCase{"UnquotedAbsolute", "<a href=https://zud.example.org/zud_download/a.zip>x</a>", ReplyLink::Ok,
                 "/zud_download/a.zip"},
        LinkCase{"UnquotedEndsAtBlank", "<a href=/zud_download/a.zip class=x>", ReplyLink::Ok, "/zud_download/a.zip"},
        LinkCase{"BlanksAroundEquals", "<a href =\n \"/zud_download/a.zip\">", ReplyLink::Ok, "/zud_download/a.zip"},
        LinkCase{"CapitalHref", "<A HREF=\"/zud_download/a.zip\">", ReplyLink::Ok, "/zud_download/a.zip"},
        LinkCase{"HrefWordBeforeTheLink", "<p>see href</p><a href=\"/zud_download/a.zip\">", ReplyLink::Ok,
                 "/zud_download/a.zip"},
        LinkCase{"NumericEntities", "<a href=\"&#x2F;zud_download&#47;a.zip\">", ReplyLink::Ok, "/zud_download/a.zip"},
        LinkCase{"UnknownEntityKept", "<a href=\"/zud_download/a.zip?x=&foo;\">", ReplyLink::Ok,
                 "/zud_download/a.zip?x=&foo;"},
        LinkCase{"AttributeBeforeHref", "<a class=\"big\" href=\"/zud_download/a.zip\">", ReplyLink::Ok,
                 "/zud_download/a.zip"},
        LinkCase{"LaterOtherLinkIgnored", "<a href=\"/zud_download/a.zip\">\n<a href=\"/help.html\">",
                 ReplyLink::Ok, "/zud_download/a.zip"},
        LinkCase{"LastArchiveLinkCounts", "<a href=\"/zud_download/a.zip\">\n<a href=\"/zud_download/b.zip\">",
                 ReplyLink::Ok, "/zud_download/b.zip"},
        LinkCase{"RelativeFolderPrefix", "<a href=\"files/zud_download/a.zip\">", ReplyLink::Ok,
                 "/zud_download/a.zip"},
        LinkCase{"OtherServer", "<a href=\"https://evil.example.net/zud_download/a.zip\">", ReplyLink::NoLink, ""},
        LinkCase{"OtherPort", "<a href=\"https://zud.example.org:8443/zud_download/a.zip\">", ReplyLink::NoLink, ""},
        LinkCase{"UserInLink", "<a href=\"https://x@zud.example.org/zud_download/a.zip\">", ReplyLink::NoLink, ""},
        LinkCase{"NetworkPathOtherHost", "<a href=\"//evil.example.net/zud_download/a.zip\">", ReplyLink::NoLink, ""},
        LinkCase{"OtherScheme", "<a href=\"javascript:/zud_download/a.zip\">", ReplyLink::NoLink, ""},
        LinkCase{"Blank", "<a href=\"/zud_download/a b.zip\">", ReplyLink::NoLink, ""},
        LinkCase{"ControlCharacter", "<a href=\"/zud_download/a&#10;b.zip\">", ReplyLink::NoLink, ""},
        LinkCase{"NotAfterSlash", "<a href=\"/xzud_download/a.zip\">", ReplyLink::NoLink, ""},
        LinkCase{"AtStart", "<a href=\"zud_download/a.zip\">", ReplyLink::NoLink, ""},
        LinkCase{"CapitalsOnly", "<a href=\"/ZUD_DOWNLOAD/a.zip\">", ReplyLink::NoLink, ""},
        LinkCase{"Empty", "", ReplyLink::NoLink, ""},
        LinkCase{"NoHref", "<p>zud_download</p>", ReplyLink::NoLink, ""},
        LinkCase{"UnclosedQuote", "<a href=\"/zud_download/a.zip>", ReplyLink::NoLink, ""},
        LinkCase{"RefusedInPath", "<a href=\"/zud_download/ZUD_Error.html\">", ReplyLink::Refused, ""},
        LinkCase{"RefusedWithoutArchiveLink", "<a href=\"/ZUD_Error?code=1\">", ReplyLink::Refused, ""},
        LinkCase{"RefusedOnlyByTheLastLink", "<a href=\"/ZUD_Error?code=1\">\n<a href=\"/help.html\">",
                 ReplyLink::NoLink, ""},
        LinkCase{"ErrorMatchedWithCase", "<a href=\"/zud_download/zud_error.html\">", ReplyLink::Ok,
                 "/zud_download/zud_error.html"},
        LinkCase{"ErrorBeforeTheCutIsNotSeen", "<a href=\"/ZUD_Error/zud_download/a.zip\">", ReplyLink::Ok,
                 "/zud_download/a.zip"},
        LinkCase{"ErrorElsewhereIsNotSeen", "<p>ZUD_Error</p><a href=\"/index.html\">", ReplyLink::NoLink, ""}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

}  // namespace
