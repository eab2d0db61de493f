/*
 * Wraps one engine page so that a test can load it, wait for the end and look at the outcome. Two
 * signal handlers fill the result fields, and load and setHtml become blocking calls by serving
 * events until finished is set. The reply lists go on growing over several loads of one run, while
 * finished starts anew with each.
 */
#pragma once
#include "engine/network/NetworkAccessManagerVq.h"
#include "tests/support/Pictures.h"
#include "engine/page/WebPageVq.h"
#include "tests/net/transaction/TransactionTestSupport.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QNetworkReply>
#include <QPainter>
#include <QWebFrame>
#include <memory>

namespace enginetest {

inline QByteArray pngOf(QColor color)
{
    return testsupport::onePng(color, 20);
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // WriteOnly truncates, so the bytes replace an older file's content.
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// One engine page on the engine thread, with what its manager answered.
struct PageRun {
    std::unique_ptr<WebPageVq> page;
    // The three lists grow together, one entry per finished reply, so equal indexes speak of the
    // same reply.
    QList<QNetworkReply::NetworkError> errors;
    QStringList contentTypes;
    QStringList requested;
    bool finished = false;
    bool ok = false;

    explicit PageRun(std::unique_ptr<WebPageVq> engine = std::make_unique<WebPageVq>())
        : page(std::move(engine))
    {
        page->setViewportSize(QSize(100, 100));
        // Both handlers capture this, so a PageRun has to stay where it was built.
        QObject::connect(page->networkManager(), &QNetworkAccessManager::finished, [this](QNetworkReply* reply) {
            requested << reply->url().toString();
            errors << reply->error();
            contentTypes << reply->header(QNetworkRequest::ContentTypeHeader).toString();
        });
        QObject::connect(page.get(), &QWebPage::loadFinished, [this](bool success) {
            finished = true;
            ok = success;
        });
    }
    bool load(const QUrl& url)
    {
        // Cleared before the call, so that a signal raised during it still counts. A true result
        // means the load ended, even in failure; ok tells whether it succeeded.
        finished = false;
        page->mainFrame()->load(url);
        return transtest::serveUntil([this] { return finished; });
    }
    bool setHtml(const QString& html, const QUrl& base)
    {
        finished = false;
        page->mainFrame()->setHtml(html, base);
        return transtest::serveUntil([this] { return finished; });
    }
    QImage render() const
    {
        QImage image(page->viewportSize(), QImage::Format_ARGB32);
        // A new QImage holds undefined pixels; white then shows wherever the page paints nothing.
        image.fill(Qt::white);
        QPainter painter(&image);
        page->mainFrame()->render(&painter);
        return image;
    }
    QString text() const { return page->mainFrame()->toPlainText(); }
};

} // namespace enginetest
