#pragma once

class QWebFrame;

// Script handlers of documents in the proxy's data mode "0" say which
// element and event they acted on (`ScriptActionState` in the document's
// frame record), so that the proxy's next request of the page can repeat
// the action. A module of the page bundle wraps the page's listeners (those
// added by addEventListener, and on… handlers); it starts only in such
// documents, after the system's own script parts ran, so their listeners
// stay unwrapped. Engine thread only.
namespace ScriptActions {
// Registers the module and its reports (start-up).
void install();
// Starts the wrapping in the frame's new document when its data mode is "0".
void watch(QWebFrame* frame);
}
