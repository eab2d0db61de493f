// The page hooks: runs in every frame before the page's own scripts.
(function () {
    var bridge = window.__vqPageHooks;
    if (!bridge)
        return;
    try { delete window.__vqPageHooks; } catch (e) { }
    function report(kind, args) {
        try { bridge.report(String(kind), args || []); } catch (e) { }
    }
    // The same with a DOM element in front of the arguments.
    function reportElement(kind, element, args) {
        try { bridge.reportElement(String(kind), element, args || []); } catch (e) { }
    }

    // Every XMLHttpRequest says what it is; a value the page sets joins it.
    var open = XMLHttpRequest.prototype.open;
    var setHeader = XMLHttpRequest.prototype.setRequestHeader;
    XMLHttpRequest.prototype.open = function () {
        var result = open.apply(this, arguments);
        try { setHeader.call(this, "isAjaxRequest", "1"); } catch (e) { }
        return result;
    };

    // Link activations, and whether the user made them.
    window.addEventListener("click", function (event) {
        var node = event.target;
        while (node && !(node.nodeType == 1 && /^(A|AREA)$/i.test(node.tagName) && node.href))
            node = node.parentNode;
        if (node)
            report("linkActivated", [String(node.href), event.isTrusted === true]);
    }, true);

    /*MODULES*/
})();
