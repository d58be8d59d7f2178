#include "secretstore.h"

namespace kestrova {

QString SecretKey(const RpcEndpoint& host)
{
    RpcEndpoint key = host;
    key.host = key.host.toLower();
    return key.ToString();
}

} // namespace kestrova
