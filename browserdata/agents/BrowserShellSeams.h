#pragma once

// Puts the browser data's agents behind the browser shell's seams: the
// settings the pages read, the history they record into, the address
// completion, and the open pages the settings agent updates. The agents are
// made at their first use and then kept for the process.
void installBrowserShellSeams();
// Takes them away again and lets go of the agents (tests).
void removeBrowserShellSeams();
