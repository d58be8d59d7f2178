// Reading a file's text: nesting deeper than a client's file needs is
// refused before TinyXML, which parses nested elements by recursion, reads
// it; and the walk that finds it steps where TinyXML's parser steps.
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

    // A text nested deeper than a client's file can need is refused, with
    // the line of the first element too deep; up to the limit it loads.
    void deepNestingIsRefused_data()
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
    }
    void deepNestingIsRefused()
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
