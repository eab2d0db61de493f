/*
 * Records submitted log-in forms in one file per site and writes stored values back into matching
 * forms. A submission comes through FormHooks to willSubmitForm, which parks the record in
 * m_pending and then lets saveRecord write it, or holds the navigation until answerSavePrompt
 * sends the form again. Finished loads queue their frames through fillPage, and fillForms handles
 * the queue from a zero-delay timer. m_records holds what was last filled or saved, and
 * willSubmitForm compares new submissions with it. install() has to run first, since it registers
 * the hooks and the settings listener that creates the stores.
 */
#include "features/forms/FormAutoFillSave.h"
#include "port/window/WindowEventSender.h"

#include "engine/page/IPageHooks.h"
#include "engine/page/ScriptLiteral.h"
#include "engine/page/WebPageVq.h"
#include "features/forms/FormFile.h"
#include "foundation/files/AppFolders.h"
#include "platform/core/SecureKeyStore.h"
#include "platform/core/ThreadChecks.h"
#include "port/pagefeatures/IFormAutoFillStore.h"
#include "port/window/CWebView.h"
#include "port/window/PageHookSettings.h"
#include "port/window/WindowCommands.h"

#include <QDir>
#include <QNetworkRequest>
#include <QSet>
#include <QVariant>
#include <QWebElementCollection>
#include <QWebFrame>
#include <functional>
#include <optional>

namespace {

const QChar kRadioMark(0x14);

// The sites that have a file, listed once per process (after clearAll
// again), shared by every tab.
struct SiteIndex {
    QSet<QString> keys;
    bool loaded = false;

    void load()
    {
        if (loaded)
            return;
        keys.clear();
        const QStringList names = QDir(formDirectory()).entryList({ QStringLiteral("*.form") }, QDir::Files);
        for (const QString& name : names) {
            // QDir matches name filters without regard to case, so this case-sensitive test drops
            // a name such as "a.FORM". For "a.form" the last five characters go and the key is
            // "a".
            if (name.endsWith(QLatin1String(".form")))
                keys.insert(name.chopped(5));
        }
        loaded = true;
    }
};

SiteIndex& siteIndex()
{
    static SiteIndex index;
    return index;
}

FormFile fileOf(const QString& siteKey)
{
    // The site key is appended directly, so formDirectory() has to end in a separator. The same
    // key is passed on to bind the sealed contents to this site.
    return FormFile(formDirectory() + siteKey + QStringLiteral(".form"), siteKey,
        platform::SecureKeyStore::key(QStringLiteral("form")));
}

// A file read; the older plain form and oversized files are written sealed
// again at once.
QStringList readLines(const QString& siteKey)
{
    const FormFile file = fileOf(siteKey);
    FormFile::Read read = file.read();
    // A file that gave no lines is left as it is, so one that does not open with the present key
    // is not replaced by an empty one.
    if (read.needsRewrite && !read.lines.isEmpty())
        file.write(read.lines);
    return read.lines;
}

bool isTextLikeType(const QString& type)
{
    static const QSet<QString> notText = { QStringLiteral("hidden"), QStringLiteral("submit"), QStringLiteral("button"),
        QStringLiteral("image"), QStringLiteral("reset"), QStringLiteral("file"), QStringLiteral("checkbox"),
        QStringLiteral("radio"), QStringLiteral("range"), QStringLiteral("color") };
    return !notText.contains(type);
}

void forEachFrame(QWebFrame* frame, const std::function<void(QWebFrame*)>& call)
{
    call(frame);
    for (QWebFrame* child : frame->childFrames())
        forEachFrame(child, call);
}

QUrl withoutQuery(const QUrl& url)
{
    // A form sent with GET carries its fields in the query, which would otherwise keep the request
    // from matching the form's action.
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
}

class FormHooks : public IPageHooks {
public:
    explicit FormHooks(WebPageVq& page)
        : m_page(page)
    {
    }
    bool acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request, QWebPage::NavigationType type,
        NavigationOrigin) override
    {
        if (!frame || type != QWebPage::NavigationTypeFormSubmitted)
            return true;
        FormAutoFillSave* store = FormAutoFillSave::of(m_page, false);
        // The resubmission test comes first: a form sent again after the prompt would otherwise be
        // recorded and held a second time. Returning true lets the navigation go on.
        if (!store || store->takeResubmission(frame))
            return true;
        return !store->willSubmitForm(frame, request);
    }

private:
    WebPageVq& m_page;
};

class ShellRoad : public IFormAutoFillStore {
public:
    void setFormAutoFillOption(CWebView& window, int answer) override
    {
        if (FormAutoFillSave* store = window.page() ? FormAutoFillSave::of(*window.page(), false) : nullptr)
            store->answerSavePrompt(answer);
    }
    void clearAll(CWebView&) override { FormAutoFillSave::clearAll(); }
};

} // namespace

