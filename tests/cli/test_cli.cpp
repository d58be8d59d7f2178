// kestrova-cli: its commands run in-process on small files, the built
// program on the fuzzer's corpus, and the completion script in bash.
#include "cli/command.h"
#include "runcli.h"
#include "cli/optionset.h"
#include "document/configdocument.h"
#include "rpc/standin.h"
#include "support/files.h"
#include "support/lineend.h"
#include "support/pagefixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <tinyxml.h>

#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestrova;
using namespace kestrova::cli;
using namespace kestrova::test;

namespace {

// The build passes this path in. The tests read this file or copy it and leave it as it is:
// setThenShowIsWhatTheWindowSaves() edits a copy, while pushRows() and
// everyWrittenElementHasAName() just load it. The latter needs every option to be set in it, so a
// new option has to be added there too.
const QString kFullFixture = QStringLiteral(KESTROVA_FULL_FIXTURE);
// In a row of invocations() this marker does two jobs. As the `file` column it keeps the fixture
// from being written, and with a null `after` it is also the expected content at the end, so the
// row then proves that the command created no file.
const QByteArray kNoFile = "(no file)";   // what ReadAll gives for a missing file

// Puts kEol after every line, the last one included, so the result ends in a line end as a saved
// file does. Expected files are built with it instead of with "\n" so that they follow whatever
// line end the support code defines for saving.
QByteArray Lines(std::initializer_list<const char*> lines)
{
    QByteArray out;
    for (const char* line : lines)
        out += QByteArray(line) + kEol;
    return out;
}

// Not in the saved form: one line, other order, a name given twice.
const QByteArray kValid = "<cc_config><log_flags><task>0</task><cpu_sched>1</cpu_sched></log_flags>"
                          "<options><ncpus>4</ncpus><exclusive_app>vlc</exclusive_app>"
                          "<exclusive_app>mplayer</exclusive_app>"
                          "<proxy_info><http_user_passwd>pw</http_user_passwd>"
                          "<http_server_name>proxy.lan</http_server_name></proxy_info></options></cc_config>";

// kValid as the editor saves it.
const QByteArray kSaved = Lines({
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>",
    "<cc_config>",
    "    <log_flags>",
    "        <cpu_sched>1</cpu_sched>",
    "        <task>0</task>",
    "    </log_flags>",
    "    <options>",
    "        <exclusive_app>vlc</exclusive_app>",
    "        <exclusive_app>mplayer</exclusive_app>",
    "        <ncpus>4</ncpus>",
    "        <proxy_info>",
    "            <http_server_name>proxy.lan</http_server_name>",
    "            <http_user_passwd>pw</http_user_passwd>",
    "        </proxy_info>",
    "    </options>",
    "</cc_config>",
});

// The saved form of a file without settings: both sections are present but empty. It stands for
// the start state, so unsetting an option in it changes nothing, and a set on it shows just the
// elements that this set added.
const QByteArray kDefaults = Lines({
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>",
    "<cc_config>",
    "    <log_flags />",
    "    <options />",
    "</cc_config>",
});

// A web address the Text page loads but refuses to write.
const QByteArray kRefusedInFile =
    "<cc_config><options><network_test_url>ftp://x</network_test_url><ncpus>2</ncpus></options></cc_config>";
// What show prints for kRefusedInFile: the refused address is gone and <ncpus> stays. A save of
// the same file does not produce this text, because set and push stop on the refused value instead
// of dropping it.
const QByteArray kRefusedDropped = Lines({
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>",
    "<cc_config>",
    "    <log_flags />",
    "    <options>",
    "        <ncpus>2</ncpus>",
    "    </options>",
    "</cc_config>",
});

// Two GPU exclusions and a coproc with a child the page keeps in its hidden cell.
const QByteArray kGpus = "<cc_config><options><exclude_gpu><url>https://a.org/</url><device_num>1</device_num>"
                         "</exclude_gpu><exclude_gpu><url>https://b.org/</url><type>ATI</type><app>x\\y</app>"
                         "</exclude_gpu><coproc><type>asic</type><req_secs>2</req_secs></coproc></options></cc_config>";

// Both <log_flags> and <cc_config> are left open. The commands that load the file stop at the
// parse error, while a plain check goes on and reports two findings: the file that is not
// well-formed and the section that is not closed.
const QByteArray kMalformed = "<cc_config><log_flags><task>1</task>";

// For the check: a flag 7.20 does not know, an option read at start only.
const QByteArray kCheck = "<cc_config>\n"
                          "<log_flags><gui_rpc_msg_debug>1</gui_rpc_msg_debug></log_flags>\n"
                          "<options><no_gpus>1</no_gpus></options>\n"
                          "</cc_config>\n";
const QString kTooNew = "line 2: log_flags.gui_rpc_msg_debug: ignored: <gui_rpc_msg_debug> is read by clients since 8.3; "
                        "client 7.20.5 does not know it: the client ignores it, saying so on its standard error "
                        "only. Update the client, or remove the element.\n";
const QString kNoGpus = "The client applies <no_gpus> only when it starts; telling it to re-read the file leaves it "
                        "as it was. Restart the client after saving.";
// A flag the client ignores and the pages write as 0.
const QByteArray kFlagTrue = "<cc_config><log_flags><task>true</task></log_flags></cc_config>";

// A port on 127.0.0.1 on which nothing listens.
quint16 ClosedPort()
{
    // Port 0 lets the system pick a free port. The number has to be read while the server is still
    // listening; the return value is taken before the destructor closes the socket, so the caller
    // gets a port that was just given up.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();   // closed when `server` goes
}

// The times of result lines, which vary, as "T".
QString WithoutTimes(QString text)
{
    // Matches a time in brackets with exactly two decimals, so "(0.03 s)" becomes "(T s)", the
    // form the expected rows are written in. A time printed in any other format stays as it is and
    // makes the comparison fail.
    static const QRegularExpression time(QStringLiteral("\\(\\d+\\.\\d\\d s\\)"));
    return text.replace(time, QStringLiteral("(T s)"));
}

// The elements a rendered file holds, as option names.
// The elements of `parent` and below by path; an element that is an
// option of `options` (a table's row) counts whole.
void CollectNames(const TiXmlElement& parent, const QString& prefix, const QStringList& options, QSet<QString>& out)
{
    // Walks the child elements and goes down just where an element has children and its path is no
    // option. <proxy_info> is such a group, so its children come out as
    // "options.proxy_info.http_server_name" and so on, while <exclude_gpu> is an option and is
    // added whole, without its <url>. Repeated elements fall together in the set.
    for (const TiXmlElement* e = parent.FirstChildElement(); e; e = e->NextSiblingElement()) {
        const QString name = prefix + QString::fromStdString(e->ValueStr());
        // The test for child elements comes first: a leaf is added whether or not it is a known
        // option. That lets an element without a name reach the result, where
        // everyWrittenElementHasAName() finds it as a difference.
        if (e->FirstChildElement() && !options.contains(name))
            CollectNames(*e, name + u'.', options, out);
        else
            out.insert(name);
    }
}

} // namespace

