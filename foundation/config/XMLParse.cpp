/*
 * Wraps one libxml2 document: the load methods parse it, adopt() takes ownership, and the query
 * methods walk its nodes. The xmlNode pointers handed out belong to the document, so they are
 * valid only until the next load or the destructor. Names, texts and attribute values come back as
 * copies and may outlive it.
 */
#include "foundation/config/XMLParse.h"

#include "foundation/files/FilePaths.h"

#include <libxml/parser.h>

namespace {

// No network, no DTD loading, no entity substitution; errors stay quiet.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Looks for general and parameter entities in both the internal and the external subset; adopt()
// refuses a document that declares any.
bool declaresEntities(xmlDoc* doc)
{
    for (xmlDtd* dtd : {doc->intSubset, doc->extSubset}) {
        if (dtd && (dtd->entities || dtd->pentities))
            return true;
    }
    return false;
}

bool matches(xmlNode* node, const QByteArray& name)
{
    // The wildcard takes every node but plain text, so comments and processing instructions match
    // as well as elements.
    if (name == "*")
        return node->type != XML_TEXT_NODE;
    return node->name && name == reinterpret_cast<const char*>(node->name);
}

} // namespace

XMLParse::~XMLParse()
{
    if (m_doc)
        xmlFreeDoc(m_doc);
}

// Takes ownership of doc, which may be null after a failed parse. The old document is freed first,
// so a failed load leaves none and child() then returns null.
bool XMLParse::adopt(xmlDoc* doc)
{
    if (m_doc)
        xmlFreeDoc(m_doc);
    m_doc = nullptr;
    if (doc && declaresEntities(doc)) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    m_doc = doc;
    return m_doc != nullptr;
}

bool XMLParse::loadFile(const QString& path)
{
    if (path.isNull())
        return adopt(nullptr);
    QByteArray native = nativePath(normalizeFilePath(path));
    return adopt(xmlReadFile(native.constData(), nullptr, kParseOptions));
}

bool XMLParse::loadMemory(const QByteArray& bytes)
{
    return adopt(xmlReadMemory(bytes.constData(), bytes.size(), nullptr, nullptr, kParseOptions));
}

xmlNode* XMLParse::child(xmlNode* parent, const QByteArray& name, int index) const
{
    if (!m_doc)
        return nullptr;
    // Without a parent only the root element can match, and index is not used.
    if (!parent) {
        xmlNode* root = xmlDocGetRootElement(m_doc);
        return root && matches(root, name) ? root : nullptr;
    }
    int seen = 0;
    for (xmlNode* c = parent->children; c; c = c->next) {
        // seen grows only on a match: for children a, b, a, the name "a" with index 1 gives the
        // third node. The order is the one childCount() counts in, so indexes below its result are
        // found.
        if (matches(c, name) && seen++ == index)
            return c;
    }
    return nullptr;
}

int XMLParse::childCount(xmlNode* parent, const QByteArray& name) const
{
    if (!parent)
        return 0;
    QByteArray wanted = name.isNull() ? QByteArray("*") : name;
    int count = 0;
    for (xmlNode* c = parent->children; c; c = c->next)
        count += matches(c, wanted);
    return count;
}

bool XMLParse::nodeName(xmlNode* node, QByteArray& out) const
{
    if (!node)
        return false;
    out = node->name ? QByteArray(reinterpret_cast<const char*>(node->name)) : QByteArray("");
    return true;
}

bool XMLParse::nodeText(xmlNode* node, QByteArray& out) const
{
    if (!node)
        return false;
    // libxml2 allocates this string, so it is copied and then released with xmlFree.
    xmlChar* content = xmlNodeGetContent(node);
    if (!content)
        return false;
    out = QByteArray(reinterpret_cast<const char*>(content));
    xmlFree(content);
    return true;
}

int XMLParse::attributeCount(xmlNode* node) const
{
    // The attribute list is read from element nodes only; other node types report none.
    if (!node || node->type != XML_ELEMENT_NODE)
        return 0;
    int count = 0;
    for (xmlAttr* a = node->properties; a; a = a->next)
        ++count;
    return count;
}

bool XMLParse::attributeAt(xmlNode* node, int index, QByteArray& name, QByteArray& value) const
{
    if (!node || node->type != XML_ELEMENT_NODE || index < 0)
        return false;
    xmlAttr* a = node->properties;
    // Walks the linked list; an index past the end leaves a null and returns false with the
    // outputs untouched.
    for (int i = 0; a && i < index; ++i)
        a = a->next;
    if (!a)
        return false;
    name = QByteArray(reinterpret_cast<const char*>(a->name));
    // An attribute is itself a libxml2 node, so its value is read as node content.
    xmlChar* content = xmlNodeGetContent(reinterpret_cast<xmlNode*>(a));
    value = content ? QByteArray(reinterpret_cast<const char*>(content)) : QByteArray("");
    xmlFree(content);
    return true;
}

bool XMLParse::attribute(xmlNode* node, const QByteArray& name, QByteArray& value) const
{
    if (!node || name.isNull())
        return false;
    xmlChar* content = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name.constData()));
    // An absent attribute also returns true with an empty value; false means only a null node or
    // name. Callers cannot tell absent from empty here.
    value = content ? QByteArray(reinterpret_cast<const char*>(content)) : QByteArray("");
    xmlFree(content);
    return true;
}
