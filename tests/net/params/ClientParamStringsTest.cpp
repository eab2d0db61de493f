/*
 * Checks what the manager tells servers about the client: the vq_param_str expansion, its flash
 * variant, the backquote-separated parameter string, and the choice of hosts that get the header
 * or cookie. The client values are fixed, so expected strings can be written out in full. Calls on
 * the manager run inside engine().
 */
#include "tests/net/params/PageBusinessTestSupport.h"

namespace {
using namespace paramstest;
using ClientParamStringsTest = PageBusinessFixture;

QString expand(VqPageBusinessManager& m, const char* url)
{
    return m.expandVqParamStr(QString::fromLatin1(url));
}

// The placeholder's value is read two letters at a time, so dnfrss asks for dn, fr and ss. The
// pairs go in right after it, ahead of later fields and of the fragment.
TEST_F(ClientParamStringsTest, ParamStrExpansion)
{
    // A code already in the URL is not added again (dn=7 stays), a repeated code is added once
    // (dndn), an odd last letter is dropped (dnd), and unknown codes add nothing (chos). mi is
    // known but empty, so it appears as "mi=".
    const struct {
        const char* url;
        const char* expanded; // null: no placeholder
    } cases[] = {
        { "http://www.brisenda.net/p?a=1&vq_param_str=dnfrss&b=2", "http://www.brisenda.net/p?a=1&vq_param_str=dnfrss&dn=DN456&fr=ipad&ss=768x1024&b=2" },
        // The client's own values never go to other hosts.
        { "http://www.example.com/p?vq_param_str=dnfrss", "http://www.example.com/p?vq_param_str=dnfrss" },
        { "http://www.brisenda.net/p?x=1&dn=7&vq_param_str=dn", "http://www.brisenda.net/p?x=1&dn=7&vq_param_str=dn" },
        { "http://www.brisenda.net/p?vq_param_str=snbi", "http://www.brisenda.net/p?vq_param_str=snbi&sn=SN123&bi=999" },
        { "http://www.brisenda.net/p?vq_param_str=dnd", "http://www.brisenda.net/p?vq_param_str=dnd&dn=DN456" },
        { "http://www.brisenda.net/p?vq_param_str=chos", "http://www.brisenda.net/p?vq_param_str=chos" },
        { "http://www.brisenda.net/p?vq_param_str=mi", "http://www.brisenda.net/p?vq_param_str=mi&mi=" },
        { "http://www.brisenda.net/p?vq_param_str=cpnt#top", "http://www.brisenda.net/p?vq_param_str=cpnt&cp=a%20b%26c&nt=99#top" },
        { "http://www.brisenda.net/p?vq_param_str=#frag", "http://www.brisenda.net/p?vq_param_str=#frag" },
        { "http://www.brisenda.net/p?vq_param_str=dndn", "http://www.brisenda.net/p?vq_param_str=dndn&dn=DN456" },
        { "http://www.brisenda.net/p?a=1", nullptr },
    };
    engine([&] {
        for (const auto& c : cases) {
            const QString got = expand(*m_manager, c.url);
            // A null result means there was no placeholder; a URL returned unchanged means there
            // was one but nothing to add.
            if (c.expanded)
                EXPECT_EQ(got.toStdString(), c.expanded) << c.url;
            else
                EXPECT_TRUE(got.isNull()) << c.url;
        }
    });
}

TEST_F(ClientParamStringsTest, ExtensionCodesForHostsTheirRecordAllows)
{
    engine([this] {
        // The item is code, value and domain list. An extension value replaces the one in the URL
        // (zz=old), unlike the client's own dn, and its & is escaped to %26 so that it does not
        // split the query. A host outside the list leaves the URL as it was.
        m_manager->addPubParamItems({ { "zz", "new&v", "example.com" } });
        EXPECT_EQ(expand(*m_manager, "http://www.example.com/p?vq_param_str=zz#f").toStdString(), "http://www.example.com/p?vq_param_str=zz&zz=new%26v#f");
        EXPECT_EQ(expand(*m_manager, "http://www.example.com/p?vq_param_str=zz&zz=old&q=1").toStdString(), "http://www.example.com/p?vq_param_str=zz&zz=new%26v&q=1");
        EXPECT_EQ(expand(*m_manager, "http://www.other.com/p?vq_param_str=zz").toStdString(), "http://www.other.com/p?vq_param_str=zz");
    });
}

TEST_F(ClientParamStringsTest, SupportFlash)
{
    engine([this] {
        // The fields go in right after the flag, before x=2, with the slash of the agent escaped
        // as %2F.
        EXPECT_EQ(m_manager->expandSupportFlash(QStringLiteral("http://v.brisenda.net/movie.swf?vq_support_flash=1&x=2")).toStdString(),
            "http://v.brisenda.net/movie.swf?vq_support_flash=1&dn=DN456&ss=768x1024&ver=1.0.0.102&pf=43&ua=TestAgent%2F1.0&x=2");
        EXPECT_TRUE(m_manager->expandSupportFlash(QStringLiteral("http://v.brisenda.net/movie.swf?adn=1&vq_support_flash=1")).isNull());
        EXPECT_TRUE(m_manager->expandSupportFlash(QStringLiteral("http://www.example.com/movie.swf?vq_support_flash=1")).isNull());
        EXPECT_TRUE(m_manager->expandSupportFlash(QStringLiteral("http://v.brisenda.net/movie.swf")).isNull());
    });
}

TEST_F(ClientParamStringsTest, TheClientParameterStringAndItsVcode)
{
    engine([this] {
        const QString plain = m_manager->vqcparaValue(false);
        const QString expected = QStringLiteral(
            "ver=1.0.0.102`sn=SN123`cver=None`width=768`height=1024`ua=TestAgent/1.0`ip=192.168.1.100`nbr=`fr=ipad`ln=zh_CN`disp="
            "`feature_bit1=10109`pfid=43`cp=a%20b%26c`mdn=`sms_no=`ss=768x1024`bid=999`via=`imei=IMEI1`bseq=20110101`innerip="
            "`imsi=IMSI1`prd=Brisenda`bmode=WWW`btype=VQ`lang=zh-cn`pver=3.1`vcode=eaa7c6b0");
        EXPECT_EQ(plain.toStdString(), expected.toStdString());

        // The Base64 form must be asked for before the source changes, as this first result is the
        // one held. The plain form follows the new values, hence the two opposite checks at the
        // end.
        const QString encoded = m_manager->vqcparaValue(true);
        EXPECT_EQ(QByteArray::fromBase64(encoded.toLatin1()), expected.toUtf8());
        // Kept for the life of the process, whatever the settings do.
        m_manager->setValuesSource([] {
            ClientParamValues v = fixedValues();
            v.identity.sn = QStringLiteral("changed");
            return v;
        });
        EXPECT_EQ(m_manager->vqcparaValue(true), encoded);
        EXPECT_NE(m_manager->vqcparaValue(false), plain);
    });
}

TEST_F(ClientParamStringsTest, WhoGetsTheHeader)
{
    // The ending is tested on the whole URL: a.js is refused but a.js?x=1 is not, and .JPG in
    // capitals passes. Hosts match on a label boundary, so notbrisenda.net is out; bbs and hosts
    // below it are excluded as well.
    const struct {
        const char* url;
        bool header;
    } cases[] = {
        { "http://www.brisenda.net/", true },
        { "http://brisenda.net/page", true },
        { "http://www.brisenda.net/a.js", false },
        { "http://www.brisenda.net/a.js?x=1", true },
        { "http://www.brisenda.net/a.JPG", true },
        { "http://www.brisenda.net/i.jpeg", false },
        { "http://bbs.brisenda.net/", false },
        { "http://x.bbs.brisenda.net/", false },
        { "http://notbrisenda.net/", false },
        { "http://test.brisenda.com/", true },
        { "http://www.brisenda.com/", false },
        { "http://www.example.com/", false },
    };
    engine([&] {
        for (const auto& c : cases)
            EXPECT_EQ(m_manager->wantsClientParamHeader(QString::fromLatin1(c.url)), c.header) << c.url;
        // This takes a bare host, not a URL. Under brisenda.com, m passes and www does not.
        EXPECT_TRUE(m_manager->takesParamCookieBySuffix(QStringLiteral("m.brisenda.com")));
        EXPECT_FALSE(m_manager->takesParamCookieBySuffix(QStringLiteral("www.brisenda.com")));
        EXPECT_FALSE(m_manager->takesParamCookieBySuffix(QStringLiteral("m.brisenda.cn")));
    });
}

} // namespace