FormAutoFillSave::FormAutoFillSave(CWebView& window, WebPageVq& page)
    : QObject(&page)
    , m_window(window)
    , m_page(&page)
    , m_fillTimer(this, &FormAutoFillSave::fillForms)
    , m_saveTimer(this, &FormAutoFillSave::saveRecord)
{
    connect(&page, &QWebPage::loadFinished, this, [this](bool) {
        if (m_page)
            forEachFrame(m_page->mainFrame(), [this](QWebFrame* frame) { fillPage(frame); });
    });
}

FormAutoFillSave* FormAutoFillSave::of(WebPageVq& page, bool create)
{
    platform::assertEngineThread();
    CWebView* window = CWebView::windowForPage(&page);
    if (!window || window->page() != &page)
        return nullptr;
    // The constructor makes the page the parent, so the page's child list serves as the registry
    // and the store is deleted with its page.
    if (auto* found = page.findChild<FormAutoFillSave*>(QString(), Qt::FindDirectChildrenOnly))
        return found;
    return create ? new FormAutoFillSave(*window, page) : nullptr;
}

void FormAutoFillSave::install()
{
    IPageHooks::addFactory(QStringLiteral("forms"), [](WebPageVq& page) { return std::make_unique<FormHooks>(page); });
    addPageHookSettingsListener(QStringLiteral("forms"), [](WebPageVq& page, const PageHookSettings& settings) {
        if (FormAutoFillSave* store = of(page))
            store->setFormSave(settings.formSave);
    });
    // Static, so the address handed over stays valid after install() returns.
    static ShellRoad road;
    FormAutoFillStore::set(&road);
}

void FormAutoFillSave::clearAll()
{
    platform::assertEngineThread();
    // This also resets the loaded flag, so the next load() lists the folder again.
    siteIndex() = SiteIndex();
    for (CWebView* window : CWebView::liveWindows()) {
        if (FormAutoFillSave* store = window->page() ? of(*window->page(), false) : nullptr) {
            store->m_records.clear();
            // A save timer that is already running then finds an empty record and writes nothing,
            // so the removed file does not come back.
            store->m_pending = FormRecord();
            store->m_frames.clear();
        }
    }
    QDir(formDirectory()).removeRecursively();
}

std::vector<FormAutoFillSave::Control> FormAutoFillSave::controlsOf(const QWebElement& form)
{
    static const QString script = QStringLiteral(
        "(function(f){var out=[];var all=f.elements||[];for(var i=0;i<all.length;i++){var e=all[i];"
        "var tag=(e.localName||'').toLowerCase();var type=String(e.type||'').toLowerCase();"
        "out.push([i,tag,type,e.getAttribute('name')||'',e.getAttribute('id')||'',"
        "tag==='select'?String(e.selectedIndex):String(e.value||''),e.checked?1:0,String(e.value||'')]);}"
        "return out;})(this)");
    std::vector<Control> out;
    for (const QVariant& item : QWebElement(form).evaluateJavaScript(script).toList()) {
        const QVariantList f = item.toList();
        if (f.size() != 8)
            continue;
        Control c;
        // The position among all of the form's elements, including those skipped below, because
        // fillForm addresses f.elements by it. With a hidden input at 0, a name at 1 and a
        // password at 2, the result holds the indexes 1 and 2.
        c.index = f[0].toInt();
        c.tag = f[1].toString();
        c.type = f[2].toString();
        const QString name = f[3].toString();
        c.key = name.isEmpty() ? f[4].toString() : name;
        if (c.tag == QLatin1String("input")) {
            if (c.type == QLatin1String("checkbox")) {
                c.value = f[6].toInt() ? QStringLiteral("1") : QStringLiteral("0");
            } else if (c.type == QLatin1String("radio")) {
                // The buttons of a radio group share one name, so the value is added to give each
                // its own key. Buttons "a" and "b" of group "plan" become "plan", mark, "a" and
                // "plan", mark, "b", each with the value 1 or 0.
                if (!c.key.isEmpty())
                    c.key += kRadioMark + f[7].toString();
                c.value = f[6].toInt() ? QStringLiteral("1") : QStringLiteral("0");
            } else if (isTextLikeType(c.type)) {
                c.textLike = true;
                c.password = c.type == QLatin1String("password");
                c.value = f[5].toString();
            } else {
                continue;
            }
        } else if (c.tag == QLatin1String("select")) {
            // For a select this is the selected index, not the option's text; fillForm turns it
            // back into a number.
            c.value = f[5].toString();
        } else {
            continue;
        }
        out.push_back(c);
    }
    return out;
}

