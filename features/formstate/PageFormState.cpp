/*
 * Collects the state of a live document's controls by running one script on an element and sorting
 * its answer into maps. Text fields are reported when their value differs from the markup, while
 * checkboxes, checked radio buttons and selected options are reported as they stand. collect()
 * empties the former pieces, runs the script and refills them; the accessors hand them out until
 * the next collection. Its result says whether the request may go.
 */
#include "features/formstate/PageFormState.h"

#include "engine/page/ScriptLiteral.h"

#include <QVariant>
#include <QWebFrame>

namespace {

// Answers [controls as [id, value] pairs, reader container id or "", the
// acted-on id or null]. A value "never set" is an empty one under no
// "value" attribute (the engine keeps no mark of a value set by the user).
const char kScript[] = R"JS((function(start, acting, reader, uploadRef) {
  var doc = start.ownerDocument || start, out = [], files = 0;
  function differs(current, attribute) {
    if (attribute === null) return current !== null && current !== '';
    return current !== attribute;
  }
  function add(id, e) {
    if (!id || !e) return;
    var tag = (e.localName || '').toLowerCase();
    if (tag === 'input') {
      var type = String(e.type || '').toLowerCase();
      if (type === 'file') {
        var chosen = e.files && e.files.length ? e.value : null;
        if (chosen !== e.getAttribute('value')) out.push([id, uploadRef + ':' + (files++)]);
      } else if (type === 'checkbox') {
        out.push([id, e.checked ? 'check' : 'n']);
      } else if (type === 'radio' && e.checked) {
        out.push([id, 'check']);
      } else if (differs(e.value, e.getAttribute('value'))) {
        out.push([id, e.value]);
      }
    } else if (tag === 'textarea') {
      if (e.value !== e.textContent) out.push([id, e.value]);
    } else if (tag === 'select') {
      if (e.multiple) {
        var positions = [], at = 0;
        for (var c = e.firstElementChild; c; c = c.nextElementSibling) {
          var name = c.localName.toLowerCase();
          if (name === 'option') { if (c.selected) positions.push(at); ++at; }
          else if (name === 'optgroup') {
            ++at;
            for (var o = c.firstElementChild; o; o = o.nextElementSibling)
              if (o.localName.toLowerCase() === 'option') { if (o.selected) positions.push(at); ++at; }
          }
        }
        if (positions.length) out.push([id, positions.join(',')]);
      } else {
        out.push([id, String(e.selectedIndex)]);
      }
    }
  }
  var container = '';
  if (!reader) {
    var seen = {}, all = doc.querySelectorAll('[id]');
    for (var i = 0; i < all.length; ++i) {
      var id = all[i].getAttribute('id');
      if (id && !seen.hasOwnProperty(id)) { seen[id] = 1; add(id, all[i]); }
    }
  } else if (acting) {
    for (var up = start; up && up.nodeType === 1; up = up.parentNode) {
      var upId = up.getAttribute('id') || '';
      if (upId.toLowerCase().indexOf('vq_page_') === 0) { container = upId; break; }
    }
    if (container) {
      var walk = function(e) { var eid = e.getAttribute('id'); if (eid) add(eid, e);
        for (var k = e.firstElementChild; k; k = k.nextElementSibling) walk(k); };
      for (var b = start; b; b = b.parentNode) if (b.getAttribute && b.getAttribute('id') === container) { walk(b); break; }
    }
  }
  var named = null;
  if (acting) {
    for (var a = start; a && a.nodeType === 1; a = a.parentNode)
      if (a.hasAttribute('id')) { named = a.getAttribute('id'); break; }
  }
  return [out, container, named];
})(this, %1, %2, %3))JS";

} // namespace

// Keeps a reference, not a copy, so the string passed in must outlive this object; a change to it
// shows in the next collection.
PageFormState::PageFormState(const QString& uploadRef)
    : m_uploadRef(uploadRef)
{
}

bool PageFormState::collect(QWebFrame* frame, const Action& action, bool readerMode,
    const std::function<QString(const QString&)>& readerPageInfo)
{
    if (!frame || frame->documentElement().isNull())
        return true;
    m_controls.clear();
    m_pageInfo.clear();
    m_clientActions.clear();
    const bool acting = !action.element.isNull();
    QWebElement start = acting ? action.element : frame->documentElement();
    // The three-argument arg() fills all places in one pass, so a "%1" inside the upload reference
    // is not filled again.
    const QString script = QString::fromLatin1(kScript)
                               .arg(acting ? QStringLiteral("true") : QStringLiteral("false"),
                                   readerMode ? QStringLiteral("true") : QStringLiteral("false"), scriptLiteral(m_uploadRef));
    const QVariantList answer = start.evaluateJavaScript(script).toList();
    // Without a usable answer the id of the acted-on element is unknown, so an action is refused
    // while a plain collection passes with empty pieces.
    if (answer.size() != 3)
        return !acting;
    // A multiple select arrives as a list of positions in which an optgroup takes one itself: an
    // option, then a group of two with the second chosen, gives "3". In reader mode a repeated id
    // can arrive twice, and insert() keeps the later value.
    for (const QVariant& pair : answer[0].toList()) {
        const QVariantList entry = pair.toList();
        if (entry.size() == 2)
            m_controls.insert(entry[0].toString(), entry[1].toString());
    }
    const QString container = answer[1].toString();
    if (readerMode && !container.isEmpty() && readerPageInfo)
        m_pageInfo = readerPageInfo(container);
    if (!acting)
        return true;
    const QString id = answer[2].toString();
    // The nearest element with an id attribute decides: if that attribute is empty, the search
    // does not go on and the action is refused.
    if (answer[2].isNull() || id.isEmpty())
        return false;
    QString event = action.eventType;
    // A change of a select is reported as a click, so "change" on the list "s1" yields "s1.click";
    // other events keep their type.
    if (action.element.tagName().compare(QLatin1String("select"), Qt::CaseInsensitive) == 0
        && event.compare(QLatin1String("change"), Qt::CaseInsensitive) == 0)
        event = QStringLiteral("click");
    m_clientActions.insert(QStringLiteral("clientAction"), id + QLatin1Char('.') + event);
    return true;
}