// Each private slot is one test that Qt Test finds by its signature; a slot whose name ends in
// _data fills the table of rows for the slot named before it. Most tests call the command line
// in-process through RunCli(). Those that need a real process, for time limits, concurrency,
// crashes or /proc, start the program at KESTROVA_CLI instead.
class TestCli : public QObject
{
    Q_OBJECT

private slots:
    // Each row: a file (kNoFile: none), a command line with %F for its
    // path, stdin, and what comes out; `after` is the file afterwards,
    // null when it must be as it was.
    void invocations_data()
    {
        // The rows below stream their values in the order of these columns, while invocations()
        // fetches them by name. A new column therefore has to be appended here and to every row,
        // or Qt Test stops on a row with missing or mistyped data.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QByteArray>("after");

        // Default-constructed and so null, which invocations() tells apart from an empty array
        // with isNull(). A row that expects an empty file afterwards must give QByteArray("") and
        // not this value.
        const QByteArray same;
        // show
        QTest::newRow("show: the saved form") << kValid << QStringList{"show", "--file", "%F"} << "" << 0
                                              << QString(kSaved) << "" << same;
        // The expected JSON is built from kDefaults by escaping quotes, carriage returns and line
        // feeds, so the row holds whichever line end kEol is. Here --file and its value are one
        // argument, which shows that %F is also replaced inside a longer word.
        QTest::newRow("show --json") << kDefaults << QStringList{"show", "--json", "--file=%F"} << "" << 0
                                     << "{\"content\":\"" + QString(kDefaults).replace("\"", "\\\"").replace("\r", "\\r").replace("\n", "\\n")
                                            + "\",\"file\":\"%F\"}\n"
                                     << "" << same;
        // The message goes to stderr, yet the status is 0 and stdout gets the rest of the file.
        // The set row on the same input, further down, ends with status 2.
        QTest::newRow("show: a refused value is left out, with the page's message")
            << kRefusedInFile << QStringList{"show", "--file", "%F"} << "" << 0 << QString(kRefusedDropped)
            << "Invalid <network_test_url> value: ftp://x\n" << same;
        // A GPU row the client would misread stops every save: show ends as
        // set does, printing no text that no save would write.
        QTest::newRow("show: a refused GPU row stops it, as it stops set")
            << QByteArray("<cc_config><options><exclude_gpu><url>https://a.org/</url><device_num>99</device_num>"
                          "</exclude_gpu></options></cc_config>")
            << QStringList{"show", "--file", "%F"} << "" << 2 << ""
            << "Invalid exclude_gpu value: row 1 (https://a.org/): device 99 is not a number from 0 to 63 or all\n"
            << same;
        // In this row, as in the failing rows after it, stdout must stay empty: a script that
        // reads the output of show gets either a whole file or nothing, with the reason on stderr
        // and status 2.
        QTest::newRow("show: malformed") << kMalformed << QStringList{"show", "--file", "%F"} << "" << 2 << ""
                                         << "Failed to load %F!\nError reading Element value. (at the end of the file)\n" << same;
        QTest::newRow("show: empty file") << QByteArray("") << QStringList{"show", "--file", "%F"} << "" << 2
                                          << "" << "Failed to load %F!\nThe file is empty.\n" << same;
        QTest::newRow("show: no root element") << QByteArray("<?xml version=\"1.0\"?>")
                                               << QStringList{"show", "--file", "%F"} << "" << 2 << ""
                                               << "Syntax error in cc_config.xml!\nThe file holds no element, so the "
                                                  "client runs on its defaults.\n" << same;
        QTest::newRow("show: no file") << kNoFile << QStringList{"show", "--file", "%F"} << "" << 2 << ""
                                       << "Failed to load %F!\nThere is no such file.\n" << same;
        QTest::newRow("show: an operand") << kValid << QStringList{"show", "--file", "%F", "log_flags.task"} << ""
                                          << 2 << "" << "show takes no operands: log_flags.task\n" << same;
        // The row names no file and RunCli() gives no data folder, yet the expected message is
        // about the option. Options are thus judged before the command asks which file to use.
        QTest::newRow("show: unknown option") << kValid << QStringList{"show", "--bogus"} << "" << 2 << ""
                                              << "Unknown option 'bogus'.\nTry 'kestrova-cli show --help'.\n"
                                              << same;

        // get
        QTest::newRow("get: values") << kValid
                                     << QStringList{"get", "--file", "%F", "log_flags.task", "options.ncpus",
                                                    "options.proxy_info.http_server_name", "options.exclusive_app",
                                                    "options.force_auth", "options.alt_platform"}
                                     << "" << 0 << "0\n4\nproxy.lan\nvlc,mplayer\nnone\n\n" << "" << same;
        // An option the file does not set is printed with its default and the mark "(default)".
        // Where the default has no value, as for max_file_xfers, nothing stands after the "=".
        // Without -v, as in the row above, the values come alone, one per line.
        QTest::newRow("get --verbose: defaults marked")
            << kValid << QStringList{"get", "-v", "--file", "%F", "log_flags.task", "log_flags.file_xfer",
                                     "options.ncpus", "options.max_file_xfers", "options.force_auth"}
            << "" << 0
            << "log_flags.task=0\nlog_flags.file_xfer=1 (default)\noptions.ncpus=4\n"
               "options.max_file_xfers= (default)\noptions.force_auth=none (default)\n"
            << "" << same;
        // The mask is eight asterisks although the password in kValid has two characters, so the
        // output does not give its length away. A password that is not set gives an empty line,
        // and the two cases can still be told apart.
        QTest::newRow("get: a password is masked")
            << kValid << QStringList{"get", "--file", "%F", "options.proxy_info.http_user_passwd",
                                     "options.proxy_info.socks5_user_passwd"}
            << "" << 0 << "********\n\n" << "" << same;
        // Values are JSON strings even for flags, "0" and not 0, and "default" says whether the
        // value comes from the file. The keys stand in alphabetical order, which the expected text
        // relies on.
        QTest::newRow("get --json") << kValid << QStringList{"get", "--json", "--file", "%F", "log_flags.task",
                                                             "log_flags.sched_ops"}
                                    << "" << 0
                                    << "{\"file\":\"%F\",\"options\":[{\"default\":false,\"name\":\"log_flags.task\","
                                       "\"value\":\"0\"},{\"default\":true,\"name\":\"log_flags.sched_ops\","
                                       "\"value\":\"1\"}]}\n"
                                    << "" << same;
        // One unknown name spoils the whole command: log_flags.task is valid, but its value is not
        // printed. The unknown names are reported in the order given. A group such as
        // options.proxy_info is no option, and here it gets no suggestion, while ncpus is matched
        // to its full name.
        QTest::newRow("get: unknown names") << kValid
                                            << QStringList{"get", "--file", "%F", "log_flags.tsk", "log_flags.task",
                                                           "options.proxy_info", "ncpus"}
                                            << "" << 2 << ""
                                            << "Unknown option name: log_flags.tsk\n"
                                               "Did you mean log_flags.task?\n"
                                               "Unknown option name: options.proxy_info\n"
                                               "Unknown option name: ncpus\n"
                                               "Did you mean options.ncpus?\n"
                                               "'kestrova-cli get' with no name lists every option.\n"
                                            << same;
        QTest::newRow("get: malformed") << kMalformed << QStringList{"get", "--file", "%F", "log_flags.task"} << ""
                                        << 2 << "" << "Failed to load %F!\nError reading Element value. (at the end of the file)\n" << same;

        // A table prints one line per row, with tabs between its NAME=VALUE cells and without the
        // cells that are empty. The child that has no column of its own comes out as XML in the
        // cell `kept`, so a row read with get still carries it. The lone backslash in x\y is
        // printed as it is.
        QTest::newRow("get: a table, one line per row")
            << kGpus << QStringList{"get", "--file", "%F", "options.exclude_gpu", "options.coproc"} << "" << 0
            << "url=https://a.org/\tdevice_num=1\nurl=https://b.org/\ttype=ATI\tapp=x\\y\n"
               "type=asic\tkept=<coproc><req_secs>2</req_secs></coproc>\n"
            << "" << same;
        // In JSON the value of a table is an array with one object per row instead of a string,
        // and an empty cell has no key. The four backslashes in the source are two in the output,
        // which is JSON for the single one in the file.
        QTest::newRow("get --json: a table's rows as objects")
            << kGpus << QStringList{"get", "--json", "--file", "%F", "options.exclude_gpu"} << "" << 0
            << "{\"file\":\"%F\",\"options\":[{\"default\":false,\"name\":\"options.exclude_gpu\",\"value\":["
               "{\"device_num\":\"1\",\"url\":\"https://a.org/\"},{\"app\":\"x\\\\y\",\"type\":\"ATI\","
               "\"url\":\"https://b.org/\"}]}]}\n"
            << "" << same;
        QTest::newRow("get --verbose: a table without rows")
            << kDefaults << QStringList{"get", "-v", "--file", "%F", "options.exclude_gpu"} << "" << 0
            << "options.exclude_gpu= (default)\n" << "" << same;

        // set
        QTest::newRow("set: saves the saved form") << kValid
                                                   << QStringList{"set", "--file", "%F", "log_flags.task=0"} << ""
                                                   << 0 << "saved: %F\n" << "" << kSaved;
        // Both values are already in the file and the file is already in the saved form, so
        // nothing is written. In the row above, the value is the same too, but kValid is not in
        // the saved form, and there the command does save.
        QTest::newRow("set: unchanged file left alone")
            << kSaved << QStringList{"set", "--json", "--file", "%F", "log_flags.task=0", "options.ncpus=4"} << ""
            << 0 << "{\"changed\":false,\"file\":\"%F\"}\n" << "" << same;
        QTest::newRow("set: unchanged, plain") << kSaved << QStringList{"set", "--file", "%F", "log_flags.cpu_sched=1"}
                                               << "" << 0 << "unchanged: %F\n" << "" << same;
        // The order on the command line has no effect on the file: log_flags.task is given last
        // and written first. The comma in exclusive_app separates two values, which become two
        // elements, and the nested option creates its <proxy_info> group.
        QTest::newRow("set: repeated values, a list item, a nested option")
            << kDefaults
            << QStringList{"set", "--json", "--file", "%F", "options.exclusive_app=vlc,mplayer",
                           "options.force_auth=digest", "options.proxy_info.http_server_port=3128",
                           "log_flags.task=0"}
            << "" << 0 << "{\"changed\":true,\"file\":\"%F\"}\n" << ""
            << Lines({"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", "<cc_config>", "    <log_flags>",
                      "        <task>0</task>", "    </log_flags>", "    <options>",
                      "        <exclusive_app>vlc</exclusive_app>", "        <exclusive_app>mplayer</exclusive_app>",
                      "        <force_auth>digest</force_auth>", "        <proxy_info>",
                      "            <http_server_port>3128</http_server_port>", "        </proxy_info>",
                      "    </options>", "</cc_config>"});
        // A save is all or nothing. The command reports both refused values, and the file keeps
        // its old content although ignore_ati_dev=0 is given along with them and draws no message.
        QTest::newRow("set: the page refuses on save")
            << kSaved
            << QStringList{"set", "--file", "%F", "options.client_download_url=ftp://x",
                           "options.max_event_log_lines=-4,5", "options.ignore_ati_dev=0"}
            << "" << 2 << ""
            << "Invalid <client_download_url> value: ftp://x\nInvalid <max_event_log_lines> value: -4,5\n" << same;
        // The assignment itself is fine; the refusal comes from a value the file held before.
        // Saving would lose that value, so an unrelated set ends with status 2 and leaves the file
        // as it was.
        QTest::newRow("set: a refused value already in the file")
            << kRefusedInFile << QStringList{"set", "--file", "%F", "log_flags.task=0"} << "" << 2 << ""
            << "Invalid <network_test_url> value: ftp://x\n" << same;
        // What the shell passes as bytes that are no UTF-8 arrives decoded
        // to U+FFFD, which the file would then hold instead.
        QTest::newRow("set: a value that is not UTF-8")
            << kSaved << QStringList{"set", "--file", "%F", QString::fromUtf8("options.device_name=caf\xE9")} << ""
            << 2 << "" << "Invalid <device_name> value: not valid UTF-8\n" << same;
        // These values are refused when they are assigned, and the message adds the form that is
        // accepted. Each bad assignment gets its line, also when one option is given twice, and
        // names from a list are compared by case: Digest is not digest.
        QTest::newRow("set: values the controls cannot take")
            << kSaved
            << QStringList{"set", "--file", "%F", "log_flags.task=yes", "options.max_file_xfers=-1",
                           "options.max_file_xfers=1,2", "options.force_auth=Digest"}
            << "" << 2 << ""
            << "Invalid <task> value: yes (0 or 1)\nInvalid <max_file_xfers> value: -1 (digits only)\n"
               "Invalid <max_file_xfers> value: 1,2 (digits only)\n"
               "Invalid <force_auth> value: Digest (none, basic, digest, gss-negotiate, ntlm)\n"
            << same;
        // In the argument itself the app cell reads x\\y\nz: a doubled backslash stands for one,
        // and \n for a line feed, which the file then holds as &#x0A;. The device number 07 is
        // saved as 7. The `kept` cell brings back the attribute of the element. Both old rows of
        // exclude_gpu are replaced, and the coproc table, which is not named, stays.
        QTest::newRow("set: a table's rows replace its rows")
            << kGpus
            << QStringList{"set", "--file", "%F", "options.exclude_gpu=url=https://c.org/\tdevice_num=07\tapp=x\\\\y\\nz\tkept=<exclude_gpu a=\"1\"/>"}
            << "" << 0 << "saved: %F\n" << ""
            << Lines({"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", "<cc_config>", "    <log_flags />", "    <options>",
                      "        <exclude_gpu a=\"1\">", "            <url>https://c.org/</url>",
                      "            <device_num>7</device_num>", "            <app>x\\y&#x0A;z</app>", "        </exclude_gpu>", "        <coproc>",
                      "            <type>asic</type>", "            <req_secs>2</req_secs>", "        </coproc>",
                      "    </options>", "</cc_config>"});
        // 64 is the first number past the range of 0 to 63. The cells are well-formed in both
        // assignments, so it is the content of the rows that is refused, one message for each
        // table, and the file stays as it was.
        QTest::newRow("set: table rows the page refuses")
            << kGpus
            << QStringList{"set", "--file", "%F", "options.exclude_gpu=url=https://c.org/\tdevice_num=64",
                           "options.coproc=count=2"}
            << "" << 2 << ""
            << "Invalid exclude_gpu value: row 1 (https://c.org/): device 64 is not a number from 0 to 63 or all\n"
               "Invalid coproc value: row 1: no type\n"
            << same;
        // The text has no "=", so it cannot be split into cells. The message lists the cell names
        // of this table, with `kept` among them, because that is what the user has to write
        // instead.
        QTest::newRow("set: a table value that is no rows")
            << kGpus << QStringList{"set", "--file", "%F", "options.exclude_gpu=https://c.org/"} << "" << 2 << ""
            << "Invalid <exclude_gpu> value: https://c.org/ (cells are NAME=VALUE separated by tabs, rows lines; "
               "names: url, device_num, type, app, kept)\n"
            << same;
        // Two different mistakes, a name that does not exist and an operand without "=", are both
        // reported in one run, in the order of the arguments, before the file is touched.
        QTest::newRow("set: unknown name, no '='")
            << kSaved << QStringList{"set", "--file", "%F", "log_flags.tsk=1", "log_flags.task"} << "" << 2 << ""
            << "Unknown option name: log_flags.tsk\nDid you mean log_flags.task?\nset takes NAME=VALUE, not: "
               "log_flags.task\n"
            << same;
        QTest::newRow("set: nothing to set") << kSaved << QStringList{"set", "--file", "%F"} << "" << 2 << ""
                                             << "set needs NAME=VALUE....\n" << same;
        // The message names the option and leaves out the value, so the password is not repeated
        // on stderr. The "-" it recommends makes set read a line from stdin, as the next row does.
        QTest::newRow("set: a password on the command line")
            << kSaved << QStringList{"set", "--file", "%F", "options.proxy_info.http_user_passwd=pw"} << "" << 2
            << ""
            << "options.proxy_info.http_user_passwd is a password: give it on stdin with "
               "options.proxy_info.http_user_passwd=-, never on the command line.\n"
            << same;
        // The lines of stdin go to the options in the order of the arguments: socks5_user_passwd
        // comes first and takes "first & one", http_user_passwd takes "second". In the file they
        // stand the other way round, because the pages decide the order there. The "&" is escaped
        // as &amp; when it is written.
        QTest::newRow("set: passwords from stdin")
            << kDefaults
            << QStringList{"set", "--file", "%F", "options.proxy_info.socks5_user_passwd=-",
                           "options.proxy_info.http_user_passwd=-"}
            << "first & one\nsecond\n" << 0 << "saved: %F\n" << ""
            << Lines({"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", "<cc_config>", "    <log_flags />",
                      "    <options>", "        <proxy_info>",
                      "            <http_user_passwd>second</http_user_passwd>",
                      "            <socks5_user_passwd>first &amp; one</socks5_user_passwd>", "        </proxy_info>",
                      "    </options>", "</cc_config>"});
        // Stdin that ends before the line is an error and not an empty password. Otherwise a
        // script whose input is missing would clear the password without notice.
        QTest::newRow("set: no password on stdin")
            << kSaved << QStringList{"set", "--file", "%F", "options.proxy_info.http_user_passwd=-"} << "" << 2 << ""
            << "No line on stdin for options.proxy_info.http_user_passwd.\n" << same;
        QTest::newRow("set: malformed") << kMalformed << QStringList{"set", "--file", "%F", "log_flags.task=0"} << ""
                                        << 2 << "" << "Failed to load %F!\nError reading Element value. (at the end of the file)\n" << same;
        // An empty file is refused, whereas a missing one, in the row after this, is created. A
        // file that is there but cannot be read as a configuration is thus not replaced by
        // defaults plus one option.
        QTest::newRow("set: empty file") << QByteArray("") << QStringList{"set", "--file", "%F", "log_flags.task=0"}
                                         << "" << 2 << "" << "Failed to load %F!\nThe file is empty.\n" << same;
        QTest::newRow("set: a new file starts from the defaults")
            << kNoFile << QStringList{"set", "--file", "%F", "options.ncpus=2"} << "" << 0 << "saved: %F\n" << ""
            << Lines({"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", "<cc_config>", "    <log_flags />",
                      "    <options>", "        <ncpus>2</ncpus>", "    </options>", "</cc_config>"});

        // unset
        QTest::newRow("unset: back to the start state")
            << kSaved
            << QStringList{"unset", "--file", "%F", "log_flags.task", "options.exclusive_app", "options.ncpus",
                           "options.proxy_info.http_server_name", "options.proxy_info.http_user_passwd"}
            << "" << 0 << "saved: %F\n" << ""
            << Lines({"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", "<cc_config>", "    <log_flags>",
                      "        <cpu_sched>1</cpu_sched>", "    </log_flags>", "    <options />", "</cc_config>"});
        // A table named without an index is an ordinary option, so both of its rows go. The path
        // with an index, further down, removes a single element.
        QTest::newRow("unset: a table loses its rows")
            << kGpus << QStringList{"unset", "--file", "%F", "options.exclude_gpu"} << "" << 0 << "saved: %F\n" << ""
            << Lines({"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", "<cc_config>", "    <log_flags />", "    <options>",
                      "        <coproc>", "            <type>asic</type>", "            <req_secs>2</req_secs>",
                      "        </coproc>", "    </options>", "</cc_config>"});
        // Unsetting what is not set is no error: the status is 0, "changed" is false and the file
        // is not written.
        QTest::newRow("unset: already at the defaults")
            << kDefaults << QStringList{"unset", "--json", "--file", "%F", "log_flags.task", "options.force_auth"}
            << "" << 0 << "{\"changed\":false,\"file\":\"%F\"}\n" << "" << same;
        QTest::newRow("unset: elements by the check's paths")
            << QByteArray("<cc_config>\n<options>\n<frobnicate>1</frobnicate>\n<exclude_gpu><url>http://a/</url>"
                          "</exclude_gpu>\n<exclude_gpu><url>99</url></exclude_gpu>\n<frobnicate/>\n</options>\n"
                          "<zap/>\n</cc_config>\n")
            << QStringList{"unset", "--file", "%F", "options.frobnicate", "options.exclude_gpu[2]", "zap"} << "" << 0
            << "saved: %F\n" << ""
            << Lines({"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", "<cc_config>", "    <log_flags />", "    <options>",
                      "        <exclude_gpu>", "            <url>http://a/</url>", "        </exclude_gpu>",
                      "    </options>", "</cc_config>"});
        // An index past the last element is treated as an unknown name and not passed over, so a
        // mistyped path does not look like a success. The suggestion is the name without the
        // index.
        QTest::newRow("unset: a path the file does not hold")
            << kSaved << QStringList{"unset", "--file", "%F", "options.exclude_gpu[3]"} << "" << 2 << ""
            << "Unknown option name: options.exclude_gpu[3]\nDid you mean options.exclude_gpu?\n" << same;
        // unset does not split its operands at "=": the whole word is looked up as a name, and so
        // the option is not reset by someone who meant set.
        QTest::newRow("unset: unknown name") << kSaved << QStringList{"unset", "--file", "%F", "options.ncpus=4"}
                                             << "" << 2 << ""
                                             << "Unknown option name: options.ncpus=4\nDid you mean options.ncpus?\n"
                                             << same;

        // check
        QTest::newRow("check: 7.20") << kCheck << QStringList{"check", "--client-version", "7.20.5", "--file", "%F"}
                                     << "" << 1 << kTooNew + "line 3: options.no_gpus: restart needed: " + kNoGpus + "\n"
                                     << "1 element a 7.20 client will ignore, 1 option that needs a client restart\n"
                                     << same;
        // A version with two parts stands for the last release of its series, so 7.20 gives the
        // same findings as 7.20.5 in the row above. The summary on stderr names the series and not
        // the full version.
        QTest::newRow("check: a series means its last release")
            << kCheck << QStringList{"check", "--client-version=7.20", "--file", "%F"} << "" << 1
            << kTooNew + "line 3: options.no_gpus: restart needed: " + kNoGpus + "\n"
            << "1 element a 7.20 client will ignore, 1 option that needs a client restart\n" << same;
        // RunCli() leaves the function that finds the installed client empty, so the check falls
        // back to the newest version it knows. That client reads gui_rpc_msg_debug, which leaves
        // just the restart, and a restart alone keeps the status at 0.
        QTest::newRow("check: no installed client, the newest; a restart is no problem")
            << kCheck << QStringList{"check", "--file", "%F"} << "" << 0
            << "line 3: options.no_gpus: restart needed: " + kNoGpus + "\n"
            << "1 option that needs a client restart\n" << same;
        // "problems" in the JSON agrees with the exit status: a finding that asks for a restart is
        // listed, but "problems" stays false and the status 0. Nothing goes to stderr, as the
        // summary line belongs to the text form.
        QTest::newRow("check --json")
            << kCheck << QStringList{"check", "--json", "--client-version", "8.3.0", "--file", "%F"} << "" << 0
            << "{\"client_version\":\"8.3.0\",\"file\":\"%F\",\"findings\":[{\"element\":\"options.no_gpus\","
               "\"line\":3,\"message\":\"" + kNoGpus + "\",\"severity\":\"restart needed\"}],\"problems\":false}\n"
            << "" << same;
        // No version is given here, and the output names the one that was used, 8.3.0. The quotes
        // around true belong to the message and are therefore escaped inside the JSON string.
        QTest::newRow("check --json: problems")
            << kFlagTrue << QStringList{"check", "--json", "--file", "%F"} << "" << 1
            << "{\"client_version\":\"8.3.0\",\"file\":\"%F\",\"findings\":[{\"element\":\"log_flags.task\","
               "\"line\":1,\"message\":\"\\\"true\\\" is no flag value: the client reads flags as numbers only, "
               "so it ignores it, and the default (1) stays. Write <task>1</task> for on or <task>0</task> for off.\","
               "\"severity\":\"ignored\"}],\"problems\":true}\n"
            << "" << same;
        // "Nothing to report" goes to stderr and stdout stays empty, so a script can take any
        // output on stdout as a finding.
        QTest::newRow("check: nothing to report") << kDefaults << QStringList{"check", "--client-version", "7.20.5",
                                                                              "--file", "%F"}
                                                  << "" << 0 << "" << "Nothing to report for a 7.20 client.\n" << same;
        // check reads the text itself and does not need the pages to load it, so a broken file
        // gives findings and status 1, where show and set give status 2. The summary counts the
        // finding of severity "info" apart, as a note.
        QTest::newRow("check: a file the editor cannot load is checked as it is")
            << kMalformed << QStringList{"check", "--client-version", "8.2.15", "--file", "%F"} << "" << 1
            << "line 1: cc_config: harmful: The file is not well-formed XML (TinyXML: \"Error reading Element value.\" "
               "at the end of the file, line 1): the client reads around the error as the other findings say, with "
               "errors in its event log, and Kestrova cannot load the file. Correct the tags there.\n"
               "line 1: log_flags: info: The <log_flags> section is not closed: the client keeps the flags it read "
               "but complains of a missing end tag. Add </log_flags>.\n"
            << "1 harmful element, 1 note\n" << same;
        QTest::newRow("check: as it is")
            << kFlagTrue << QStringList{"check", "--client-version", "8.0.4", "--file", "%F"} << "" << 1
            << "line 1: log_flags.task: ignored: \"true\" is no flag value: the client reads flags as numbers only, "
               "so it ignores it, and the default (1) stays. Write <task>1</task> for on or <task>0</task> for off.\n"
            << "1 element an 8.0 client will ignore\n" << same;
        // The same file as in the row above, but checked as the pages would write it. The flag
        // value "true" becomes 0 on the way, so the finding disappears and the status goes from 1
        // to 0.
        QTest::newRow("check --as-saved: as the editor writes it")
            << kFlagTrue << QStringList{"check", "--as-saved", "--client-version", "8.0.4", "--file", "%F"} << "" << 0
            << "" << "Nothing to report for an 8.0 client.\n" << same;
        // With --as-saved the text to check comes from loading the file and writing it again. A
        // file that does not load has no such text, so this ends with status 2 instead of
        // findings.
        QTest::newRow("check --as-saved: malformed")
            << kMalformed << QStringList{"check", "--as-saved", "--file", "%F"} << "" << 2 << ""
            << "Failed to load %F!\nError reading Element value. (at the end of the file)\n" << same;
        QTest::newRow("check --as-saved: the file's lines")
            << QByteArray("<cc_config>\n\n\n<options>\n\n<frobnicate>1</frobnicate>\n</options>\n</cc_config>\n")
            << QStringList{"check", "--as-saved", "--client-version", "8.2", "--file", "%F"} << "" << 1
            << "line 6: options.frobnicate: ignored: <frobnicate> is unknown to the client: the client reports it as "
               "an unrecognized tag and ignores it. Check the name, or remove it.\n"
            << "1 element an 8.2 client will ignore\n" << same;
        // The version is not cut down to the part that can be read: 7.20.x is an error and does
        // not count as 7.20. Checking against a version the user did not mean would give
        // misleading findings.
        QTest::newRow("check: not a version")
            << kCheck << QStringList{"check", "--client-version", "7.20.x", "--file", "%F"} << "" << 2 << ""
            << "Not a client version: 7.20.x (write it as 7.20.5 or 8.2)\n" << same;
        QTest::newRow("check: no file") << kNoFile << QStringList{"check", "--file", "%F"} << "" << 2 << ""
                                        << "Cannot read %F: There is no such file.\n" << same;

        // the clients' options
        const QString refusal = "A password is never taken from the command line, where every user of this "
                                "computer can read it in the process list: use --password-file FILE or the "
                                "environment variable KESTROVA_RPC_PASSWORD.\n";
        // The address is one where a connection attempt would give a different message, so the
        // exact text shows that the refusal comes before the client is asked. As stderr is
        // compared as a whole, it also shows that the password given is not repeated.
        QTest::newRow("pull: a password on the command line")
            << kSaved << QStringList{"pull", "--host", "127.0.0.1:1", "--password", "hunter2"} << "" << 2 << ""
            << refusal << same;
        // The second spelling, joined with "=", is refused too, and by set without --apply, where
        // no password would be used at all. The assignment that follows is not carried out.
        QTest::newRow("set: --passwd, with --apply or without")
            << kValid << QStringList{"set", "--file", "%F", "--passwd=hunter2", "log_flags.task=1"} << "" << 2 << ""
            << refusal << same;
        QTest::newRow("push: no --host") << kSaved << QStringList{"push", "--file", "%F"} << "" << 2 << ""
                                         << "push needs --host HOST[:PORT], once for each client, or --hosts FILE.\n" << same;
        QTest::newRow("pull: two hosts") << kSaved << QStringList{"pull", "--host", "a", "--host", "b"} << "" << 2
                                         << "" << "pull reads one client: give --host HOST[:PORT] once.\n" << same;
        // The port has to be from 1 to 65535, so 0 is refused as part of reading the option,
        // before any connection.
        QTest::newRow("pull: a bad host") << kSaved << QStringList{"pull", "--host", "a:0"} << "" << 2 << ""
                                          << "--host: \"0\" is not a port: give a number from 1 to 65535.\n" << same;
        // Without --apply the host would have no effect. The command says so and stops before
        // saving, which the unchanged file shows: log_flags.task is 0 in kValid and would have
        // become 1.
        QTest::newRow("set: --host without --apply")
            << kValid << QStringList{"set", "--file", "%F", "--host", "a", "log_flags.task=1"} << "" << 2 << ""
            << "--host and --password-file go with --apply.\n" << same;
        QTest::newRow("set --apply: two hosts")
            << kValid << QStringList{"set", "--file", "%F", "--apply", "--host", "a", "--host", "b", "log_flags.task=1"}
            << "" << 2 << "" << "--apply tells one client: give --host once.\n" << same;
        // The password file is looked at before the file is saved. Otherwise the edit would
        // already be on disk when the command fails to tell the client. "%F.none" becomes a path
        // next to the fixture that no one creates.
        QTest::newRow("set --apply: no such password file")
            << kValid
            << QStringList{"set", "--file", "%F", "--apply", "--password-file", "%F.none", "log_flags.task=1"} << ""
            << 2 << "" << "The password file %F.none does not exist.\n" << same;
        // The values are judged before a connection is tried, so the result is the page's message
        // with status 2 and not a host that cannot be reached.
        QTest::newRow("push: a value the pages refuse is not sent")
            << kRefusedInFile << QStringList{"push", "--file", "%F", "--host", "127.0.0.1:1"} << "" << 2 << ""
            << "Invalid <network_test_url> value: ftp://x\n" << same;
        QTest::newRow("push: malformed") << kMalformed << QStringList{"push", "--file", "%F", "--host", "127.0.0.1:1"}
                                         << "" << 2 << "" << "Failed to load %F!\nError reading Element value. (at the end of the file)\n" << same;

        // the program
        QTest::newRow("no command") << kSaved << QStringList{} << "" << 2 << "" << "(help)" << same;
        QTest::newRow("unknown command") << kSaved << QStringList{"sett", "log_flags.task=1"} << "" << 2 << ""
                                         << "Unknown command: sett\nTry 'kestrova-cli --help'.\n" << same;
        QTest::newRow("version") << kSaved << QStringList{"--version"} << "" << 0
                                 << "kestrova-cli " KESTROVA_VERSION "\n" << "" << same;
    }

