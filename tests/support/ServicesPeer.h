#pragma once
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"
#include <string>
#include <vector>

namespace testsupport {

// The scriptable user-data and dispatch peer (tests/peers/services_peer.py)
// with its script and request log in a folder of its own. The script is JSON
// as the peer describes it; a new one takes effect at the next request.
class ServicesPeer : public PeerProcess {
public:
    // Starts with an empty script (every path falls through to httpd.py's).
    bool start();
    // Replaces the script whole (written beside it, then renamed over it).
    bool setScript(const std::string& json);
    // The JSON lines logged so far, one request each.
    std::vector<std::string> requests() const;
    // Forgets the requests logged so far.
    void clearLog();

private:
    TempDir m_folder;
};

} // namespace testsupport
