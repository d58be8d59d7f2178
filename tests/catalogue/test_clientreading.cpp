// What the client holds after reading a whole file, and the comparison of
// two readings that tells a load what a save changes.
#include "catalogue/clientreading.h"

#include <QTest>

using namespace kestrova;

namespace {

std::string ValueOf(const std::vector<ReadOption>& reading, std::string_view element)
{
    for (const ReadOption& option : reading) {
        if (option.element == element)
            return option.value;
    }
    return "<not an option>";
}

QByteArray File(const char* options, const char* logFlags = "")
{
    return QByteArray("<cc_config>\n<log_flags>") + logFlags + "</log_flags>\n<options>\n" + options
         + "\n</options>\n</cc_config>\n";
}

// Bytes of a literal, NULs and all.
template <std::size_t N>
QByteArray Bytes(const char (&text)[N])
{
    return QByteArray(text, qsizetype(N - 1));
}

} // namespace

class TestClientReading : public QObject
{
    Q_OBJECT

private slots:
    void readsAsTheClient_data();
    void readsAsTheClient();
    void compares();
    void describes();
};

void TestClientReading::readsAsTheClient_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("value");

    QTest::newRow("hex flag") << File("", "<checkpoint_debug>0x1</checkpoint_debug>")
                              << "log_flags.checkpoint_debug" << "1";
    QTest::newRow("octal flag") << File("", "<http_debug>010</http_debug>") << "log_flags.http_debug" << "1";
    QTest::newRow("flag two") << File("<exit_after_finish>2</exit_after_finish>") << "options.exit_after_finish"
                              << "1";
    QTest::newRow("self-closing flag") << File("<no_gpus/>") << "options.no_gpus" << "1";
    QTest::newRow("flag refused keeps the value")
        << File("<no_gpus>1</no_gpus><no_gpus>yes</no_gpus>") << "options.no_gpus" << "1";
    QTest::newRow("default-on flag") << File("") << "log_flags.task" << "1";
    QTest::newRow("octal integer") << File("<ncpus>010</ncpus>") << "options.ncpus" << "8";
    QTest::newRow("hex integer") << File("<max_file_xfers>0x10</max_file_xfers>") << "options.max_file_xfers"
                                 << "16";
    QTest::newRow("integer with a comma: default")
        << File("<max_event_log_lines>1,000</max_event_log_lines>") << "options.max_event_log_lines" << "2000";
    QTest::newRow("empty integer is 0") << File("<max_file_xfers></max_file_xfers>") << "options.max_file_xfers"
                                        << "0";
    QTest::newRow("last integer wins") << File("<ncpus>2</ncpus><ncpus>3</ncpus>") << "options.ncpus" << "3";
    QTest::newRow("exponent") << File("<start_delay>1e2</start_delay>") << "options.start_delay" << "100";
    QTest::newRow("half-life at or below 0")
        << File("<rec_half_life_days>-1</rec_half_life_days>") << "options.rec_half_life_days" << "10";
    QTest::newRow("device list") << File("<ignore_ati_dev>0x3</ignore_ati_dev><ignore_ati_dev>1</ignore_ati_dev>")
                                 << "options.ignore_ati_dev" << "3\n1";
    QTest::newRow("cuda is nvidia") << File("<ignore_cuda_dev>1</ignore_cuda_dev>") << "options.ignore_nvidia_dev"
                                    << "1";
    QTest::newRow("program name with a comma")
        << File("<exclusive_app>a,b.exe</exclusive_app>") << "options.exclusive_app" << "a,b.exe";
    QTest::newRow("the client is never exclusive")
        << File("<exclusive_app>boincmgr</exclusive_app><exclusive_app>vlc</exclusive_app>")
        << "options.exclusive_app" << "vlc";
    QTest::newRow("force_auth made small") << File("<force_auth>NTLM</force_auth>") << "options.force_auth"
                                           << "ntlm";
    QTest::newRow("lists cleared by a later options section")
        << QByteArray("<cc_config><options><exclusive_app>a</exclusive_app><ncpus>2</ncpus></options>"
                      "<options><exclusive_app>b</exclusive_app></options></cc_config>")
        << "options.exclusive_app" << "b";
    QTest::newRow("scalars kept across options sections")
        << QByteArray("<cc_config><options><ncpus>2</ncpus></options><options></options></cc_config>")
        << "options.ncpus" << "2";
    QTest::newRow("log_flags section starts from the defaults")
        << QByteArray("<cc_config><log_flags><task>0</task><http_debug>1</http_debug></log_flags>"
                      "<log_flags><cpu_sched>1</cpu_sched></log_flags></cc_config>")
        << "log_flags.http_debug" << "0";
    QTest::newRow("last proxy_info")
        << QByteArray("<cc_config><options><proxy_info><http_server_name>a</http_server_name></proxy_info>"
                      "<proxy_info><socks_server_name>b</socks_server_name></proxy_info></options></cc_config>")
        << "options.proxy_info.http_server_name" << "";
    QTest::newRow("server name forces the switch")
        << File("<proxy_info><use_http_proxy>0</use_http_proxy><http_server_name>p</http_server_name></proxy_info>")
        << "options.proxy_info.use_http_proxy" << "1";
    QTest::newRow("exclusion, negative device")
        << File("<exclude_gpu><url>HTTPS://Einstein.org/a</url><device_num>-5</device_num></exclude_gpu>")
        << "options.exclude_gpu" << "url=https://einstein.org/a/ device_num=-5 type= app=";
    QTest::newRow("exclusion URL made canonical")
        << File("<exclude_gpu><url>HTTPS://Ex.ORG//a///B</url></exclude_gpu>") << "options.exclude_gpu"
        << "url=https://ex.org/a/B/ device_num=-1 type= app=";
    QTest::newRow("host's last letter kept when the slash is added")
        << File("<exclude_gpu><url>ftp://EX</url></exclude_gpu>") << "options.exclude_gpu"
        << "url=http://eX/ device_num=-1 type= app=";
    QTest::newRow("exclusion without url dropped")
        << File("<exclude_gpu><device_num>1</device_num></exclude_gpu>") << "options.exclude_gpu" << "";
    QTest::newRow("exclusion device 64 dropped")
        << File("<exclude_gpu><url>a</url><device_num>64</device_num></exclude_gpu>") << "options.exclude_gpu" << "";
    QTest::newRow("second coproc of a type dropped")
        << File("<coproc><type>asic</type><count>2</count></coproc><coproc><type>asic</type><count>3</count></coproc>")
        << "options.coproc" << "type=asic count=2 req_secs=0 req_instances=0 peak_flops=0 device_nums=0 1 non_gpu=0";
    // What the client's reader put in a structure's buffer of 256 bytes
    // before it gave up on the value stays there.
    QTest::newRow("coproc type longer than its buffer: what fits")
        << File(QByteArray("<coproc><type>" + QByteArray(300, 'a') + "</type><count>2</count></coproc>").constData())
        << "options.coproc"
        << QString("type=" + QString(255, u'a') + " count=2 req_secs=0 req_instances=0 peak_flops=0 device_nums=0 1 non_gpu=0");
    QTest::newRow("coproc type without its end tag")
        << File("<coproc><type>asic<count>2</count><req_secs>3</req_secs></coproc>") << "options.coproc"
        << "type=asic count=0 req_secs=3 req_instances=0 peak_flops=0 device_nums= non_gpu=0";
    // OpenCL properties are read tag by tag up to their end tag, not
    // skipped as a whole: a wrong end tag inside ends nothing.
    QTest::newRow("wrong end tag among the OpenCL properties")
        << File("<coproc><type>asic</type><coproc_opencl><global_mem_size>1</global_mem_sizX></coproc_opencl>"
                "<count>2</count></coproc>")
        << "options.coproc" << "type=asic count=2 req_secs=0 req_instances=0 peak_flops=0 device_nums=0 1 non_gpu=0";
    QTest::newRow("byte-order mark: defaults")
        << QByteArray("\xEF\xBB\xBF<cc_config><options><ncpus>2</ncpus></options></cc_config>") << "options.ncpus"
        << "-1";
    QTest::newRow("empty flag pair swallows what follows")
        << File("<no_gpus></no_gpus><ncpus>2</ncpus><no_gpus>1</no_gpus><max_file_xfers>3</max_file_xfers>")
        << "options.ncpus" << "-1";
    // The client reads its file with fgetc: a NUL byte ends the loop that
    // reads it, once, and the reading goes on behind it one level up.
    QTest::newRow("NUL among the options ends the section")
        << Bytes("<cc_config><options><max_file_xfers>5</max_file_xfers> \0 <ncpus>4</ncpus></options></cc_config>")
        << "options.ncpus" << "-1";
    QTest::newRow("NUL in a coproc ends the coproc only")
        << Bytes("<cc_config><options><coproc><count>1</count> \0<ncpus>4</ncpus></options></cc_config>")
        << "options.ncpus" << "4";
    QTest::newRow("NUL in a coproc, then one among the options")
        << Bytes("<cc_config><options><coproc><count>1</count> \0\0<ncpus>4</ncpus></options></cc_config>")
        << "options.ncpus" << "-1";
}

