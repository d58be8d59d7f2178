// Reading a file's text: nesting deeper than a client's file needs, and an
// element with more attributes than one needs, are refused before TinyXML,
// which parses nested elements by recursion and looks each attribute up
// among those before it, reads them; and the walk that finds them steps
// where TinyXML's parser steps.
// Printing it: our printer writes what TinyXML's own writes, also with
// nodes of another tree printed in an element.
#include "document/xmlnesting.h"
#include "document/xmlprinter.h"
#include "document/xmltext.h"

#include <QElapsedTimer>
#include <QTest>

#include <tinyxml.h>

#include <string>
#include <utility>
#include <vector>

using namespace kestrova;

namespace {

// How deep the elements of a parsed (or partly parsed) tree nest.
int TreeDepth(const TiXmlNode& top)
{
    int deepest = 0;
    std::vector<std::pair<const TiXmlNode*, int>> todo{{&top, 0}};
    while (!todo.empty()) {
        const auto [node, depth] = todo.back();
        todo.pop_back();
        deepest = std::max(deepest, depth);
        for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
            if (child->ToElement())
                todo.push_back({child, depth + 1});
        }
    }
    return deepest;
}

// The first element, in the order of the text, of those TinyXML gave the
// most attributes in a parsed (or partly parsed) tree, and their number;
// null when none has any.
const TiXmlElement* MostAttributes(const TiXmlNode& top, int& most)
{
    most = 0;
    const TiXmlElement* first = nullptr;
    std::vector<const TiXmlNode*> todo{&top};
    while (!todo.empty()) {
        const TiXmlNode* node = todo.back();
        todo.pop_back();
        if (const TiXmlElement* element = node->ToElement()) {
            int count = 0;
            for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
                ++count;
            if (count > most) {
                most = count;
                first = element;
            }
        }
        for (const TiXmlNode* child = node->LastChild(); child; child = child->PreviousSibling())
            todo.push_back(child);
    }
    return first;
}

std::string Repeated(const std::string& part, int count)
{
    std::string out;
    out.reserve(part.size() * std::size_t(count));
    for (int i = 0; i < count; ++i)
        out += part;
    return out;
}

// `depth` elements, each opened on a line of its own, closed on one line.
std::string Nested(int depth, const std::string& lineEnd)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>" + lineEnd + Repeated("<e>" + lineEnd, depth)
         + Repeated("</e>", depth) + lineEnd;
}

// `count` attributes, a0="1" and on, each after `gap`.
std::string Attributes(int count, const std::string& gap = " ")
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += gap + "a" + std::to_string(i) + "=\"1\"";
    return out;
}

// An empty element with them.
std::string WithAttributes(int count, const std::string& gap = " ")
{
    return "<e" + Attributes(count, gap) + "/>";
}

} // namespace

class TestXmlText : public QObject
{
    Q_OBJECT

private slots:
    // The walk counts the depth TinyXML reaches, no more and no less,
    // where TinyXML reads a '<' as something else than a tag or steps over
    // one, and where it stops at an error.
    void walkSeesTheDepthTinyXmlReaches_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<int>("depth");   // as a check of the rows: TinyXML's

