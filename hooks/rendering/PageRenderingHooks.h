#pragma once
#include "hooks/rendering/StylePass.h"

#include <QObject>
#include <QSet>
#include <QUrl>

class QNetworkReply;
class WebPageVq;

// The rendering hooks of one engine page: its user style sheet parts, the
// style pass (at the first layout, at load end, and when a page script
// reports changes) and the marks of images that are loading or held back.
// It ends with its page. Engine thread only.
class PageRenderingHooks : public QObject {
    Q_OBJECT
public:
    struct Settings {
        int linkUnderline = 0;
        bool night = false;
        bool operator==(const Settings&) const = default;
    };

    // Made on first use.
    static PageRenderingHooks& of(WebPageVq& page);
    // Every engine window's settings reach its pages' hooks from now on.
    static void install();

    // The sheet is rebuilt and the pass run again when they change.
    void setSettings(const Settings& settings);
    const Settings& settings() const { return m_settings; }
    void runPasses();
    // While the page loads: the pass goes on over what the parser added
    // (at each load progress).
    void goOn();
    const StylePass& pass() const { return m_pass; }
    // Whether the last load end went on with the walk of the load instead of
    // a run from scratch.
    bool wentOnAtLoadEnd() const { return m_wentOn; }

private:
    explicit PageRenderingHooks(WebPageVq& page);
    void replyStarting(QNetworkReply* reply);
    void replyFinished(QNetworkReply* reply);
    // True when an image was newly marked failed.
    bool markImages();
    StylePass::Inputs passInputs() const;
    // At load end: the passes' walk taken to the end of the document; false
    // when a run from scratch is needed instead.
    bool finishPassesAsLoaded();
    // Once per load: whether the page's style sheets let the pass go on.
    bool sheetsAllowGoingOn();
    int elementCount() const;
    // Advertisement comments to frames, by the script road or without it.
    void convertAdComments();
    // In every frame, with scripts on (the bundle's entry points).
    void runScripts(const QString& script);
    // True when the script answers true in any frame (never with scripts off).
    bool anyFrameAnswers(const QString& script);

    WebPageVq& m_page;
    Settings m_settings;
    bool m_settingsSet = false;
    StylePass m_pass;
    QSet<QUrl> m_pending;
    QSet<QUrl> m_failed;
    int m_passedElements = -1; // in every frame at the last run
    bool m_wentOn = false;
    bool m_loading = false;    // from the first layout to load end, while the pass goes on
    bool m_sheetsLooked = false;
    bool m_sheetsAllow = false;
};
