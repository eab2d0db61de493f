/*
 * Checks the plain request and response records of an HTTP exchange without any network. A request
 * owns its body bytes and holds one value per field name, refusing fields that would break the
 * header block, while a response keeps repeated fields side by side. Names compare without case in
 * both, and both can be copied.
 */
#include "net/http/CHttpRequest.h"
#include "net/http/CHttpResponse.h"
#include <gtest/gtest.h>
#include <memory>

using VqNet::CHttpRequest;
using VqNet::CHttpResponse;

TEST(CHttpRequest, NewRecordIsGetWithoutBodyOrFields)
{
    CHttpRequest request(QStringLiteral("http://example.test/a"));
    EXPECT_EQ(request.url, QStringLiteral("http://example.test/a"));
    EXPECT_EQ(request.method, QStringLiteral("GET"));
    EXPECT_EQ(request.body(), nullptr);
    EXPECT_EQ(request.bodyLength(), 0);
    EXPECT_TRUE(request.headers().isEmpty());
}

TEST(CHttpRequest, SetBodyKeepsBytesAndATrailingZero)
{
    CHttpRequest request;
    ASSERT_TRUE(request.setBody("abc", 3));
    EXPECT_EQ(request.bodyLength(), 3);
    // Reads one byte past bodyLength on purpose: the record keeps a zero there that the length of
    // 3 leaves out. The explicit 4 makes the comparison include it.
    EXPECT_EQ(QByteArray(request.body(), 4), QByteArray("abc\0", 4));

    // A length of 0 or less, or no bytes, ends the record without a body.
    for (int length : { 0, -5 }) {
        EXPECT_FALSE(request.setBody("xyz", length));
        EXPECT_EQ(request.body(), nullptr);
        EXPECT_EQ(request.bodyLength(), 0);
        // Puts a body back, so that the next refused call, with -5 or with null bytes, again has
        // something to clear.
        ASSERT_TRUE(request.setBody("abc", 3));
    }
    EXPECT_FALSE(request.setBody(nullptr, 3));
    EXPECT_EQ(request.body(), nullptr);
}

TEST(CHttpRequest, HeaderNamesCompareWithoutCaseOneValueEach)
{
    CHttpRequest request;
    request.setHeader(QStringLiteral("accept"), QStringLiteral("text/html"));
    request.setHeader(QStringLiteral("X-One"), QStringLiteral("1"));
    request.setHeader(QStringLiteral("Accept"), QStringLiteral("*/*"));
    // Three calls leave two fields: the third replaces the value of "accept" in its old place,
    // index 0, and brings its own spelling of the name.
    ASSERT_EQ(request.headers().size(), 2);
    EXPECT_EQ(request.headers()[0].first, QStringLiteral("Accept"));
    EXPECT_EQ(request.header(QStringLiteral("ACCEPT")), QStringLiteral("*/*"));
}

TEST(CHttpRequest, RefusesFieldsThatWouldSplitTheHeaderBlock)
{
    CHttpRequest request;
    // A line break in the value or name, a space in the name and an empty name are each refused
    // with false, and nothing of the field is stored.
    EXPECT_FALSE(request.setHeader(QStringLiteral("X-A"), QStringLiteral("1\r\nEvil: yes")));
    EXPECT_FALSE(request.setHeader(QStringLiteral("X-A\n"), QStringLiteral("1")));
    EXPECT_FALSE(request.setHeader(QStringLiteral("X A"), QStringLiteral("1")));
    EXPECT_FALSE(request.setHeader(QString(), QStringLiteral("1")));
    EXPECT_TRUE(request.headers().isEmpty());
}

TEST(CHttpRequest, CopyKeepsItsBodyWhenTheSourceGoes)
{
    auto source = std::make_unique<CHttpRequest>(QStringLiteral("http://example.test/"));
    source->method = QStringLiteral("POST");
    source->setBody("payload", 7);
    source->setHeader(QStringLiteral("X-A"), QStringLiteral("1"));
    CHttpRequest copy(*source);
    // With the source destroyed, the body can only be read if the copy has its own bytes; a shared
    // pointer to the source's buffer would dangle.
    source.reset();
    EXPECT_EQ(QByteArray(copy.body(), copy.bodyLength()), QByteArray("payload"));
    EXPECT_EQ(copy.method, QStringLiteral("POST"));
    EXPECT_EQ(copy.header(QStringLiteral("x-a")), QStringLiteral("1"));
}

TEST(CHttpResponse, NewRecordIsEmptyAndLookupsIgnoreCase)
{
    CHttpResponse response;
    EXPECT_TRUE(response.statusText.isNull());
    EXPECT_EQ(response.statusCode, 0);
    EXPECT_EQ(response.expectedContentLength, 0);
    // An absent field gives a null string, which a caller can tell from a field that is present
    // but empty.
    EXPECT_TRUE(response.headerValue(QStringLiteral("Location")).isNull());
    EXPECT_TRUE(response.findHeader(QStringLiteral("Location")).isEmpty());

    response.addHeaderValue(QStringLiteral("Location"), QStringLiteral("/next"));
    response.addHeaderValue(QStringLiteral("Set-Cookie"), QStringLiteral("a=1"));
    response.addHeaderValue(QStringLiteral("set-cookie"), QStringLiteral("b=2"));
    EXPECT_EQ(response.headerValue(QStringLiteral("LOCATION")), QStringLiteral("/next"));
    // Both spellings fall under one name, and the values come back in the order they were added;
    // setHeader on a request would have kept only "b=2".
    EXPECT_EQ(response.findHeader(QStringLiteral("SET-COOKIE")), (QStringList { QStringLiteral("a=1"), QStringLiteral("b=2") }));
    const CHttpResponse copy(response);
    EXPECT_EQ(copy.headers(), response.headers());
}
