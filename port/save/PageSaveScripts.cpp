/*
 * Builds the scripts that read a frame's document for saving. Each one starts with the shared walk
 * and helpers and ends in an expression whose value is the script's result. resourceAttributes
 * lists resource values exactly as written in the markup; the caller gives each a file name and
 * passes the mapping to serialise, which looks the same raw values up again. Both use isResource,
 * so a change to it affects what is listed and what is rewritten alike.
 */
#include "port/save/PageSaveScripts.h"

namespace {

// Document order, an element before its children, without recursion (deep
// documents would overflow the script stack).
const char* kWalk = R"JS(
function walk(root, visit, leave) {
  var node = root;
  while (node) {
    var descend = visit(node);
    if (descend !== false && node.firstChild) { node = node.firstChild; continue; }
    while (node && node !== root && !node.nextSibling) {
      node = node.parentNode;
      if (leave && node) leave(node);
    }
    if (!node || node === root) break;
    node = node.nextSibling;
  }
}
function tagOf(node) { return node.nodeType === 1 ? String(node.localName).toLowerCase() : ''; }
function isResource(tag, attr, node) {
  if (attr === 'src')
    return tag === 'img' || tag === 'script' || tag === 'iframe' || tag === 'frame' ||
      (tag === 'input' && String(node.getAttribute('type') || '').toLowerCase() === 'image');
  return attr === 'href' && tag === 'link';
}
)JS";

} // namespace

// Text is trimmed at both ends, and a node left empty yields no operation. Text directly inside
// style, script or noscript is skipped. A table cell sets a flag that adds one space after the
// next text, which keeps neighbouring cells apart: cells A and B give "TA " and "TB ", so the line
// reads "A B ".
QString PageSaveScripts::textOperations()
{
    return QString::fromLatin1(kWalk) + QStringLiteral(R"JS(
(function () {
  var ops = [], pending = false;
  walk(document, function (node) {
    if (node.nodeType === 3) {
      var parent = tagOf(node.parentNode || {});
      if (parent === 'style' || parent === 'script' || parent === 'noscript') return;
      var text = node.data.replace(/^[ \t\n\f\r\u000b]+|[ \t\n\f\r\u000b]+$/g, '');
      if (pending) text += ' ';
      pending = false;
      if (text.length) ops.push('T' + text);
      return;
    }
    var tag = tagOf(node);
    if (tag === 'br' || tag === 'tr' || tag === 'div') ops.push('L');
    else if (tag === 'p' || tag === 'hr') ops.push('P');
    else if (tag === 'td') pending = true;
    else if (tag === 'iframe') ops.push('F');
  });
  return ops;
})()
)JS");
}

// Values are remembered under a "~" prefix, so one that equals a built-in property name is still
// an ordinary key. When two elements share a value, the tag of the first in document order is
// reported.
QString PageSaveScripts::resourceAttributes()
{
    return QString::fromLatin1(kWalk) + QStringLiteral(R"JS(
(function () {
  var seen = {}, out = [];
  walk(document, function (node) {
    if (node.nodeType !== 1) return;
    var tag = tagOf(node);
    for (var i = 0; i < node.attributes.length; ++i) {
      var a = node.attributes[i], name = String(a.name).toLowerCase();
      if (!isResource(tag, name, node)) continue;
      if (Object.prototype.hasOwnProperty.call(seen, '~' + a.value)) continue;
      seen['~' + a.value] = true;
      out.push([a.value, tag]);
    }
  });
  return out;
})()
)JS");
}

// namesJson is pasted in as the argument of the call, so it must be a valid JSON object, with each
// key being "~" and the raw value. Mapped resources get their new reference, and links such as an
// anchor's href become absolute so they still lead to the original place from the saved copy;
// empty and javascript: values stay as written. An element with children is closed when the walk
// leaves it, a childless one at once, and a void one never. Text inside raw elements such as
// script is not escaped, because parsers do not decode entities there.
QString PageSaveScripts::serialise(const QString& namesJson)
{
    return QString::fromLatin1(kWalk) + QStringLiteral(R"JS(
(function (names) {
  var voids = { area: 1, base: 1, basefont: 1, br: 1, col: 1, embed: 1, frame: 1, hr: 1, img: 1, input: 1,
    keygen: 1, link: 1, meta: 1, param: 1, source: 1, track: 1, wbr: 1 };
  var raw = { script: 1, style: 1, xmp: 1, iframe: 1, noembed: 1, noframes: 1, plaintext: 1 };
  var links = { href: { a: 1, area: 1 }, action: { form: 1 }, background: { body: 1, table: 1, tr: 1, td: 1 },
    cite: { blockquote: 1, q: 1, del: 1, ins: 1 }, classid: { object: 1 }, data: { object: 1 },
    codebase: { object: 1, applet: 1 } };
  var anchor = document.createElement('a');
  function absolute(value) {
    var v = value.replace(/^[ \t\n\f\r]+|[ \t\n\f\r]+$/g, '');
    if (!v.length || /^javascript:/i.test(v)) return value;
    anchor.href = v;
    return anchor.href;
  }
  function text(s) { return s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/\u00a0/g, '&nbsp;'); }
  function attribute(s) { return s.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/\u00a0/g, '&nbsp;'); }
  var out = [];
  var d = document.doctype;
  if (d) {
    var s = '<!DOCTYPE ' + d.name;
    if (d.publicId) s += ' PUBLIC "' + d.publicId + '"';
    if (d.systemId) s += (d.publicId ? '' : ' SYSTEM') + ' "' + d.systemId + '"';
    out.push(s + '>');
  }
  walk(document, function (node) {
    if (node.nodeType === 3) {
      var parent = tagOf(node.parentNode || {});
      out.push(raw[parent] ? node.data : text(node.data));
      return;
    }
    if (node.nodeType === 8) { out.push('<!--' + node.data + '-->'); return; }
    if (node.nodeType !== 1) return node.nodeType === 9;
    var tag = tagOf(node), s = '<' + tag;
    for (var i = 0; i < node.attributes.length; ++i) {
      var a = node.attributes[i], name = String(a.name).toLowerCase(), value = a.value;
      if (isResource(tag, name, node) && Object.prototype.hasOwnProperty.call(names, '~' + value))
        value = names['~' + value];
      else if (links[name] && links[name][tag])
        value = absolute(value);
      s += ' ' + a.name + '="' + attribute(value) + '"';
    }
    out.push(s + '>');
    if (voids[tag]) return false;
    if (!node.firstChild) out.push('</' + tag + '>');
  }, function (node) {
    if (node.nodeType === 1 && !voids[tagOf(node)]) out.push('</' + tagOf(node) + '>');
  });
  return out.join('');
})
)JS") + QLatin1Char('(') + namesJson + QLatin1Char(')');
}
