#pragma once
#include <QByteArray>
#include <QString>
#include <map>
#include <memory>

// One element of an XMLConfig tree. Children are held by name, so sibling
// elements of one name merge into one node. Texts are UTF-8.
struct XMLConfigNode {
    QByteArray text;
    std::map<QByteArray, std::unique_ptr<XMLConfigNode>> children;
    std::map<QByteArray, QByteArray> attributes;

    XMLConfigNode* child(const QByteArray& name) const;
    XMLConfigNode* ensureChild(const QByteArray& name);
    void clear();
};

// An XML file as a tree of named nodes, looked up by "a/b/c" paths.
class XMLConfig {
public:
    XMLConfig() = default;
    virtual ~XMLConfig() = default;
    XMLConfig(const XMLConfig&) = delete;
    XMLConfig& operator=(const XMLConfig&) = delete;

    // Rebuilds the tree from a file whose root element has the name (empty
    // means "Configures"). A missing or broken file, or another root, fails
    // and keeps the previous tree; a null path empties the tree.
    bool load(const QString& path, const QByteArray& rootName = QByteArray());
    // The node at the path from the root (one leading "/" is skipped; an
    // empty path is the root); null when absent and create is false.
    XMLConfigNode* findNode(const QByteArray& path, bool create = false);
    // The text of the node at the path, or of its child with that name when
    // name is not empty; null when absent. Valid until the tree changes.
    const QByteArray* value(const QByteArray& path, const QByteArray& name = QByteArray());
    const XMLConfigNode& root() const { return m_root; }

private:
    XMLConfigNode m_root;
};
