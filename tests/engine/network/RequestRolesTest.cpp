/*
 * Feeds hand-made requests and navigations to the RequestRoles instance and checks how it names
 * them, without sending anything. A navigation noted for a frame leaves a record, which a later
 * document request of that frame takes; marks for own loads and redirect hops are used up in the
 * same way by the next matching navigation. The order of calls is therefore part of both tests.
 */
#include "engine/network/RequestRoles.h"
#include "tests/net/transaction/TransactionTestSupport.h"
#include <QNetworkRequest>
#include <QWebFrame>
#include <QWebPage>
#include <gtest/gtest.h>

// The roles of requests as the network manager is handed them: the frame,
// the Accept field, the XHR mark and the navigation record.
namespace {

// A null frame makes a request without an originating object, and a null accept leaves the Accept
// field out.
QNetworkRequest requestOf(QWebFrame* frame, const char* url, const char* accept)
{
    QNetworkRequest request { QUrl(QLatin1String(url)) };
    request.setOriginatingObject(frame);
    if (accept)
        request.setRawHeader("Accept", accept);
    return request;
}

TEST(RequestRoles, RequestsAreKnownByFrameAcceptMarkAndNavigationRecord)
{
    transtest::onEngineThread([] {
        QWebPage page;
        QWebFrame* frame = page.mainFrame();
        RequestRoles& roles = RequestRoles::instance();
        roles.noteNavigation(frame, QUrl("http://h/doc#part"), QWebPage::NavigationTypeLinkClicked);

        QNetworkRequest marked = requestOf(frame, "http://h/doc", RequestRoles::kDocumentAccept);
        marked.setRawHeader("isAjaxRequest", "1");
        QNetworkRequest sync = requestOf(frame, "http://h/doc", RequestRoles::kDocumentAccept);
        sync.setAttribute(QNetworkRequest::SynchronousRequestAttribute, true);
        // The rows run in order against a single record. Those before "document" must leave it in
        // place, or that row would come out as Other; a new row that expects Document needs a
        // noteNavigation of its own.
        const struct {
            const char* name;
            QNetworkRequest request;
            RequestRole role;
        } rows[] = {
            // An XHR with the document's Accept never takes the document's record.
            { "marked XHR", marked, RequestRole::Xhr },
            { "synchronous XHR", sync, RequestRole::Xhr },
            { "no record", requestOf(frame, "http://h/other", RequestRoles::kDocumentAccept), RequestRole::Other },
            { "no frame", requestOf(nullptr, "http://h/doc", RequestRoles::kDocumentAccept), RequestRole::Other },
            { "style sheet", requestOf(frame, "http://h/s.css", RequestRoles::kStyleSheetAccept), RequestRole::StyleSheet },
            { "image", requestOf(frame, "http://h/i.png", "*/*"), RequestRole::Other },
            { "document", requestOf(frame, "http://h/doc", RequestRoles::kDocumentAccept), RequestRole::Document },
            // The record is taken by the document it was left for.
            { "record taken", requestOf(frame, "http://h/doc", RequestRoles::kDocumentAccept), RequestRole::Other },
        };
        for (const auto& row : rows)
            EXPECT_EQ(int(roles.classify(row.request).role), int(row.role)) << row.name;
        // The origin outlasts the record: it is still Link after the document took the record and
        // the last row found none.
        EXPECT_EQ(roles.lastOrigin(frame), NavigationOrigin::Link);
    });
}

TEST(RequestRoles, NavigationOriginsFollowTypeAndMarks)
{
    transtest::onEngineThread([] {
        QWebPage page;
        QWebFrame* frame = page.mainFrame();
        RequestRoles& roles = RequestRoles::instance();
        const QUrl a("http://h/a"), b("http://h/b"), c("http://h/c");
        EXPECT_EQ(roles.noteNavigation(frame, a, QWebPage::NavigationTypeFormSubmitted), NavigationOrigin::Form);
        EXPECT_EQ(roles.noteNavigation(frame, a, QWebPage::NavigationTypeFormResubmitted), NavigationOrigin::Form);
        EXPECT_EQ(roles.noteNavigation(frame, a, QWebPage::NavigationTypeBackOrForward), NavigationOrigin::History);
        EXPECT_EQ(roles.noteNavigation(frame, a, QWebPage::NavigationTypeReload), NavigationOrigin::Reload);
        // With no mark set for the address, the type Other counts as a script's navigation.
        EXPECT_EQ(roles.noteNavigation(frame, a, QWebPage::NavigationTypeOther), NavigationOrigin::Script);
        // Two marks stand on one frame at the same time and do not replace each other. Both
        // navigations below come with the type Other, so the address alone decides: b gives
        // OwnLoad and c gives RedirectHop.
        roles.markOwnLoad(frame, b);
        roles.markRedirectHop(frame, c);
        EXPECT_EQ(roles.noteNavigation(frame, b, QWebPage::NavigationTypeOther), NavigationOrigin::OwnLoad);
        EXPECT_EQ(roles.noteNavigation(frame, c, QWebPage::NavigationTypeOther), NavigationOrigin::RedirectHop);
        // Marks are used once.
        EXPECT_EQ(roles.noteNavigation(frame, b, QWebPage::NavigationTypeOther), NavigationOrigin::Script);
        // Without a frame the type still gives the origin.
        EXPECT_EQ(roles.noteNavigation(nullptr, a, QWebPage::NavigationTypeLinkClicked), NavigationOrigin::Link);
        // The two lists split the origins by hand, so a new origin has to be added to one of them
        // to be tested.
        for (NavigationOrigin origin : { NavigationOrigin::Link, NavigationOrigin::Script })
            EXPECT_TRUE(RequestRoles::takesLinkSteps(origin));
        for (NavigationOrigin origin : { NavigationOrigin::Form, NavigationOrigin::History, NavigationOrigin::Reload,
                 NavigationOrigin::OwnLoad, NavigationOrigin::RedirectHop, NavigationOrigin::SubframeFirst })
            EXPECT_FALSE(RequestRoles::takesLinkSteps(origin));
        // The roles object outlives the page, so what it holds for this frame is dropped while the
        // pointer is still valid.
        roles.forgetFrame(frame);
    });
}

} // namespace
