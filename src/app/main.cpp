#include "app/kestrovaapp.h"

int main(int argc, char* argv[])
{
    kestrova::CKestrovaApp app(argc, argv);
    return app.Run();
}
