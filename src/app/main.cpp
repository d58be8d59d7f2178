#include "app/kestrovaapp.h"
#include "platform/processguard.h"

int main(int argc, char* argv[])
{
    // Before any password is read or typed.
    kestrova::DisableCoreDumps();
    kestrova::CKestrovaApp app(argc, argv);
    return app.Run();
}