void TestClientReading::readsAsTheClient()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, element);
    QFETCH(QString, value);
    const std::vector<ReadOption> reading = ReadAsClient(std::string_view(text.constData(), std::size_t(text.size())));
    const std::string read = ValueOf(reading, element.toStdString());
    QVERIFY2(read == value.toStdString(), qPrintable(QStringLiteral("%1 read as \"%2\", expected \"%3\"")
                                                         .arg(element, QString::fromStdString(read), value)));
}

void TestClientReading::compares()
{
    const std::string before = "<cc_config>\n<options>\n<ncpus>010</ncpus>\n<max_file_xfers>3</max_file_xfers>\n"
                               "</options>\n</cc_config>\n";
    const std::string after = "<cc_config><options><ncpus>10</ncpus><max_file_xfers>0x3</max_file_xfers>"
                              "</options></cc_config>";
    const std::vector<ReadingChange> changes = CompareReadings(before, after);
    QCOMPARE(changes.size(), std::size_t(1));
    QCOMPARE(changes[0].element, std::string("options.ncpus"));
    QCOMPARE(changes[0].line, 3);
    QCOMPARE(changes[0].before, std::string("8"));
    QCOMPARE(changes[0].after, std::string("10"));
    QVERIFY2(CompareReadings(before, before).empty(), "a text reads as itself");

    // One empty entry of a list is an entry: the client keeps an empty name.
    const std::vector<ReadingChange> empty = CompareReadings("<cc_config><options>\n<alt_platform/></options></cc_config>",
                                                             "<cc_config><options/></cc_config>");
    QVERIFY2(empty.size() == 1 && empty[0].element == "options.alt_platform"
                 && DescribeChange(empty[0]) == QStringLiteral("line 2: options.alt_platform: the client reads one empty "
                                                               "name now; after a save it reads nothing"),
             qPrintable(empty.empty() ? QStringLiteral("no change") : DescribeChange(empty[0])));
}

void TestClientReading::describes()
{
    QCOMPARE(DescribeChange({"options.ncpus", 3, "8", "10"}),
             QStringLiteral("line 3: options.ncpus: the client reads \"8\" now; after a save it reads \"10\""));
    QCOMPARE(DescribeChange({"options.exclusive_app", 0, "", "a\nb.exe"}),
             QStringLiteral("options.exclusive_app: the client reads nothing now; after a save it reads \"a | b.exe\""));
    // One value with a line break in it is no list of two.
    QCOMPARE(DescribeChange({"options.proxy_info.http_user_name", 2, "a\nb", "a"}),
             QStringLiteral("line 2: options.proxy_info.http_user_name: the client reads \"a\\nb\" now; after a save "
                            "it reads \"a\""));
}

QTEST_APPLESS_MAIN(TestClientReading)
#include "test_clientreading.moc"
