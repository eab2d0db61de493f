/*
 * Covers two layers of XML reading: XMLConfig, which loads a file into a tree searched by path and
 * name, and XMLParse, which hands out the xmlNode elements of a parsed document. The fixture
 * writes each document to a temporary directory and passes on its path. Several tests load into
 * the same config repeatedly, because what a load does to the earlier tree depends on how it ends:
 * success replaces it, a broken file keeps it and a null path empties it.
 */
#include "foundation/config/XMLConfig.h"
#include "foundation/config/XMLParse.h"
#include "tests/foundation/files/FileTestSupport.h"

#include <gtest/gtest.h>

using filetest::q;
using filetest::writeBytes;

namespace {

class XMLConfigTest : public ::testing::Test {
protected:
    // Using a name again overwrites the earlier file, as the loop over "e.xml" does.
    QString file(const char* name, const std::string& text)
    {
        writeBytes(m_dir.file(name), text);
        return q(m_dir.file(name));
    }
    // A null result from value becomes the marker text, so a missing entry can be told from one
    // that is present but empty.
    static QByteArray valueOr(XMLConfig& config, const char* path, const char* name, const char* missing = "<none>")
    {
        const QByteArray* v = config.value(path, name);
        return v ? *v : QByteArray(missing);
    }
    testsupport::TempDir m_dir;
};

TEST_F(XMLConfigTest, LooksUpTextsByPath)
{
    XMLConfig config;
    ASSERT_TRUE(config.load(file("l.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Configures><Text><ok>OK</ok><cancel>\xE5\x8F\x96\xE6\xB6\x88</cancel><sp> a\n b </sp></Text></Configures>")));
    // Paths start below the root element, so "Text" is a child of Configures, and a leading "/"
    // makes no difference. An empty name asks for the text of the node at the path itself, which
    // is how "Text/sp" returns its spaces and line break unchanged. Empty path and name together
    // mean the root.
    const struct {
        const char* path;
        const char* name;
        const char* expected;
    } cases[] = {
        {"Text", "ok", "OK"},
        {"/Text", "ok", "OK"},
        {"Text", "cancel", "\xE5\x8F\x96\xE6\xB6\x88"},
        {"Text/sp", "", " a\n b "},
        {"Text", "missing", "<none>"},
        {"Nothing", "ok", "<none>"},
        {"", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(valueOr(config, c.path, c.name), QByteArray(c.expected)) << c.path << " " << c.name;
    EXPECT_EQ(config.findNode("Text/nothing", false), nullptr);
    EXPECT_EQ(config.value("Text/nothing", ""), nullptr) << "value creates nothing";
    // With true, findNode adds the missing node. This call comes last because it changes the tree
    // that the checks above rely on.
    EXPECT_NE(config.findNode("Text/created", true), nullptr);
}

TEST_F(XMLConfigTest, RootNameMismatchAndBrokenFilesKeepTheOldTree)
{
    XMLConfig config;
    ASSERT_TRUE(config.load(file("a.xml", "<Skin><Name>first</Name></Skin>"), "Skin"));
    // The three failures differ: a well-formed file with another root name, a file with mismatched
    // tags, and a path where no file exists.
    EXPECT_FALSE(config.load(file("b.xml", "<Other><Name>second</Name></Other>"), "Skin"));
    EXPECT_FALSE(config.load(file("c.xml", "<Skin><Name>broken</Skin>"), "Skin"));
    EXPECT_FALSE(config.load(q(m_dir.file("missing.xml")), "Skin"));
    EXPECT_EQ(valueOr(config, "", "Name"), QByteArray("first"));
    EXPECT_FALSE(config.load(QString(), "Skin"));
    EXPECT_TRUE(config.root().children.empty()) << "a null path empties the tree";
}

TEST_F(XMLConfigTest, SameNameSiblingsMerge)
{
    XMLConfig config;
    ASSERT_TRUE(config.load(file("m.xml",
        "<Configures><item a=\"1\" b=\"2\"><x>1</x></item><item b=\"3\" c=\"4\"><y>2</y></item></Configures>")));
    XMLConfigNode* item = config.findNode("item");
    ASSERT_NE(item, nullptr);
    // Attributes are merged in document order and the later one wins: b is 2 from the first item,
    // then 3 from the second, while a and c each come from one item only. The children x and y end
    // up under the one merged node.
    EXPECT_EQ(item->attributes, (std::map<QByteArray, QByteArray>{{"a", "1"}, {"b", "3"}, {"c", "4"}}));
    EXPECT_EQ(item->children.size(), 2u);
    EXPECT_EQ(valueOr(config, "item", "x"), QByteArray("1"));
    EXPECT_EQ(valueOr(config, "item", "y"), QByteArray("2"));
}

TEST_F(XMLConfigTest, TextVersusACommentChild)
{
    XMLConfig config;
    ASSERT_TRUE(config.load(file("t.xml", "<Configures><plain>just text</plain><mixed>text<!-- note --></mixed></Configures>")));
    EXPECT_EQ(valueOr(config, "plain", ""), QByteArray("just text"));
    // The comment becomes a child node named "comment", and the element's own text then reads as
    // empty. Adding a comment beside a text in a configuration file therefore changes its value.
    EXPECT_EQ(valueOr(config, "mixed", ""), QByteArray(""));
    EXPECT_NE(config.findNode("mixed/comment"), nullptr);
}

TEST_F(XMLConfigTest, ASecondLoadReplacesTheWholeTree)
{
    XMLConfig config;
    ASSERT_TRUE(config.load(file("1.xml", "<Configures><a>1</a><b>2</b></Configures>")));
    ASSERT_TRUE(config.load(file("2.xml", "<Configures><a>3</a></Configures>")));
    EXPECT_EQ(valueOr(config, "", "a"), QByteArray("3"));
    // Merging applies to siblings within one file; b from the first load does not carry over into
    // the second.
    EXPECT_EQ(valueOr(config, "", "b"), QByteArray("<none>"));
}

TEST_F(XMLConfigTest, EntitiesAndExternalReferencesAreRefused)
{
    // In the first document b stands for four times a, 40 characters in all; in the second the
    // entity names a local file as its source. Both declare entities inside the document, and then
    // the whole load fails.
    const char* documents[] = {
        "<?xml version=\"1.0\"?><!DOCTYPE Configures [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
        "<Configures><x>&b;</x></Configures>",
        "<?xml version=\"1.0\"?><!DOCTYPE Configures [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]>"
        "<Configures><x>&secret;</x></Configures>",
    };
    for (const char* text : documents) {
        XMLConfig config;
        EXPECT_FALSE(config.load(file("e.xml", text))) << text;
        EXPECT_TRUE(config.root().children.empty()) << text;
    }
    // An external DTD is never fetched; its entities stay unexpanded.
    XMLConfig external;
    ASSERT_TRUE(external.load(file("x.xml",
        "<?xml version=\"1.0\"?><!DOCTYPE Configures SYSTEM \"http://127.0.0.1:1/x.dtd\"><Configures><x>&ext;</x></Configures>")));
    EXPECT_EQ(valueOr(external, "", "x"), QByteArray(""));
    XMLConfig plain;
    // The predefined &amp; and numeric references need no declaration and are still decoded:
    // hexadecimal 41 is 65, the letter A.
    ASSERT_TRUE(plain.load(file("p.xml", "<Configures><x>a &amp; b &#x41;</x></Configures>")));
    EXPECT_EQ(valueOr(plain, "", "x"), QByteArray("a & b A"));
}

TEST_F(XMLConfigTest, ParseNodesAndAttributes)
{
    XMLParse parse;
    EXPECT_EQ(parse.child(nullptr, "r", 0), nullptr) << "no document";
    EXPECT_FALSE(parse.loadFile(QString()));
    ASSERT_TRUE(parse.loadFile(file("n.xml", "<r k=\"v\" j=\"w\"><c>1</c>\n<d/><c>2</c></r>")));
    // A null parent asks for the root element, and the name must match it, as "other" shows below.
    xmlNode* root = parse.child(nullptr, "r", 0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(parse.child(nullptr, "other", 0), nullptr);
    EXPECT_EQ(parse.childCount(root, "c"), 2);
    EXPECT_EQ(parse.childCount(root, QByteArray()), 3) << "text between elements is not counted";
    QByteArray text;
    // The index counts only elements of the given name: the children are c, d, c, so index 1 is
    // the second c and index 2 is past the end.
    ASSERT_TRUE(parse.nodeText(parse.child(root, "c", 1), text));
    EXPECT_EQ(text, QByteArray("2"));
    EXPECT_EQ(parse.child(root, "c", 2), nullptr);
    EXPECT_EQ(parse.attributeCount(root), 2);
    QByteArray name, value;
    ASSERT_TRUE(parse.attributeAt(root, 1, name, value));
    EXPECT_EQ(name + "=" + value, QByteArray("j=w"));
    EXPECT_FALSE(parse.attributeAt(root, 2, name, value));
    // Filled beforehand to show that an absent attribute clears the output yet still returns true.
    // False is returned for a null node.
    value = "x";
    EXPECT_TRUE(parse.attribute(root, "absent", value));
    EXPECT_EQ(value, QByteArray(""));
    EXPECT_FALSE(parse.attribute(nullptr, "k", value));
    EXPECT_FALSE(parse.nodeName(nullptr, name));
    xmlNode* held = root;
    XMLParse::releaseNode(held);
    EXPECT_EQ(held, nullptr);
}

} // namespace
