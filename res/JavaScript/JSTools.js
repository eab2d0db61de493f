// Link menu helpers of the system web view: (x, y) is a point of the page.
function MyAppElementAtPagePoint(x, y) {
    return document.elementFromPoint(x - window.pageXOffset, y - window.pageYOffset);
}

// The element names under the point, enclosed in commas: ",A,BODY,HTML,".
function MyAppGetHTMLElementsAtPoint(x, y) {
    var names = ",";
    for (var e = MyAppElementAtPagePoint(x, y); e; e = e.parentNode) {
        if (e.tagName)
            names += e.tagName.toUpperCase() + ",";
    }
    return names;
}

// The address of the link under the point, or "".
function MyAppGetHTMLElementUrlAtPoint(x, y) {
    for (var e = MyAppElementAtPagePoint(x, y); e; e = e.parentNode) {
        if (e.tagName && e.tagName.toUpperCase() == "A" && e.href)
            return e.href;
    }
    return "";
}
