#pragma once

// The relay: a module of the page hooks' script that runs only where the
// element host gave the frame its "vqHost" bridge (local pages). Capture
// listeners hand mouse events to the nearest own element's controller and
// then to its own ancestors' until one handles it; a MutationObserver
// reports attribute changes of own elements and own elements coming or
// going. Attribute names arrive lower-cased.
inline const char* elementRelayScript()
{
    return R"JS(
var host = window.vqHost;
if (host) {
    try { delete window.vqHost; } catch (e) { }
    var KEY = "vq-key";
    var keysFrom = function (node) {
        var keys = [];
        for (; node; node = node.parentNode) {
            if (node.nodeType === 1 && node.hasAttribute(KEY))
                keys.push(Number(node.getAttribute(KEY)));
        }
        return keys;
    };
    ["click", "mousedown", "mousemove", "mouseup", "focus", "blur", "vqrefresh"].forEach(function (type) {
        window.addEventListener(type, function (event) {
            var keys = keysFrom(event.target);
            var x = event.pageX || 0, y = event.pageY || 0;
            // The engine window's repaint asks: x is "layout only", y "reset".
            if (type === "vqrefresh") {
                x = event.detail && event.detail.layoutOnly ? 1 : 0;
                y = event.detail && event.detail.reset ? 1 : 0;
            }
            for (var i = 0; i < keys.length; ++i) {
                if (host.event(keys[i], type, x, y, event.isTrusted === true)) {
                    event.preventDefault();
                    event.stopPropagation();
                    return;
                }
            }
        }, true);
    });
    var keyed = function (root, out) {
        if (root.nodeType !== 1)
            return out;
        if (root.hasAttribute(KEY))
            out.push(Number(root.getAttribute(KEY)));
        var inner = root.querySelectorAll("[" + KEY + "]");
        for (var i = 0; i < inner.length; ++i)
            out.push(Number(inner[i].getAttribute(KEY)));
        return out;
    };
    new MutationObserver(function (records) {
        var added = false, removed = [];
        records.forEach(function (record) {
            if (record.type === "attributes") {
                var name = record.attributeName;
                if (name !== "style" && name !== KEY && record.target.hasAttribute(KEY))
                    host.attributeChanged(Number(record.target.getAttribute(KEY)), String(name).toLowerCase());
                return;
            }
            for (var i = 0; i < record.removedNodes.length; ++i)
                keyed(record.removedNodes[i], removed);
            for (var j = 0; j < record.addedNodes.length; ++j) {
                if (record.addedNodes[j].nodeType === 1)
                    added = true;
            }
        });
        if (removed.length)
            host.elementsRemoved(removed);
        if (added)
            host.elementsAdded();
    }).observe(document, { childList: true, subtree: true, attributes: true });
}
)JS";
}
