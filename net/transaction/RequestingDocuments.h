#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

// Who asks for a frame's loads, for the rules that keep web pages away from
// local files and the browser's privileged commands.
//
// A frame is the engine's frame object (a QWebFrame in the engine binding):
// its "url" property is the document it shows, and its QObject parent of the
// same class is the frame it sits in.

// The documents behind a load of the frame: the frame's own document when it
// shows one, then the document of every frame above it, top frame last; a
// top frame that shows nothing (a blank window) adds its opener's documents
// (recorded by setOpenerFrames, or its "openerUrl" property), and a null
// entry when the opener's are unknown. Empty for no frame, or for
// a top frame that shows nothing yet and was opened by no page (the shell's).
QStringList requestingDocuments(QObject* frame);

// A top frame opened by a page (window.open, a target link): until it shows a
// document of its own, the documents behind every frame of the opening page
// ask for its loads (the engine does not say which frame opened it).
void setOpenerFrames(QObject* openedTopFrame, const QList<QObject*>& openerFrames);

// Whether the documents behind the frame's loads may ask for the address
// themselves: a local file ("file:", "local:", a one-letter scheme) only for
// internal pages and local files, as the engine judges a page's own request.
// Other addresses are the engine's and the other gates' to judge.
bool mayRequestAddress(QObject* frame, const QString& address);

// A page the system serves itself: "ext:", "local:", or a file under the
// product data folder.
bool isInternalAddress(const QString& address);

// An internal page, or a page of the maker's own hosts (on a dot boundary of
// the bundle's own domains).
bool isTrustedDocument(const QString& address);

// Every document behind the frame's loads is internal; the same exceptions
// as below.
bool isInternalRequester(QObject* frame);

// Every document behind the frame's loads is trusted. A load without a frame
// (the shell's own) or into an empty top frame (a navigation the user or the
// shell started) counts as trusted.
bool isTrustedRequester(QObject* frame);

// The frame sits inside a frame whose document is not internal (a web page,
// own hosts included, or nothing): internal pages are not shown there.
bool isFramedByWebDocument(QObject* frame);
