// The yardstick of kestrova-cli show: TinyXML alone reading a file and
// printing it with the same indent, as a whole process.
#include <tinyxml.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    TiXmlDocument document;
    if (!document.LoadFile(argv[1]))
        return 1;
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    document.Accept(&printer);
    std::fwrite(printer.CStr(), 1, printer.Size(), stdout);
    return 0;
}