        const QByteArray utf8Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
        QTest::newRow("plain") << QByteArray("<a><b><c/></b><b/></a>") << false << 3;
        QTest::newRow("tags in a comment") << QByteArray("<a><!-- <b><c> --></a>") << false << 1;
        QTest::newRow("tags in CDATA") << QByteArray("<a><![CDATA[<b><c>]]></a>") << false << 1;
        QTest::newRow("tags in quoted attribute values")
            << QByteArray("<a x='<b>' y=\"<c>\"><d/></a>") << false << 2;
        QTest::newRow("a processing instruction ends at its first '>'")
            << QByteArray("<a><?pi <b> ?><c/></a>") << false << 2;
        QTest::newRow("'>' quoted in the declaration")
            << QByteArray("<?xml version=\"1>\" ?><a><b/></a>") << false << 2;
        QTest::newRow("a document type declaration ends at its first '>'")
            << QByteArray("<!DOCTYPE a [<!ELEMENT a ANY>]><a><b/></a>") << false << 0;
        QTest::newRow("an end tag at the top is skipped") << QByteArray("</x><a><b/></a>") << false << 2;
        QTest::newRow("names from bytes above 127")
            << QByteArray("<\xC3\xA9><\xC3\xA9/></\xC3\xA9>") << false << 2;
        QTest::newRow("a character reference steps over an end tag")
            << QByteArray("<a>&#x</a>x41;<b><c/></b></a>") << false << 3;
        QTest::newRow("a decimal reference steps over tags")
            << QByteArray("<a>&#<b><c>#65;</a>") << false << 1;
        QTest::newRow("a bad reference stops the parse") << QByteArray("<a>&#x</a>z;<b><c/></b></a>") << false << 1;
        QTest::newRow("UTF-8: a lead byte steps over the '<' of an end tag")
            << utf8Declaration + "<a>\xC3</a><a>\xC3</a><a>\xC3</a></a>" << false << 3;
        QTest::newRow("UTF-8 by the caller's word") << QByteArray("<a>\xC3</a><a>\xC3</a><a>") << true << 3;
        QTest::newRow("UTF-8 by a byte-order mark")
            << QByteArray("\xEF\xBB\xBF<a>\xC3</a><a>\xC3</a><a>") << false << 3;
        QTest::newRow("UTF-8 declared through a character reference")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF&#45;8\"?><a>\xC3</a><a>\xC3</a><a>") << false << 3;
        QTest::newRow("Latin-1: every '<' counts")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xC3</a><a>\xC3</a><a/>") << false << 1;
        QTest::newRow("no declaration: every '<' counts") << QByteArray("<a>\xC3</a><a>\xC3</a>") << false << 1;
        QTest::newRow("UTF-8: a lead byte steps over a closing quote")
            << utf8Declaration + "<a x=\"\xC3\"><b>\"><c/></a>" << false << 2;
        QTest::newRow("a declaration inside an element changes nothing")
            << QByteArray("<a><?xml encoding=\"UTF-8\"?>\xC3</a><b/>") << false << 1;
        QTest::newRow("mismatched end tag stops the parse") << QByteArray("<a><b></a><c><d><e>") << false << 2;
        QTest::newRow("a repeated attribute stops the parse") << QByteArray("<a><b x='1' x='2'><c><d>") << false << 2;
        QTest::newRow("text at the top stops the parse") << QByteArray("<a/>text<b><c><d></d></c></b>") << false << 1;
        QTest::newRow("unclosed") << QByteArray("<a><b><c><d>") << false << 4;
        QTest::newRow("unterminated comment") << QByteArray("<a><b><!-- <c><d>") << false << 2;
        QTest::newRow("text ends inside a UTF-8 sequence") << utf8Declaration + "<a><b>\xF0" << false << 2;
    }
    void walkSeesTheDepthTinyXmlReaches()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, utf8);
        QFETCH(int, depth);

        std::string padded = text.toStdString();
        padded.append(8, '\0');
        TiXmlDocument document;
        document.Parse(padded.c_str(), nullptr, utf8 ? TIXML_ENCODING_UTF8 : TIXML_DEFAULT_ENCODING);
        const int reached = TreeDepth(document);
        QVERIFY2(reached == depth, qPrintable(QString("TinyXML reaches %1, the row says %2").arg(reached).arg(depth)));

        QVERIFY2(FindDeepNesting(padded.c_str(), utf8, reached) == std::string::npos,
                 "the walk sees an element deeper than TinyXML reaches");
        if (reached > 0) {
            QVERIFY2(FindDeepNesting(padded.c_str(), utf8, reached - 1) != std::string::npos,
                     "the walk misses the deepest element TinyXML reaches");
        }
    }

    // The walk counts the attributes TinyXML gives an element, no more and
    // no fewer: what reads like an attribute elsewhere is none, and a
    // repeated or malformed attribute stops the parse.
    void walkSeesTheAttributesTinyXmlReads_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<int>("attributes");   // as a check of the rows: TinyXML's most in one element

        const QByteArray utf8Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
        QTest::newRow("counted per element") << QByteArray("<a x='1'><b y='1' z='2'/><c w='1'/></a>") << false << 2;
        QTest::newRow("the same names on sibling elements")
            << QByteArray("<a><b x='1' y='2'/><b x='1' y='2'/></a>") << false << 2;
        QTest::newRow("'=' and '>' in quoted values")
            << QByteArray("<a x='=>' y=\"p=q>r\" z='\"=\"'><b/></a>") << false << 3;
        QTest::newRow("'=' in an unquoted value") << QByteArray("<a x=p=q y=2/>") << false << 2;
        QTest::newRow("'=' in text") << QByteArray("<a x='1'>y=1 z=2 w=3</a>") << false << 1;
        QTest::newRow("attributes in a comment")
            << QByteArray("<a x='1'><!-- <b y='1' z='2' w='3'/> --></a>") << false << 1;
        QTest::newRow("attributes in CDATA")
            << QByteArray("<a x='1'><![CDATA[<b y='1' z='2' w='3'/>]]></a>") << false << 1;
        QTest::newRow("attributes of the declaration")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><a x='1'/>") << false << 1;
        QTest::newRow("attributes in a processing instruction and a document type")
            << QByteArray("<!DOCTYPE a y='1' z='2'><a><?pi y='1' z='2' w='3'?></a>") << false << 0;
        QTest::newRow("a repeated attribute stops the parse")
            << QByteArray("<a x='1' y='2' x='3' z='4' w='5'/>") << false << 2;
        QTest::newRow("an attribute without a value stops the parse")
            << QByteArray("<a x='1' y z='2' w='3'/>") << false << 1;
        QTest::newRow("many attributes")
            << QByteArray::fromStdString("<r>" + WithAttributes(40) + "</r>") << false << 40;
        QTest::newRow("an early attribute repeated among many")
            << QByteArray::fromStdString("<r><e" + Attributes(30) + " a3='2' b='3'/></r>") << false << 30;
        QTest::newRow("a late attribute repeated among many")
            << QByteArray::fromStdString("<r><e" + Attributes(100) + " a25='2' b='3'/></r>") << false << 100;
        QTest::newRow("UTF-8: a lead byte steps over a closing quote")
            << utf8Declaration + "<a x=\"\xC3\" y=\"1\" z=\"2\"/>" << false << 1;
        QTest::newRow("no declaration: every quote counts")
            << QByteArray("<a x=\"\xC3\" y=\"1\" z=\"2\"/>") << false << 3;
    }
    void walkSeesTheAttributesTinyXmlReads()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, utf8);
        QFETCH(int, attributes);

        std::string padded = text.toStdString();
        padded.append(8, '\0');
        TiXmlDocument document;
        document.Parse(padded.c_str(), nullptr, utf8 ? TIXML_ENCODING_UTF8 : TIXML_DEFAULT_ENCODING);
        int most = 0;
        const TiXmlElement* widest = MostAttributes(document, most);
        QVERIFY2(most == attributes,
                 qPrintable(QString("TinyXML reads %1, the row says %2").arg(most).arg(attributes)));

        // A depth limit the text keeps to.
        const int depth = TreeDepth(document);
        QVERIFY2(FindExcess(padded.c_str(), utf8, depth, most).kind == XmlExcess::Kind::None,
                 "the walk sees more attributes than TinyXML reads");
        if (most > 0) {
            const XmlExcess excess = FindExcess(padded.c_str(), utf8, depth, most - 1);
            QVERIFY2(excess.kind == XmlExcess::Kind::Attributes, "the walk misses the attributes TinyXML reads");
            // The rows have one line, and one byte a character before the
            // element: TinyXML's column is the offset.
            QVERIFY2(int(excess.offset) + 1 == widest->Column(),
                     qPrintable(QString("the walk places the element at %1, TinyXML at column %2")
                                    .arg(excess.offset).arg(widest->Column())));
        }
    }

    // A text nested deeper than a client's file can need, or with an
    // element of more attributes than one can need, is refused, with the
    // line of the first such element; up to the limits it loads.
    void excessIsRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("refusal");   // empty: it parses

        QTest::newRow("at the limit") << QByteArray::fromStdString(Nested(kMaxNesting, "\n")) << "";
        QTest::newRow("one level more, LF")
            << QByteArray::fromStdString(Nested(kMaxNesting + 1, "\n"))
            << QString("nested too deeply at line %1").arg(kMaxNesting + 2);
        QTest::newRow("one level more, CR LF")
            << QByteArray::fromStdString(Nested(kMaxNesting + 1, "\r\n"))
            << QString("nested too deeply at line %1").arg(kMaxNesting + 2);
        QTest::newRow("one level more, CR")
            << QByteArray::fromStdString(Nested(kMaxNesting + 1, "\r"))
            << QString("nested too deeply at line %1").arg(kMaxNesting + 2);
        QTest::newRow("40,000 levels on one line")
            << QByteArray::fromStdString(Repeated("<a>", 40000) + Repeated("</a>", 40000)) << "nested too deeply at line 1";
        QTest::newRow("deep but malformed from the start")
            << QByteArray::fromStdString("<a x=y'>" + Repeated("<a>", 40000)) << "";
        QTest::newRow("many elements side by side")
            << QByteArray::fromStdString("<cc_config>" + Repeated("<options><a><b>1</b></a></options>", 20000)
                                         + "</cc_config>")
            << "";

        const QString tooMany = QString("more than %1 attributes in one element at line %2").arg(kMaxAttributes);
        QTest::newRow("attributes at the limit")
            << QByteArray::fromStdString("<cc_config>\n" + WithAttributes(kMaxAttributes) + "\n</cc_config>") << "";
        QTest::newRow("one attribute more, each on a line of its own: the element's line")
            << QByteArray::fromStdString("<cc_config>\r\n" + WithAttributes(kMaxAttributes + 1, "\r\n ")
                                         + "\r\n</cc_config>")
            << tooMany.arg(2);
        QTest::newRow("many elements at the limit")
            << QByteArray::fromStdString("<cc_config>" + Repeated(WithAttributes(kMaxAttributes), 20) + "</cc_config>")
            << "";
        QTest::newRow("100,000 attributes on one line")
            << QByteArray::fromStdString("<cc_config>" + WithAttributes(100000) + "</cc_config>") << tooMany.arg(1);
        QTest::newRow("'=' and '>' in quoted values, comments, CDATA and text")
            << QByteArray::fromStdString("<cc_config x='" + Repeated("=>", 300) + "' y=\"" + Repeated("=>", 300)
                                         + "\">" + Repeated("<!-- a=1 -->", 300) + "<![CDATA["
                                         + Repeated(" a=1", 300) + "]]>" + Repeated("a=1 ", 300) + "</cc_config>")
            << "";
        QTest::newRow("too many attributes, then too deep")
            << QByteArray::fromStdString("<r>\n" + WithAttributes(kMaxAttributes + 1) + "\n" + Repeated("<a>", 40000))
            << tooMany.arg(2);
        QTest::newRow("too deep, then too many attributes")
            << QByteArray::fromStdString(Repeated("<a>\n", kMaxNesting + 1) + WithAttributes(kMaxAttributes + 1))
            << QString("nested too deeply at line %1").arg(kMaxNesting + 1);
        QTest::newRow("too many attributes in an element too deep")
            << QByteArray::fromStdString(Repeated("<a>\n", kMaxNesting) + WithAttributes(kMaxAttributes + 1))
            << QString("nested too deeply at line %1").arg(kMaxNesting + 1);
        QTest::newRow("too many attributes but malformed before")
            << QByteArray::fromStdString("<a x=y'>\n" + WithAttributes(100000)) << "";
    }
    void excessIsRefused()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, refusal);
        TiXmlDocument document;
        std::string why = "(not set)";
        const bool parsed = ParseText(document, text.toStdString(), false, why);
        QCOMPARE(QString::fromStdString(why), refusal);
        if (!refusal.isEmpty()) {
            QVERIFY2(!parsed, "refused, yet parsed");
            QVERIFY2(!document.FirstChild(), "a refused text leaves no tree");
        } else if (!parsed) {
            QVERIFY2(document.Error(), "neither parsed nor refused nor malformed");
        }
    }

    // Every kind of node, and the cases where TinyXML's printer puts a
    // text on the line of its element or not.
    void printsAsTinyXml_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("declaration, comment, unknown around the root")
            << QByteArray("<?xml version=\"1.0\" standalone=\"yes\"?><!-- before --><!DOCTYPE x><r/><!--after-->");
        QTest::newRow("empty elements, attributes with quotes")
            << QByteArray("<r a=\"1\" b='say \"hi\"'><e/><f x=\"&amp;&lt;\"></f></r>");
        QTest::newRow("a text alone on its element's line") << QByteArray("<r><e>v &amp; &lt;w&gt; 'q'</e></r>");
        QTest::newRow("text beside elements") << QByteArray("<r>one<e>1</e>two<f/>three</r>");
        QTest::newRow("CDATA alone and beside text")
            << QByteArray("<r><c><![CDATA[a<b]]></c><d>x<![CDATA[y]]></d></r>");
        QTest::newRow("control characters and references")
            << QByteArray("<r><e>a&#x9;b&#xA;c&#x41;</e><f>&#x26;amp;</f></r>");
        QTest::newRow("multi-line comment nested")
            << QByteArray("<r><s><t><!-- line one\n   line two --></t></s></r>");
        QTest::newRow("UTF-8 text and names") << QByteArray("<r><\xC3\xA9l\xC3\xA9>\xE2\x82\xAC</\xC3\xA9l\xC3\xA9></r>");
    }
    void printsAsTinyXml()
    {
        QFETCH(QByteArray, text);
        TiXmlDocument document;
        QVERIFY2(ParseText(document, text.toStdString(), true), document.ErrorDesc());
        TiXmlPrinter theirs;
        theirs.SetIndent("    ");
        theirs.SetLineBreak("\n");
        document.Accept(&theirs);
        CXmlPrinter ours;
        const TiXmlNode* const nodes[] = {&document};
        QCOMPARE(QString::fromStdString(ours.Print(nodes)), QString::fromStdString(theirs.Str()));
    }

    // Nodes printed into an element from elsewhere print as if they had
    // been its children: on an empty element, as the only text (on the
    // element's line), and after children of its own; attributes likewise,
    // one of a name the element has taking its place.
    void printsOtherNodesAsChildren_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("other");
        QTest::newRow("into an empty element") << QByteArray("<r><s/></r>") << QByteArray("<k><a>1</a><!--c--></k>");
        QTest::newRow("a lone text") << QByteArray("<r><s/></r>") << QByteArray("<k>only text</k>");
        QTest::newRow("after own children") << QByteArray("<r><s><p>1</p></s></r>") << QByteArray("<k>t<a/></k>");
        QTest::newRow("after an own text") << QByteArray("<r><s>mine</s></r>") << QByteArray("<k><a/></k>");
        QTest::newRow("attributes, one replacing")
            << QByteArray("<r><s a=\"1\" b=\"2\"/></r>") << QByteArray("<k b=\"kept\" c=\"3\"><x/></k>");
        QTest::newRow("nothing to add") << QByteArray("<r><s><p/></s></r>") << QByteArray("<k/>");
    }
    void printsOtherNodesAsChildren()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, other);
        TiXmlDocument document, kept;
        QVERIFY(ParseText(document, target.toStdString(), true));
        QVERIFY(ParseText(kept, other.toStdString(), true));
        TiXmlElement* into = document.RootElement()->FirstChildElement();
        const TiXmlElement* from = kept.RootElement();

        std::vector<const TiXmlNode*> nodes;
        std::vector<const TiXmlAttribute*> attributes;
        for (const TiXmlNode* n = from->FirstChild(); n; n = n->NextSibling())
            nodes.push_back(n);
        for (const TiXmlAttribute* a = from->FirstAttribute(); a; a = a->Next())
            attributes.push_back(a);
        CXmlPrinter ours;
        ours.Append(*into, nodes, attributes);
        const TiXmlNode* const top[] = {&document};
        const std::string printed = ours.Print(top);

        // What TinyXML prints once the nodes are copied in.
        for (const TiXmlAttribute* a : attributes)
            into->SetAttribute(a->NameTStr(), a->ValueStr());
        for (const TiXmlNode* n : nodes)
            into->LinkEndChild(n->Clone());
        TiXmlPrinter theirs;
        theirs.SetIndent("    ");
        theirs.SetLineBreak("\n");
        document.Accept(&theirs);
        QCOMPARE(QString::fromStdString(printed), QString::fromStdString(theirs.Str()));
    }
};

QTEST_APPLESS_MAIN(TestXmlText)
#include "test_xmltext.moc"