    // Runs one row: writes the fixture into a folder of its own, puts its path in place of %F,
    // runs the command in-process and compares stdout, stderr, the status and the bytes of the
    // file. The texts are compared before the status so that a failing row shows what the command
    // said and not merely a number.
    void invocations()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, arguments);
        QFETCH(QString, input);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(QByteArray, after);

        QTemporaryDir dir;
        const QString path = dir.filePath("cc_config.xml");
        // For kNoFile the path is still put into the arguments, but nothing is written there. The
        // command thus gets a path in a folder that exists, to a file that does not.
        if (file != kNoFile)
            QVERIFY2(WriteAll(path, file), "cannot write the fixture");
        for (QString& argument : arguments)
            argument.replace("%F", path);

        // The data folder is passed as a null string, so a row that forgets --file cannot reach
        // the configuration of a client installed on the machine that runs the tests.
        const CliResult result = RunCli(arguments, QString(), input);
        QCOMPARE(result.out, out.replace("%F", path));
        if (err == "(help)")
            QVERIFY2(result.err.startsWith("Usage: kestrova-cli COMMAND"), qPrintable(result.err));
        else
            QCOMPARE(result.err, err.replace("%F", path));
        QCOMPARE(result.status, status);
        // With a null `after` the file has to be equal, byte for byte, to what the row wrote. Many
        // inputs are not in the saved form, so even a save that changes no setting would show up
        // here.
        QCOMPARE(ReadAll(path), after.isNull() ? file : after);
    }

    // Where a client's password comes from, against a stand-in client with
    // the password "s3cret-pw": --password-file, else the variable, else for
    // localhost the data folder's gui_rpc_auth.cfg. `auth` is that file
    // (null: none; "(folder)": a folder in its place).
    void clientPasswords_data()
    {
        // Null and empty mean different things in these columns. A null passwordFile leaves out
        // the option, a null variable leaves the environment variable unset, and a null `auth`
        // creates no gui_rpc_auth.cfg, while an empty one creates the file without content.
        QTest::addColumn<QByteArray>("passwordFile");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QByteArray>("auth");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");

        const QByteArray none;
        const QString unset;
        QTest::newRow("the data folder's gui_rpc_auth.cfg") << none << unset << QByteArray("s3cret-pw\n") << 0 << "";
        QTest::newRow("the variable before the data folder's") << none << "s3cret-pw" << QByteArray("0ther-s3cret\n") << 0 << "";
        // Only the first line of the password file counts, and the spaces and the carriage return
        // around it are cut off: "  s3cret-pw \r\nnext\n" gives "s3cret-pw". The other two sources
        // hold a wrong password, so the row passes only if the file wins.
        QTest::newRow("the password file before the variable, trimmed")
            << QByteArray("  s3cret-pw \r\nnext\n") << "0ther-s3cret" << QByteArray("0ther-s3cret\n") << 0 << "";
        // The first source that is set decides. The data folder holds the right password here, but
        // after the wrong one from the variable it is not tried, and the command ends with status
        // 3.
        QTest::newRow("a wrong password from the variable")
            << none << "0ther-s3cret" << QByteArray("s3cret-pw\n") << 3 << "%H: wrong password (T s)\n";
        // An empty file is a source that was found, so the message is the plain "wrong password".
        // The next row, with no source at all, gets the longer text that says how to give one.
        QTest::newRow("an empty gui_rpc_auth.cfg is no password")
            << none << unset << QByteArray("") << 3 << "%H: wrong password (T s)\n";
        QTest::newRow("no password anywhere")
            << none << unset << none << 3
            << "%H: wrong password: no password was given; use --password-file FILE or the environment variable "
               "KESTROVA_RPC_PASSWORD. (T s)\n";
        QTest::newRow("gui_rpc_auth.cfg cannot be read: the client is not asked")
            << none << unset << QByteArray("(folder)") << 3
            << "%H: no password: %Dgui_rpc_auth.cfg, which holds the local client's password, cannot be read; use "
               "--password-file FILE or the environment variable KESTROVA_RPC_PASSWORD. (T s)\n";
    }

    void clientPasswords()
    {
        QFETCH(QByteArray, passwordFile);
        QFETCH(QString, variable);
        QFETCH(QByteArray, auth);
        QFETCH(int, status);
        QFETCH(QString, err);

        StandInConfig config;
        config.password = "s3cret-pw";
        config.ccConfig = "<cc_config/>\n";
        CStandInServer server(config);
        const quint16 port = server.Listen();
        // Listen() gives 0 when there is no port to connect to. Going on would turn a failed setup
        // into a puzzling error message about the host.
        QVERIFY(port);
        const QString host = "127.0.0.1:" + QString::number(port);

        QTemporaryDir dir;
        // The folder ends in a slash because the name of the file is put directly behind it, here
        // and in the expected message, where %D stands right before gui_rpc_auth.cfg.
        const QString folder = dir.filePath("data") + '/';
        QVERIFY(QDir().mkpath(folder));
        // A folder in place of the file gives a path that exists but cannot be read as a file.
        // Unlike a file without read permission, this also works when the tests run as root.
        if (auth == "(folder)")
            QVERIFY(QDir().mkpath(folder + "gui_rpc_auth.cfg"));
        else if (!auth.isNull())
            QVERIFY(WriteAll(folder + "gui_rpc_auth.cfg", auth));
        QStringList arguments{"pull", "--host", host};
        if (!passwordFile.isNull()) {
            QVERIFY(WriteAll(dir.filePath("password"), passwordFile));
            arguments << "--password-file" << dir.filePath("password");
        }
        QHash<QString, QString> environment;
        if (!variable.isNull())
            environment.insert("KESTROVA_RPC_PASSWORD", variable);

        const CliResult result = RunCli(arguments, folder, QString(), environment);
        QCOMPARE(WithoutTimes(result.err), err.replace("%H", host).replace("%D", folder));
        QCOMPARE(result.out, status == 0 ? QString("<cc_config/>\n") : QString());
        QCOMPARE(result.status, status);
        // The message alone would not show whether the client was asked first. The connection
        // count does: with an unreadable gui_rpc_auth.cfg no connection may be opened.
        if (auth == "(folder)")
            QCOMPARE(server.Connections(), 0);
        // The right and the wrong password both contain "s3cret", so one search covers both of
        // them, whichever source the row uses.
        QVERIFY2(!result.err.contains("s3cret") && !result.out.contains("s3cret"), "a password shows in the output");
    }

    // push: one line per host in the order given, the client's problem
    // lines under it, and the exit status of them all. Hosts: "ok", "problems"
    // (a stand-in that reports one), "closed" (nothing listens), "old" (a
    // client without set_cc_config); %1, %2... are their addresses.
    void pushRows_data()
    {
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");

        // The %1 and %2 in these texts are replaced by pushRows() once the ports are known, not by
        // arg(). For a second client the text is copied first, because replace() changes the
        // string it is called on.
        const QString applied = "%1: applied: The client re-read the file: 0 options applied, no problems (T s)\n";
        const QString refused = "%2: unreachable: connection refused. Is a BOINC client running there, on this "
                                "port, and does it accept GUI RPCs from this computer? (T s)\n";
        QTest::newRow("every client applied") << QStringList{"ok", "ok"} << 0
                                              << applied + QString(applied).replace("%1", "%2");
        // Status 1 although the push itself reached both clients: a client that reports a problem
        // counts as not fully done. The problem follows its client's line, indented by two spaces.
        QTest::newRow("a client reports a problem")
            << QStringList{"ok", "problems"} << 1
            << applied + "%2: applied with problems: The client re-read the file: 1 option applied, 1 problem (T s)\n"
                         "  Unrecognized tag in cc_config.xml: <x>\n";
        QTest::newRow("one of two unreachable") << QStringList{"ok", "closed"} << 1 << applied + refused;
        // The status tells a partial failure from a total one: 1 in the row above, where one
        // client of two was reached, and 3 here, where none was.
        QTest::newRow("none reachable") << QStringList{"closed", "closed"} << 3
                                        << QString(refused).replace("%2", "%1") + refused;
        QTest::newRow("a client too old")
            << QStringList{"old"} << 1
            << "%1: client too old: the client does not know the request set_cc_config: it is too old. "
               "(It is version 7.20.5.) (T s)\n";
        // "%1" in the host list repeats the address of the first host. The expected output has one
        // line, so a doubled host is told once.
        QTest::newRow("a host given twice counts once") << QStringList{"ok", "%1"} << 0 << applied;
    }

    void pushRows()
    {
        QFETCH(QStringList, hosts);
        QFETCH(int, status);
        QFETCH(QString, out);

        // The servers are held by pointer and live until the end of the test. They have to answer
        // while RunCli() runs, and what they received is compared afterwards. Growing the vector
        // moves the pointers, not the servers.
        std::vector<std::unique_ptr<CStandInServer>> servers;
        QStringList addresses;
        QStringList arguments{"push", "--file", kFullFixture};
        for (const QString& kind : hosts) {
            quint16 port = 0;
            if (kind == "closed") {
                port = ClosedPort();
            } else if (kind.startsWith('%')) {
                // "%1" gives the number 1 and so index 0 of the addresses. The address is added to
                // the arguments but not to the list, so the placeholders in the expected output
                // keep counting different hosts.
                arguments << "--host" << addresses.value(kind.mid(1).toInt() - 1);
                continue;
            } else {
                StandInConfig config;
                // Three messages come back from the re-read. In the expected output just the first
                // is shown as a problem, the coprocessor line counts as the one option applied,
                // and the line listing the log flags counts as neither.
                if (kind == "problems")
                    config.rereadMessages = {{2, "Unrecognized tag in cc_config.xml: <x>"},
                                             {1, "Config: use all coprocessors"},
                                             {1, "log flags: file_xfer, sched_ops, task"}};
                // The fault is limited to one request: everything else is answered, which is how
                // the command can still name the version of the client in its message.
                if (kind == "old") {
                    config.fault = StandInFault::UnknownOp;
                    config.faultOp = "set_cc_config";
                }
                servers.push_back(std::make_unique<CStandInServer>(config));
                port = servers.back()->Listen();
            }
            QVERIFY(port);
            addresses << "127.0.0.1:" + QString::number(port);
            arguments << "--host" << addresses.last();
        }
        const CliResult result = RunCli(arguments);
        // "%%1" with arg(1) gives the text "%1", which is then replaced by the address. This is
        // plain text replacement from 1 upwards, so a row must have fewer than ten addresses: "%1"
        // would also match the start of "%10".
        for (int i = 0; i < addresses.size(); ++i)
            out.replace(QString("%%1").arg(i + 1), addresses[i]);
        QCOMPARE(result.err, QString());
        QCOMPARE(WithoutTimes(result.out), out);
        QCOMPARE(result.status, status);
        // What was sent is what show prints.
        const QByteArray shown = RunCli({"show", "--file", kFullFixture}).out.toUtf8();
        for (const auto& server : servers) {
            if (server->Config().fault == StandInFault::None)
                QCOMPARE(server->ReceivedConfig(), shown);
        }
    }

    // Without --file: cc_config.xml in the local client's data folder.
    void theLocalClientsFile()
    {
        // Follows the local client's file through four cases: reading it, changing it, --apply
        // with another file, and a data folder that is not known. RunCli() takes the folder as a
        // parameter, so no client has to be installed.
        QTemporaryDir dir;
        const QString folder = dir.path() + '/';
        QVERIFY2(WriteAll(folder + "cc_config.xml", kValid), "cannot write the fixture");

        CliResult result = RunCli({"get", "options.ncpus"}, folder);
        QCOMPARE(result.out, QString("4\n"));
        QCOMPARE(result.status, 0);

        result = RunCli({"set", "options.ncpus=8"}, folder);
        QCOMPARE(result.out, "saved: " + folder + "cc_config.xml\n");
        QVERIFY2(ReadAll(folder + "cc_config.xml").contains("<ncpus>8</ncpus>"), "the data folder's file is not saved");

        // --apply without --host tells the local client, which reads only
        // the data folder's file: another file is refused before it is saved.
        const QString other = dir.filePath("other.xml");
        QVERIFY2(WriteAll(other, kValid), "cannot write the fixture");
        // `folder` is known here, and the file named is a different one. The client would re-read
        // its own file and not see the edit, so the command has to stop.
        result = RunCli({"set", "--file", other, "--apply", "log_flags.task=1"}, folder);
        QCOMPARE(result.err, "--apply without --host tells the local client, which reads " + folder +
                                 "cc_config.xml, not " + other + ". Name the client that reads " + other +
                                 " with --host.\n");
        QCOMPARE(result.status, 2);
        // The refusal has to come before the save. log_flags.task=1 would change the file, and any
        // save would also reformat kValid, so equal bytes show that nothing was written.
        QCOMPARE(ReadAll(other), kValid);

        // One command that reads and one that writes: both need a file and end with the same
        // advice when there is neither --file nor a data folder. A guess at a file in the current
        // folder would be worse than an error.
        for (const QStringList& arguments : {QStringList{"show"}, QStringList{"set", "log_flags.task=0"}}) {
            result = RunCli(arguments, QString());
            QCOMPARE(result.status, 2);
            QCOMPARE(result.out, QString());
            QCOMPARE(result.err, QString("The local client's data folder is not known; name the file with --file.\n"));
        }
    }

    // Without --client-version the check asks for the installed client's
    // version once; --client-version wins over it.
    void checkDefaultsToTheInstalledClient()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("cc_config.xml");
        QVERIFY2(WriteAll(path, kCheck), "cannot write the fixture");
        for (const bool named : {false, true}) {
            QString out, err, in;
            QTextStream outStream(&out), errStream(&err), inStream(&in);
            int asked = 0;
            // The context is built by hand because RunCli() leaves this function empty. It counts
            // its calls, so the test can see that it is called once when needed and not at all
            // when a version is named.
            CommandContext context{outStream, errStream, inStream, [] { return QString(); }, [&asked] {
                                       ++asked;
                                       return ClientVersion::Parse("7.20.5");
                                   }, {}, {}};
            QStringList arguments{"check", "--file", path};
            if (named)
                arguments << "--client-version" << "8.3.0";
            const int status = RunCommandLine(arguments, context);
            QCOMPARE(asked, named ? 0 : 1);
            // The two versions lead to different results on kCheck, which shows which one was
            // used. 7.20.5 ignores gui_rpc_msg_debug, a problem with status 1; 8.3.0 knows the
            // flag, and the remaining restart leaves the status at 0.
            QCOMPARE(status, named ? 0 : 1);
            QCOMPARE(out.startsWith(kTooNew), !named);
        }
    }

    // set then show gives what the window saves after the same edits in
    // the same pages, and set writes just that.
    void setThenShowIsWhatTheWindowSaves()
    {
        // Makes the same edits twice, once through the command line on a copy of the full fixture
        // and once through the pages' controls in memory, and then compares the bytes. An edit
        // added to one half has to be added to the other as well.
        QTemporaryDir dir;
        const QString cliFile = dir.filePath("cli.xml");
        const QString windowFile = dir.filePath("window.xml");
        QVERIFY2(QFile::copy(kFullFixture, cliFile), "cannot copy the fixture");

        CliResult result = RunCli({"set", "--file", cliFile, "log_flags.cpu_sched=0", "log_flags.task=1",
                                "options.use_certs=0", "options.exclusive_app=vlc,mplayer", "options.ncpus=2",
                                "options.ignore_ati_dev=0,2", "options.force_auth=digest",
                                "options.proxy_info.http_server_name=proxy.lan",
                                "options.proxy_info.http_user_passwd=-"},
                               QString(), "new pass\n");
        QCOMPARE(result.err, QString());
        QCOMPARE(result.status, 0);
        // unset is run as a second command, so this also shows that the file written by set can be
        // loaded and saved again without changing the result.
        result = RunCli({"unset", "--file", cliFile, "options.data_dir", "options.proxy_info.no_proxy",
                         "log_flags.file_xfer"});
        QCOMPARE(result.err, QString());
        QCOMPARE(result.status, 0);
        const CliResult shown = RunCli({"show", "--file", cliFile});
        QCOMPARE(shown.status, 0);

        // The window: the same edits made in the pages' controls.
        MemoryPageSet window;
        MessageLog log;
        QVERIFY(LoadDocument(kFullFixture, window.List(), window.kept, log.Owner()));
        // The numbers are control IDs that count within one page: 1011 is cpu_sched on this page,
        // data_dir on the text page and ignore_ati_dev on the numeric page. The right page's
        // controls have to be picked before a number means anything.
        MemoryControls& logging = window.ControlsOf(window.pages.logging);
        logging.SetChecked(1011, false);   // cpu_sched
        logging.SetChecked(1003, true);    // task
        // This matches `unset log_flags.file_xfer`. Unsetting a flag means going back to its
        // default, which is on for this one, so the box is checked and not cleared.
        logging.SetChecked(1004, true);    // file_xfer, on by default
        window.ControlsOf(window.pages.general).SetChecked(1019, false);   // use_certs
        MemoryControls& text = window.ControlsOf(window.pages.text);
        text.SetText(1005, "vlc,mplayer");   // exclusive_app
        // An empty field is how the window unsets a text option, as `unset options.data_dir` does
        // on the command line. no_proxy on the proxy page works the same way.
        text.SetText(1011, "");              // data_dir
        // The list counts from 0 in the order none, basic, digest, gss-negotiate, ntlm, so 2
        // selects digest.
        text.ComboSetSelection(1010, 2);     // force_auth: digest
        MemoryControls& numeric = window.ControlsOf(window.pages.numeric);
        numeric.SetText(1018, "2");     // ncpus
        numeric.SetText(1011, "0,2");   // ignore_ati_dev
        MemoryControls& proxy = window.ControlsOf(window.pages.proxy);
        proxy.SetText(1012, "proxy.lan");   // http_server_name
        proxy.SetText(1007, "new pass");    // http_user_passwd
        proxy.SetText(1016, "");            // no_proxy
        QVERIFY(SaveDocument(windowFile, window.List(), window.kept));
        // A page that refuses a value leaves a message. Without this check a typing mistake in the
        // edits above could be hard to tell from a real difference between the two ways of saving.
        for (const auto& controls : window.controls)
            QCOMPARE(controls->messages, QList<Message>{});

        const QByteArray saved = ReadAll(windowFile);
        // Guards the comparisons below: if the edits had no effect, the files could match without
        // proving anything.
        QVERIFY2(saved != ReadAll(kFullFixture), "the edits changed nothing");
        // Together with the next line this compares three texts with each other: what show prints,
        // what set and unset left in the file, and what the window saves.
        QCOMPARE(shown.out.toUtf8(), saved);
        QCOMPARE(ReadAll(cliFile), saved);
    }

    // The option names and the elements the pages write are the same set:
    // the full fixture sets every option, and each written element has a name.
    void everyWrittenElementHasAName()
    {
        MemoryPageSet pages;
        MessageLog log;
        QVERIFY(LoadDocument(kFullFixture, pages.List(), pages.kept, log.Owner()));
        TiXmlDocument written;
        // The rendered text is parsed again instead of being searched, so the comparison is about
        // the elements that are really written, with their nesting.
        written.Parse(RenderDocument(pages.List(), pages.kept).c_str());
        QVERIFY2(written.RootElement(), "the render does not parse");
        const COptionSet options;
        const QStringList names = options.Names();
        QSet<QString> elements;
        CollectNames(*written.RootElement(), QString(), names, elements);

        // Equal sets exclude both errors: a name for which no element is written, and an element
        // written without a name that get and set could use.
        QCOMPARE(QSet<QString>(names.begin(), names.end()), elements);
        // The list was turned into a set above, which hides a name that occurs twice. Comparing
        // the size of the list itself brings that out.
        QCOMPARE(names.size(), elements.size());
    }

    void helpOfEveryCommand_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("usage");
        QTest::addColumn<QStringList>("mentions");
        QTest::newRow("program") << QStringList{"--help"} << "kestrova-cli COMMAND [options] [operands]"
                                 << QStringList{"show", "get", "set", "unset", "check", "pull", "push"};
        QTest::newRow("show") << QStringList{"show", "--help"} << "kestrova-cli show [options]"
                              << QStringList{"--file <FILE>", "--json"};
        QTest::newRow("get") << QStringList{"get", "-h"} << "kestrova-cli get [options] [NAME...]"
                             << QStringList{"--file <FILE>", "--json", "-v, --verbose"};
        // --help wins over the operand that follows it: the assignment is not carried out, and the
        // missing --file is no error either.
        QTest::newRow("set") << QStringList{"set", "--help", "log_flags.task=1"}
                             << "kestrova-cli set [options] NAME=VALUE..." << QStringList{"--file <FILE>", "--json"};
        QTest::newRow("unset") << QStringList{"unset", "--help"} << "kestrova-cli unset [options] NAME..."
                               << QStringList{"--file <FILE>", "--json", "--apply", "--host <HOST[:PORT]>",
                                              "--password-file <FILE>", "KESTROVA_RPC_PASSWORD"};
        QTest::newRow("check") << QStringList{"check", "--help"} << "kestrova-cli check [options]"
                               << QStringList{"--file <FILE>", "--json", "--client-version <VERSION>", "--as-saved",
                                              "line N: ELEMENT: SEVERITY: MESSAGE", "7.20.5, 7.22.2"};
        QTest::newRow("pull") << QStringList{"pull", "--help"} << "kestrova-cli pull [options]"
                              << QStringList{"--json", "--host <HOST[:PORT]>", "--password-file <FILE>",
                                             "KESTROVA_RPC_PASSWORD", "Exit status"};
        QTest::newRow("push") << QStringList{"push", "--help"} << "kestrova-cli push [options]"
                              << QStringList{"--file <FILE>", "--json", "--host <HOST[:PORT]>",
                                             "--password-file <FILE>", "Exit status: 0 every client"};
    }

    // RunCli() is called without a data folder or a file, so help must not depend on a client
    // being there. Help that was asked for goes to stdout with status 0, unlike the usage text for
    // a missing command.
    void helpOfEveryCommand()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, usage);
        QFETCH(QStringList, mentions);
        const CliResult result = RunCli(arguments);
        QCOMPARE(result.status, 0);
        QCOMPARE(result.err, QString());
        // The usage line is compared up to its line end, so an extra word after the operands would
        // be noticed. For the rest it is enough that the listed phrases occur somewhere.
        QVERIFY2(result.out.startsWith("Usage: " + usage + "\n"), qPrintable(result.out));
        for (const QString& mention : mentions)
            QVERIFY2(result.out.contains(mention), qPrintable(mention + " missing in:\n" + result.out));
        QVERIFY2(!result.out.contains("--completion"), "the hidden command shows in the help");
        // The "<" after the space matters: --password-file is a documented option and begins with
        // the same letters, so a search for "--password" alone would find it.
        QVERIFY2(!result.out.contains("--password <") && !result.out.contains("--passwd"),
                 "the refused option shows in the help");
    }

    // The completion script, sourced in bash and asked as bash asks it.
    void completion_data()
    {
        // `words` is what stands after the program's name, with the cursor in the last word.
        // `replies` has to be given in sorted order, because completion() sorts what bash returns
        // and not this list.
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("replies");
        QTest::newRow("commands") << QStringList{"s"} << QStringList{"set", "show"};
        QTest::newRow("hidden command") << QStringList{"--c"} << QStringList{};
        QTest::newRow("options of get") << QStringList{"get", "--v"} << QStringList{"--verbose"};
        QTest::newRow("names") << QStringList{"get", "log_flags.task"}
                               << QStringList{"log_flags.task", "log_flags.task_debug"};
        QTest::newRow("nested names") << QStringList{"unset", "options.proxy_info.socks5"}
                                      << QStringList{"options.proxy_info.socks5_remote_dns",
                                                     "options.proxy_info.socks5_user_name",
                                                     "options.proxy_info.socks5_user_passwd"};
        QTest::newRow("assignments") << QStringList{"set", "--json", "options.nc"} << QStringList{"options.ncpus="};
        // Bash normally breaks words at "=", so an assignment reaches the script as three words:
        // the name, "=" and the value so far. ncpus takes a free number, so there is nothing to
        // offer.
        QTest::newRow("a value") << QStringList{"set", "options.ncpus", "=", ""} << QStringList{};
        // Right after the "=" the cursor's word is the "=" itself and no value has begun. The
        // script has to offer both values here as it would for an empty word.
        QTest::newRow("a flag's values after the =") << QStringList{"set", "log_flags.task", "="}
                                                    << QStringList{"0", "1"};
        QTest::newRow("a flag's value begun") << QStringList{"set", "log_flags.task", "=", "1"} << QStringList{"1"};
        // The "=" is not split off here, as happens when it is not among the word breaks. The
        // reply then has to repeat the name, because bash replaces the whole word with it.
        QTest::newRow("a value in one word") << QStringList{"set", "options.no_gpus=0"}
                                             << QStringList{"options.no_gpus=0"};
        QTest::newRow("a list's items") << QStringList{"set", "options.process_priority", "=", "h"}
                                        << QStringList{"high", "highest"};
        QTest::newRow("a version after --client-version=")
            << QStringList{"check", "--client-version", "=", "8.2"} << QStringList{"8.2.15"};
        QTest::newRow("no operands for show") << QStringList{"show", "log"} << QStringList{};
        // The file name contains a space, so a script that splits its list of files at spaces
        // would return two halves and fail this row.
        QTest::newRow("a file") << QStringList{"show", "--file", "%D/my c"} << QStringList{"%D/my cc_config.xml"};
        QTest::newRow("options of check") << QStringList{"check", "--c"} << QStringList{"--client-version"};
        QTest::newRow("client versions") << QStringList{"check", "--client-version", "8."}
                                         << QStringList{"8.0.4", "8.2.15", "8.3.0"};
        QTest::newRow("no operands for check") << QStringList{"check", "--json", "o"} << QStringList{};

        QTest::newRow("options of push") << QStringList{"push", "--pa"} << QStringList{"--password-file"};
        QTest::newRow("a host") << QStringList{"push", "--host", "kestrova-t"} << QStringList{"kestrova-test-host"};
        QTest::newRow("a host for set") << QStringList{"set", "--apply", "--host", "kes"}
                                        << QStringList{"kestrova-test-host"};
        QTest::newRow("a password file") << QStringList{"pull", "--password-file", "%D/my c"}
                                         << QStringList{"%D/my cc_config.xml"};
        // With --project, show accepts options it does not have otherwise, such as --host and
        // --password-file. The row after this makes sure that --apply is not among them.
        QTest::newRow("--project and its options") << QStringList{"show", "--project", "x", "--"}
                                                   << QStringList{"--data-dir", "--file", "--help", "--host", "--json",
                                                                  "--password-file", "--project"};
        QTest::newRow("no --apply for show --project") << QStringList{"show", "--project", "x", "--a"}
                                                       << QStringList{};
        QTest::newRow("a host for get --project") << QStringList{"get", "--project", "x", "--host", "kes"}
                                                  << QStringList{"kestrova-test-host"};
    }

    void completion()
    {
        QFETCH(QStringList, words);
        QFETCH(QStringList, replies);

        QTemporaryDir dir;
        const CliResult script = RunCli({"--completion", "bash"});
        QCOMPARE(script.status, 0);
        QVERIFY2(WriteAll(dir.filePath("completion.bash"), script.out.toUtf8()), "cannot write the script");
        QVERIFY2(WriteAll(dir.filePath("my cc_config.xml"), kDefaults), "cannot write the file");
        // Host names come from the file bash reads them from.
        QVERIFY2(WriteAll(dir.filePath("hosts"), "127.0.0.1 kestrova-test-host\n"), "cannot write the hosts");

        QString array = "kestrova-cli";
        // Each word is put in single quotes, so spaces and empty words reach the array intact; a
        // row must not contain a single quote itself. The loop takes a copy of each word because
        // replace() changes it in place.
        for (QString word : words)
            array += " '" + word.replace("%D", dir.path()) + "'";
        QProcess bash;
        // The arguments after the script text become $0, $1 and $2: "bash", the completion file
        // and the hosts file. Passing the paths this way avoids quoting them inside the text.
        // COMP_CWORD is set to the last index, so `get --v` makes an array of three words with the
        // cursor on word 2.
        bash.start("bash", {"--norc", "-c",
                            "HOSTFILE=\"$2\"; source \"$1\" && COMP_WORDS=(" + array + ") "
                            "&& COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) "
                            "&& _kestrova_cli; printf '%s\\n' \"${COMPREPLY[@]}\"",
                            "bash", dir.filePath("completion.bash"), dir.filePath("hosts")});
        QVERIFY2(bash.waitForFinished(10000), "bash did not finish");
        // Errors while sourcing the script or in the function go to stderr and would otherwise
        // look like a completion without replies, which several rows expect.
        QCOMPARE(QString(bash.readAllStandardError()), QString());
        // With an empty COMPREPLY, printf still prints one line feed. Skipping empty parts turns
        // that into an empty list.
        QStringList got = QString(bash.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        got.sort();
        for (QString& reply : replies)
            reply.replace("%D", dir.path());
        QCOMPARE(got, replies);
    }

    // A password file that other users may read is still used, with a
    // warning as ssh gives for a key; one they may not read, by its mode or
    // because a folder above keeps them out, without.
    void passwordFileOpenToOthers_data()
    {
        // Modes are octal, for the password file and for the folder it lies in. Both count: a file
        // of mode 0644 gives a warning in a folder that others may enter and none in a folder of
        // mode 0700. Reading by the group, mode 0640, gives no warning.
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("warned");

        QTest::newRow("readable by all") << 0644 << 0755 << true;
        QTest::newRow("readable and writable by all") << 0666 << 0755 << true;
        QTest::newRow("owner only") << 0600 << 0755 << false;
        QTest::newRow("owner and group") << 0640 << 0755 << false;
        QTest::newRow("readable by all in a private folder") << 0644 << 0700 << false;
    }
    void passwordFileOpenToOthers()
    {
        QFETCH(int, fileMode);
        QFETCH(int, folderMode);
        QFETCH(bool, warned);

        StandInConfig config;
        config.password = "s3cret-pw";
        config.ccConfig = "<cc_config/>\n";
        CStandInServer server(config);
        const quint16 port = server.Listen();
        QVERIFY(port);
        QTemporaryDir dir;
        const QString folder = dir.filePath("keys");
        const QString path = folder + "/password";
        QVERIFY(QDir().mkpath(folder) && WriteAll(path, "s3cret-pw\n"));
        // A QTemporaryDir is private to its owner, which would keep others out whatever the modes
        // below it are. Opening it for passing through leaves the decision to the `keys` folder
        // and the file, the two modes the row sets.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup
                                                      | QFile::ExeOther));
        QVERIFY(chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)) == 0);
        QVERIFY(chmod(QFile::encodeName(path).constData(), mode_t(fileMode)) == 0);

        const CliResult result =
            RunCli({"pull", "--host", "127.0.0.1:" + QString::number(port), "--password-file", path});
        // The mode is printed in octal with four digits, so 0644 appears as "0644". The path is
        // filled in at both places where %1 stands, the second of them in the command the user can
        // copy.
        const QString warning = QStringLiteral("WARNING: password file %1 is readable by other users (mode %2); every "
                                               "user of this computer can read the GUI RPC password in it. Make it "
                                               "private: chmod o-r %1\n")
                                    .arg(path)
                                    .arg(fileMode, 4, 8, QLatin1Char('0'));
        QCOMPARE(result.err, warned ? warning : QString());
        // The warning does not change the outcome: the password is used, the pull succeeds, and
        // stdout holds the configuration alone.
        QCOMPARE(result.status, 0);
        QCOMPARE(result.out, QString("<cc_config/>\n"));
    }

    // What is not a regular file is refused at once, named with the reason,
    // whatever the command: a FIFO would hold it up for ever, a link to
    // /dev/zero fill the memory; a file past the size bound is not read.
    void specialFilesAreRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("reason");

        const QString special = " is not a regular file";
        for (const QString& kind : {QStringLiteral("FIFO"), QStringLiteral("link to /dev/zero"), QStringLiteral("folder")}) {
            QTest::addRow("check, %s", qPrintable(kind)) << kind << QStringList{"check", "--file", "%F"} << special;
            QTest::addRow("show, %s", qPrintable(kind)) << kind << QStringList{"show", "--file", "%F"} << special;
            QTest::addRow("set, %s", qPrintable(kind)) << kind << QStringList{"set", "--file", "%F", "options.ncpus=5"} << special;
        }
        const QString large = " is larger than 64 MB";
        QTest::newRow("check, too large") << "too large" << QStringList{"check", "--file", "%F"} << large;
        QTest::newRow("set, too large") << "too large" << QStringList{"set", "--file", "%F", "options.ncpus=5"} << large;
    }
    // Runs the built program in a process of its own, because the failure to be caught is one that
    // does not come back. In-process, a read that blocks would hang the whole test; here the time
    // limit turns it into a failed row.
    void specialFilesAreRefusedAtOnce()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, command);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath("cc_config.xml");
        const QByteArray name = QFile::encodeName(path);
        // Opening a FIFO for reading waits until someone opens it for writing, and nobody does
        // here. The command therefore has to look at the kind of file before it opens it in the
        // usual way.
        if (kind == "FIFO")
            QVERIFY(mkfifo(name.constData(), 0600) == 0);
        else if (kind == "link to /dev/zero")
            QVERIFY(QFile::link("/dev/zero", path));
        else if (kind == "folder")
            QVERIFY(QDir().mkpath(path));
        else {
            // Sparse: no disk is spent on it.
            QFile file(path);
            // 65 MB is just past the bound of 64 MB named in the message. resize() sets the length
            // without writing data, so the row costs no time either.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(65 * 1024 * 1024));
        }
        for (QString& argument : command)
            argument.replace("%F", path);

        QProcess cli;
        cli.start(KESTROVA_CLI, command);
        QVERIFY2(cli.waitForFinished(30000), "kestrova-cli did not end");
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        QVERIFY2(cli.exitCode() == 2 && err.contains(path) && err.contains(reason), qPrintable(err));
        // Holds in both directions: the link must still be a link after set, which would otherwise
        // have put a regular file in its place, and the other kinds must not have become links.
        QVERIFY2(QFileInfo(path).isSymLink() == (kind == "link to /dev/zero"), "the link was replaced");
    }

    // Two set commands on one file at the same moment, each changing an
    // option of its own, a hundred times: the file keeps both edits every
    // time, as the save lock makes the second wait for the first.
    void concurrentSetsKeepBothEdits()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("cc_config.xml");
        QStringList lost;
        // Stops early after five lost edits, which are enough to show the fault, and keeps the
        // failure message short.
        for (int round = 1; round <= 100 && lost.size() < 5; ++round) {
            // Each round starts from the defaults and uses its own number as the value, so an edit
            // left over from an earlier round cannot pass for one made in this round.
            QVERIFY(WriteAll(path, kDefaults));
            const QString value = QString::number(round);
            // Both programs are started before either is waited for, so that they overlap. Had
            // they no lock, each could load the old file, and the one that saves last would drop
            // the other's edit.
            QProcess first, second;
            first.start(KESTROVA_CLI, {"set", "--file", path, "options.ncpus=" + value});
            second.start(KESTROVA_CLI, {"set", "--file", path, "options.max_file_xfers=" + value});
            for (QProcess* cli : {&first, &second}) {
                QVERIFY2(cli->waitForFinished(60000), "kestrova-cli did not end");
                QVERIFY2(cli->exitStatus() == QProcess::NormalExit && cli->exitCode() == 0,
                         cli->readAllStandardError().constData());
            }
            const QByteArray saved = ReadAll(path);
            if (!saved.contains("<ncpus>" + value.toUtf8() + "</ncpus>")
                || !saved.contains("<max_file_xfers>" + value.toUtf8() + "</max_file_xfers>"))
                lost << QStringLiteral("round %1:\n%2").arg(round).arg(QString::fromUtf8(saved));
        }
        QVERIFY2(lost.isEmpty(), qPrintable("an edit was lost in " + lost.join('\n')));
    }

    // kestrova-cli may hold a password from its first moment: the system
    // writes no core file of it and keeps other processes of its user out
    // of its memory. Seen from outside while it waits for a password on
    // stdin, run as an unprivileged user (nobody, when the test is root)
    // with a core size limit set: /proc shows a process that cannot be
    // dumped as root's (its files, not its folder), and its core size limit.
    void cliWritesNoCoreFile()
    {
        uid_t user = getuid();
        gid_t group = getgid();
        // As root the test could not tell anything from the owner of the /proc files, since a
        // process of root has root as the owner in any case. The program is therefore run as
        // another user.
        if (user == 0) {
            const passwd* nobody = getpwnam("nobody");
            if (!nobody)
                QSKIP("no unprivileged user to run kestrova-cli as");
            user = nobody->pw_uid;
            group = nobody->pw_gid;
        }
        QTemporaryDir dir;
        QProcess cli;
        // This function runs in the child process, after the fork and before the program starts,
        // so it must stay with plain system calls. The limit of 1 MB survives into the program,
        // and so a limit of 0 seen later is the program's own doing. The groups and the group ID
        // have to go before setuid(), which takes away the right to change them.
        cli.setChildProcessModifier([user, group] {
            const rlimit some{1 << 20, 1 << 20};
            if (setrlimit(RLIMIT_CORE, &some) != 0 || (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(user) != 0)))
                _exit(99);
        });
        cli.start(KESTROVA_CLI, {"set", "--file", dir.filePath("cc_config.xml"), "options.proxy_info.http_user_passwd=-"});
        QVERIFY2(cli.waitForStarted(), "kestrova-cli did not start");
        const QByteArray proc = "/proc/" + QByteArray::number(cli.processId());
        // Looks at a file inside the folder and not at the folder itself. If it cannot be read,
        // the answer is `user`, which is not root at this point, so a failed look counts as "not
        // yet" and is tried again instead of passing.
        const auto owner = [&] {
            struct stat info {};
            return stat((proc + "/status").constData(), &info) == 0 ? info.st_uid : user;
        };
        // The program needs a moment after its start before it has protected itself, so the test
        // asks repeatedly for up to ten seconds. stdin is still open, which keeps the program
        // waiting for the password meanwhile.
        QTRY_VERIFY2_WITH_TIMEOUT(owner() == 0, "the process can be dumped", 10000);
        QFile limits(QString::fromLatin1(proc + "/limits"));
        QVERIFY(limits.open(QIODevice::ReadOnly));
        // Takes the one line of the table that matters. If it is missing, value(0) gives an empty
        // string, and the comparison after it fails without an access out of range.
        const QString core = QString::fromLatin1(limits.readAll()).split('\n').filter("Max core file size").value(0);
        // The two zeros are the soft and the hard limit. With the hard limit at 0 as well, the
        // process cannot raise the soft one again without privileges. simplified() reduces the
        // column spacing to single spaces.
        QVERIFY2(core.simplified() == "Max core file size 0 0 bytes", qPrintable(core));
        // The findings above count only for a living process that waits for the password; one that
        // had already ended would not have been observed in that state.
        QVERIFY2(cli.state() == QProcess::Running, "kestrova-cli ended before it was looked at");
        // Closing stdin ends the wait for the password, so the program comes to its end on its
        // own. How it ends is not the subject here, so the status is not checked.
        cli.closeWriteChannel();
        QVERIFY(cli.waitForFinished(30000));
    }

    // What the pages cannot show as the client reads it is said on stderr
    // by the commands that load the file, with their status unchanged, and
    // is a harmful finding of the check of the text a save writes.
    void whatASaveCannotKeep_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("stream");   // where the line goes
        QTest::addColumn<QString>("line");

        // The comma separates values in the list of programs, so a name that itself contains one
        // cannot stay as it is, and the pages turn "a,b.exe" into "a | b.exe". The note gives both
        // readings and the line of the element.
        const QString note = "note: line 2: options.exclusive_app: the client reads \"a,b.exe\" now; after a save it "
                             "reads \"a | b.exe\"";
        // The note comes with status 0 for show, get and set, even for get of a different option:
        // it is about the file and not about the option asked for. check --as-saved reports the
        // same thing as a finding on stdout, with status 1.
        QTest::newRow("show") << QStringList{"show", "--file", "%F"} << 0 << "err" << note;
        QTest::newRow("get") << QStringList{"get", "--file", "%F", "options.ncpus"} << 0 << "err" << note;
        QTest::newRow("set") << QStringList{"set", "--file", "%F", "options.ncpus=2"} << 0 << "err" << note;
        QTest::newRow("check --as-saved")
            << QStringList{"check", "--as-saved", "--client-version", "7.20.5", "--file", "%F"} << 1 << "out"
            << "line 2: options.exclusive_app: harmful: The editor cannot keep this as it is: the client reads "
               "\"a,b.exe\" from the file now and \"a | b.exe\" from the file a save writes. Check the value before "
               "saving.";
    }

    void whatASaveCannotKeep()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, stream);
        QFETCH(QString, line);

        QTemporaryDir dir;
        const QString path = dir.filePath("cc_config.xml");
        QVERIFY2(WriteAll(path, "<cc_config>\n<options><exclusive_app>a,b.exe</exclusive_app></options>\n</cc_config>\n"),
                 "cannot write the file");
        arguments.replaceInStrings("%F", path);
        const CliResult result = RunCli(arguments);
        QCOMPARE(result.status, status);
        const QString& text = stream == "err" ? result.err : result.out;
        // The text is split into lines and one of them has to be equal to the expected line. Other
        // output may stand around it, such as the file that show prints, but the line itself must
        // not be longer or shorter.
        QVERIFY2(text.split('\n').contains(line), qPrintable("no such line in:\n" + text));
    }

    // Any bytes as the file: the built program ends with status 0 or 2 and
    // says why on 2, whatever the command, and never crashes.
    void corpusThroughTheProgram_data()
    {
        QTest::addColumn<QString>("input");
        const QDir corpus(KESTROVA_CORPUS);
        const QStringList files = corpus.entryList(QDir::Files);
        // Without this a wrong path or an empty folder would produce no rows, and the test would
        // pass without having run the program on a single file.
        QVERIFY2(files.size() >= 8, "the corpus is missing");
        for (const QString& name : files)
            QTest::newRow(qPrintable(name)) << corpus.filePath(name);
    }

    void corpusThroughTheProgram()
    {
        QFETCH(QString, input);
        QTemporaryDir dir;
        const QString path = dir.filePath("cc_config.xml");
        const QByteArray bytes = ReadAll(input);
        // One command of each kind: show prints the file, get without a name lists every option,
        // and set changes two values, which also takes the input through a save.
        const QStringList commands[] = {{"show"}, {"get"}, {"set", "log_flags.task=1", "options.ncpus=3"}};
        for (const QStringList& command : commands) {
            // The input is written again before each command, because set may have saved the file,
            // and the comparison further down is with the original bytes.
            QVERIFY2(WriteAll(path, bytes), "cannot write the input");
            QProcess cli;
            cli.start(KESTROVA_CLI, command + QStringList{"--file", path});
            QVERIFY2(cli.waitForFinished(30000), "the program did not finish");
            const QString err = cli.readAllStandardError();
            const QByteArray out = cli.readAllStandardOutput();
            const QString what = command.first() + ": " + err;
            // A crash is told from an ordinary exit first, since the exit code of a process that
            // was ended by a signal says nothing.
            QVERIFY2(cli.exitStatus() == QProcess::NormalExit, qPrintable(what));
            QVERIFY2(cli.exitCode() == 0 || cli.exitCode() == 2, qPrintable(what));
            if (cli.exitCode() == 2) {
                // On status 2 the reason has to be on stderr and stdout has to be empty, so that
                // no part of an answer is printed before the failure. The file must also still
                // hold the input, even after set.
                QVERIFY2(!err.isEmpty() && out.isEmpty(), qPrintable(what));
                QVERIFY2(ReadAll(path) == bytes, "a refused file was written");
            } else {
                // Each of the three commands prints something when it succeeds, set included,
                // which says whether the file was saved. Silence with status 0 would hide that
                // nothing was done.
                QVERIFY2(!out.isEmpty(), qPrintable(what));
            }
        }
    }
};

// Provides main() with a QCoreApplication, so the tests run without a display. The .moc file is
// included after it because a class with Q_OBJECT that is declared in a .cpp file needs its
// generated code in the same file.
QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