FormRecord FormAutoFillSave::recordOf(const QWebElement& form, const QUrl& frameUrl, bool requireLogin)
{
    FormRecord record;
    record.pageUrl = formPageUrl(frameUrl);
    record.siteKey = formSiteKey(frameUrl);
    record.formName = formNameOf(form.attribute(QStringLiteral("name")), form.attribute(QStringLiteral("id")),
        form.attribute(QStringLiteral("action")));
    const std::vector<Control> controls = controlsOf(form);
    int passwords = 0;
    bool typed = false;
    for (const Control& c : controls) {
        passwords += c.password;
        typed = typed || (c.textLike && !c.value.isEmpty());
    }
    // A form with a password and its repetition counts two passwords and gives no fields, as does
    // one whose text fields are all empty.
    if (requireLogin && (passwords != 1 || !typed))
        return record;
    bool afterPassword = false;
    for (const Control& c : controls) {
        // Text after the password is left out, while check boxes, radio buttons and selects stay.
        // A form with name, password, code and a "remember" box keeps name, password and
        // "remember". Filling uses the same rule, so an unchanged form gives the same keys both
        // times.
        if (c.key.isEmpty() || (c.textLike && afterPassword))
            continue;
        record.fields.insert(c.key, c.value);
        afterPassword = afterPassword || c.password;
    }
    return record;
}

bool FormAutoFillSave::takeResubmission(QWebFrame* frame)
{
    if (!m_resubmitting || m_resubmitting != frame)
        return false;
    m_resubmitting.clear();
    return true;
}

