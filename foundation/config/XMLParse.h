#pragma once
#include <QByteArray>
#include <QString>

#include <libxml/tree.h>

// A thin layer over one libxml2 document. Files are parsed without network
// access and without entity expansion: a document that declares entities is
// refused. Node pointers belong to the document and die with it. Every
// operation on a node accepts null and then answers false, 0 or null.
class XMLParse {
public:
    XMLParse() = default;
    virtual ~XMLParse();
    XMLParse(const XMLParse&) = delete;
    XMLParse& operator=(const XMLParse&) = delete;

    // Replaces the document with the file's; false when the path is null or
    // the file is missing, not well-formed or declares entities.
    bool loadFile(const QString& path);
    bool loadMemory(const QByteArray& bytes);

    // With a null parent: the root element when it has the name. Else the
    // index-th child (from 0) with the name; "*" matches every child that is
    // not text.
    xmlNode* child(xmlNode* parent, const QByteArray& name, int index) const;
    // A null name counts as "*".
    int childCount(xmlNode* parent, const QByteArray& name) const;
    bool nodeName(xmlNode* node, QByteArray& out) const;
    // All text beneath the node, white space included.
    bool nodeText(xmlNode* node, QByteArray& out) const;
    int attributeCount(xmlNode* node) const;
    bool attributeAt(xmlNode* node, int index, QByteArray& name, QByteArray& value) const;
    // An absent attribute gives true and an empty value.
    bool attribute(xmlNode* node, const QByteArray& name, QByteArray& value) const;
    static void releaseNode(xmlNode*& node) { node = nullptr; }

private:
    bool adopt(xmlDoc* doc);
    xmlDoc* m_doc = nullptr;
};
