/*
 * Drives services_peer.py through two files in a private folder: a script this class replaces and
 * a request log it reads and truncates. start() puts both in place before the child is launched
 * with their paths.
 */
#include "tests/support/ServicesPeer.h"
#include <cstdio>
#include <fstream>

namespace testsupport {

bool ServicesPeer::start()
{
    if (!setScript("{\"routes\": {}}"))
        return false;
    { std::ofstream(m_folder.file("requests.jsonl"), std::ios::trunc); }
    return PeerProcess::start("services_peer.py",
        { "--script", m_folder.file("script.json"), "--log", m_folder.file("requests.jsonl") });
}

bool ServicesPeer::setScript(const std::string& json)
{
    const std::string temp = m_folder.file("script.json.new");
    {
        // The block closes the stream, and so flushes it, before the rename; a reader then finds
        // the old script or the new one, not a half-written one.
        std::ofstream out(temp, std::ios::trunc);
        out << json;
        if (!out.good())
            return false;
    }
    return std::rename(temp.c_str(), m_folder.file("script.json").c_str()) == 0;
}

std::vector<std::string> ServicesPeer::requests() const
{
    std::vector<std::string> lines;
    std::ifstream in(m_folder.file("requests.jsonl"));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

void ServicesPeer::clearLog()
{
    // The peer appends; truncating in place keeps its handle valid.
    std::ofstream(m_folder.file("requests.jsonl"), std::ios::trunc);
}

} // namespace testsupport