bool FormAutoFillSave::willSubmitForm(QWebFrame* frame, const QNetworkRequest& request)
{
    // False lets the navigation go on; only the last return of this method holds it.
    if (m_formSave == 2 || !frame || frame->url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return false;
    // The submitted form: the first of the frame whose action is the address.
    const QUrl target = withoutQuery(request.url());
    QWebElement form;
    for (const QWebElement& candidate : frame->findAllElements(QStringLiteral("form"))) {
        const QString action = candidate.attribute(QStringLiteral("action")).trimmed();
        // An empty action submits to the frame's own address, and a relative one is resolved
        // against the document's base. An action "/login" matches a request for "/login?name=a"
        // once the query is removed.
        const QUrl resolved = action.isEmpty() ? frame->url() : frame->baseUrl().resolved(QUrl(action));
        if (withoutQuery(resolved) == target) {
            form = candidate;
            break;
        }
    }
    if (form.isNull())
        return false;
    FormRecord record = recordOf(form, frame->url(), true);
    if (record.fields.isEmpty() || record.siteKey.isEmpty())
        return false;
    bool overwrite = false;
    for (const FormRecord& known : m_records) {
        if (known.siteKey == record.siteKey && known.formName == record.formName && known.sameKeys(record)) {
            // Equal values mean there is nothing new to save or ask. Different values for the same
            // form turn the prompt into the overwrite question, passed as 1 instead of 0.
            if (known.fields == record.fields)
                return false;
            overwrite = true;
            break;
        }
    }
    m_pending = record;
    if (m_formSave == 1) {
        m_saveTimer.startOneShot(0);
        return false;
    }
    // A false return drops the record and lets the submission go on unsaved.
    if (!m_window.events().formPasswordPrompt(overwrite ? 1 : 0)) {
        m_pending = FormRecord();
        return false;
    }
    // Only the first held submission is kept for sending again; a later one does not replace its
    // frame and form.
    if (!m_holding) {
        m_holding = true;
        m_heldFrame = frame;
        m_heldForm = form;
    }
    return true;
}

void FormAutoFillSave::answerSavePrompt(int answer)
{
    if (m_holding) {
        // The hold is released and m_resubmitting set before the script runs, because submitting
        // can bring a navigation request back to this store.
        m_holding = false;
        QWebElement form = m_heldForm;
        m_heldForm = QWebElement();
        if (m_heldFrame && !form.isNull()) {
            // The engine sends the same body again; this store lets it pass.
            m_resubmitting = m_heldFrame;
            // The prototype's method is called because a control named "submit" would hide the
            // form's own. It also fires no submit event, so the page's handlers do not run a
            // second time.
            form.evaluateJavaScript(QStringLiteral("HTMLFormElement.prototype.submit.call(this)"));
        }
        m_heldFrame.clear();
    }
    if (answer == 1) {
        if (!m_saveTimer.isActive())
            m_saveTimer.startOneShot(0);
    } else {
        m_pending = FormRecord();
    }
}

void FormAutoFillSave::fillPage(QWebFrame* frame)
{
    if (m_formSave == 2 || !frame)
        return;
    SiteIndex& index = siteIndex();
    // Until the folder has been listed, frames are queued without this test; fillForms loads the
    // index and checks each of them again.
    if (index.loaded && !index.keys.contains(formSiteKey(frame->url())))
        return;
    m_frames.append(frame);
    if (!m_fillTimer.isActive())
        m_fillTimer.startOneShot(0);
}

void FormAutoFillSave::fillForms(Timer<FormAutoFillSave>*)
{
    siteIndex().load();
    m_records.clear();
    // The queue is emptied before the work starts, so a frame added meanwhile belongs to the next
    // pass. Frames destroyed since they were queued read as null below.
    const QList<QPointer<QWebFrame>> frames = std::exchange(m_frames, {});
    for (const QPointer<QWebFrame>& frame : frames) {
        if (!frame || !siteIndex().keys.contains(formSiteKey(frame->url())))
            continue;
        for (const QWebElement& form : frame->findAllElements(QStringLiteral("form")))
            fillForm(form, frame->url());
    }
}

void FormAutoFillSave::fillForm(const QWebElement& form, const QUrl& frameUrl)
{
    // The log-in test is off because a freshly loaded form usually has no text typed in it yet.
    const FormRecord now = recordOf(form, frameUrl, false);
    if (now.siteKey.isEmpty() || now.fields.isEmpty())
        return;
    const QStringList lines = readLines(now.siteKey);
    const QString mark = FormRecord::formMark(now.formName);
    const QString start = now.lineStart();
    std::optional<FormRecord> chosen;
    for (const QString& line : lines) {
        if (!line.contains(mark))
            continue;
        FormRecord stored = FormRecord::parse(line);
        if (stored.formName != now.formName || !stored.sameKeys(now))
            continue;
        if (line.startsWith(start)) {
            chosen = stored;
            break;
        }
        if (!chosen)
            chosen = stored;
    }
    if (!chosen)
        return;
    // willSubmitForm compares site keys, so the chosen record takes those of the current form.
    chosen->pageUrl = now.pageUrl;
    chosen->siteKey = now.siteKey;
    m_records.push_back(*chosen);

    // Values set as properties: the page sees no change events.
    QStringList writes;
    for (const Control& c : controlsOf(form)) {
        // A control without a stored value, or with an empty one, keeps what the page put there.
        const QString value = chosen->fields.value(c.key);
        if (c.key.isEmpty() || value.isEmpty())
            continue;
        const QString element = QStringLiteral("f.elements[%1]").arg(c.index);
        if (c.tag == QLatin1String("select")) {
            bool number = false;
            const int selected = value.toInt(&number);
            if (number)
                writes << element + QStringLiteral(".selectedIndex=%1").arg(selected);
        } else if (c.textLike) {
            // Stored text enters the script only through scriptLiteral(); the other branches write
            // a parsed number or a fixed word.
            writes << element + QStringLiteral(".value=") + scriptLiteral(value);
        } else if (value == QLatin1String("1") || value == QLatin1String("0")) {
            writes << element + QStringLiteral(".checked=") + (value == QLatin1String("1") ? QStringLiteral("true") : QStringLiteral("false"));
        }
    }
    if (!writes.isEmpty())
        QWebElement(form).evaluateJavaScript(QStringLiteral("(function(f){") + writes.join(QLatin1Char(';')) + QStringLiteral("})(this)"));
}

void FormAutoFillSave::saveRecord(Timer<FormAutoFillSave>*)
{
    FormRecord pending = std::exchange(m_pending, FormRecord());
    if (pending.fields.isEmpty() || pending.siteKey.isEmpty())
        return;
    siteIndex().load();
    siteIndex().keys.insert(pending.siteKey);
    const QStringList lines = readLines(pending.siteKey);
    const QString start = pending.lineStart();
    const QString mark = FormRecord::formMark(pending.formName);
    QStringList kept;
    QString setAside;
    bool oldCopy = false;
    for (const QString& line : lines) {
        if (line.startsWith(start)) {
            oldCopy = true;
            continue;
        }
        // The first other line for the same form is set aside. It goes back at the end only if an
        // old copy was replaced; otherwise the new record takes its place. With A new, B the other
        // line and X unrelated, the lines A, B, X become A, X, B, while B, X become A, X.
        if (setAside.isNull() && line.contains(mark)) {
            const FormRecord other = FormRecord::parse(line);
            if (other.formName == pending.formName && other.sameKeys(pending)) {
                setAside = line;
                continue;
            }
        }
        kept << line;
    }
    if (oldCopy && !setAside.isNull())
        kept << setAside;
    // The newest line goes first because write() drops lines from the end when space runs out.
    kept.prepend(pending.recordLine());
    m_records.push_back(pending);
    // clearAll() removes the whole folder, so it may have to be made again.
    QDir().mkpath(formDirectory());
    fileOf(pending.siteKey).write(kept);
}
