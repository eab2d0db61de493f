/*
 * Copies a parsed XML document into a tree of named nodes and answers path lookups on it. load()
 * parses with a local XMLParse, and buildNode() copies names, attributes and texts recursively, so
 * nothing in the tree points into the document once it is freed. Lookups walk the tree one path
 * segment at a time.
 */
#include "foundation/config/XMLConfig.h"

#include "foundation/config/XMLParse.h"

#include <QList>

namespace {

void buildNode(const XMLParse& parse, XMLConfigNode& node, xmlNode* element)
{
    const int attributes = parse.attributeCount(element);
    for (int i = 0; i < attributes; ++i) {
        QByteArray name, value;
        if (parse.attributeAt(element, i, name, value))
            node.attributes[name] = value;
    }
    const QByteArray any("*");
    const int children = parse.childCount(element, any);
    for (int i = 0; i < children; ++i) {
        xmlNode* childElement = parse.child(element, any, i);
        QByteArray name;
        if (!parse.nodeName(childElement, name))
            continue;
        // A repeated name returns the node made before, so siblings merge: after <a>1</a><a>2</a>
        // the node "a" holds "2".
        buildNode(parse, *node.ensureChild(name), childElement);
    }
    // Only a leaf keeps its text, since the content of an element with children would also join
    // the text of all its descendants.
    if (children == 0) {
        QByteArray text;
        if (parse.nodeText(element, text) && !text.isEmpty())
            node.text = text;
    }
}

} // namespace

XMLConfigNode* XMLConfigNode::child(const QByteArray& name) const
{
    auto it = children.find(name);
    return it == children.end() ? nullptr : it->second.get();
}

XMLConfigNode* XMLConfigNode::ensureChild(const QByteArray& name)
{
    // The lookup inserts a null slot for a new name, filled just below. Nodes are held by pointer,
    // so their addresses stay valid as siblings are added.
    auto& slot = children[name];
    if (!slot)
        slot = std::make_unique<XMLConfigNode>();
    return slot.get();
}

void XMLConfigNode::clear()
{
    text.clear();
    children.clear();
    attributes.clear();
}

bool XMLConfig::load(const QString& path, const QByteArray& rootName)
{
    if (path.isNull()) {
        m_root.clear();
        return false;
    }
    XMLParse parse;
    if (!parse.loadFile(path))
        return false;
    xmlNode* root = parse.child(nullptr, rootName.isEmpty() ? QByteArray("Configures") : rootName, 0);
    if (!root)
        return false;
    // Cleared only once the root is found, so the failures above leave the old tree in place.
    m_root.clear();
    buildNode(parse, m_root, root);
    return true;
}

XMLConfigNode* XMLConfig::findNode(const QByteArray& path, bool create)
{
    XMLConfigNode* node = &m_root;
    if (path.isEmpty())
        return node;
    QByteArray rest = path.startsWith('/') ? path.mid(1) : path;
    if (rest.isEmpty())
        return node;
    // Empty segments count: "a//b" looks for a child with an empty name between "a" and "b".
    for (const QByteArray& segment : rest.split('/')) {
        XMLConfigNode* next = node->child(segment);
        if (!next) {
            if (!create)
                return nullptr;
            next = node->ensureChild(segment);
        }
        node = next;
    }
    return node;
}

const QByteArray* XMLConfig::value(const QByteArray& path, const QByteArray& name)
{
    // Passes create as false, so reading a value does not grow the tree.
    XMLConfigNode* node = findNode(path, false);
    if (!node)
        return nullptr;
    // A node without text gives a pointer to an empty array, not null.
    if (name.isEmpty())
        return &node->text;
    XMLConfigNode* child = node->child(name);
    return child ? &child->text : nullptr;
}
