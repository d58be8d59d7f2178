#include "wincredstore.h"

#include <QTimer>

#include <windows.h>
#include <wincred.h>

#include <memory>

namespace kestrova {

const QString CWinCredSecretStore::kDefaultPrefix = QStringLiteral("Kestrova BOINC GUI RPC");

namespace {

// Read in Probe: a name no host has, so nothing is ever found.
const QString kProbeKey = QStringLiteral("kestrova-probe");

std::wstring Wide(const QString& text)
{
    return text.toStdWString();
}

// The system's words for `code`, without the line end it appends.
QString SystemMessage(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    QString text = length ? QString::fromWCharArray(buffer, int(length)).trimmed() : QString();
    LocalFree(buffer);
    if (text.isEmpty())
        text = QStringLiteral("error %1").arg(code);
    return text;
}

SecretResult Failure(const QString& what, DWORD code)
{
    // Without a logon session (a service account, some remote sessions)
    // there is no Credential Manager to keep anything in.
    const SecretStatus status = code == ERROR_NO_SUCH_LOGON_SESSION ? SecretStatus::Unavailable : SecretStatus::Failed;
    return {status, {}, QStringLiteral("The Credential Manager could not %1: %2").arg(what, SystemMessage(code))};
}

// The interface answers later, from the event loop, and never once
// `context` is gone.
void Answer(QObject* context, SecretCallback done, SecretResult result)
{
    QTimer::singleShot(0, context, [done = std::move(done), result = std::move(result)] { done(result); });
}

SecretResult ReadTarget(const std::wstring& target)
{
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
        const DWORD code = GetLastError();
        if (code == ERROR_NOT_FOUND)
            return {SecretStatus::NotFound, {}, QStringLiteral("No password is kept for this host.")};
        return Failure(QStringLiteral("read the password"), code);
    }
    // The blob is the password in UTF-16, as Store writes it; an odd last
    // byte (a credential some other program wrote) is not part of it.
    const auto* chars = reinterpret_cast<const char16_t*>(credential->CredentialBlob);
    QString secret = QString::fromUtf16(chars, qsizetype(credential->CredentialBlobSize / sizeof(char16_t)));
    SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
    CredFree(credential);
    return {SecretStatus::Ok, std::move(secret), {}};
}

} // namespace

CWinCredSecretStore::CWinCredSecretStore(QString prefix) : m_prefix(std::move(prefix)) {}

QString CWinCredSecretStore::TargetName(const RpcEndpoint& host) const
{
    return m_prefix + QLatin1Char('/') + SecretKey(host);
}

void CWinCredSecretStore::Probe(QObject* context, SecretCallback done)
{
    SecretResult result = ReadTarget(Wide(m_prefix + QLatin1Char('/') + kProbeKey));
    // Found or not, the store answered.
    if (result.status == SecretStatus::NotFound || result.status == SecretStatus::Ok)
        result = {SecretStatus::Ok, {}, {}};
    else
        result.status = SecretStatus::Unavailable;
    Answer(context, std::move(done), std::move(result));
}

void CWinCredSecretStore::Store(const RpcEndpoint& host, const QString& password, QObject* context,
                                SecretCallback done)
{
    const qsizetype bytes = password.size() * qsizetype(sizeof(char16_t));
    if (bytes > CRED_MAX_CREDENTIAL_BLOB_SIZE) {
        Answer(context, std::move(done),
               {SecretStatus::Failed, {},
                QStringLiteral("The Credential Manager keeps passwords of at most %1 characters.")
                    .arg(CRED_MAX_CREDENTIAL_BLOB_SIZE / sizeof(char16_t))});
        return;
    }
    std::wstring target = Wide(TargetName(host));
    std::wstring user = Wide(SecretKey(host));
    std::wstring comment = L"Password of a BOINC client's GUI RPC";
    std::u16string blob(reinterpret_cast<const char16_t*>(password.utf16()), size_t(password.size()));
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.Comment = comment.data();
    credential.UserName = user.data();
    credential.CredentialBlobSize = DWORD(bytes);
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    const bool written = CredWriteW(&credential, 0);
    const DWORD code = GetLastError();
    SecureZeroMemory(blob.data(), blob.size() * sizeof(char16_t));
    Answer(context, std::move(done),
           written ? SecretResult{SecretStatus::Ok, {}, {}} : Failure(QStringLiteral("keep the password"), code));
}

void CWinCredSecretStore::Read(const RpcEndpoint& host, QObject* context, SecretCallback done)
{
    Answer(context, std::move(done), ReadTarget(Wide(TargetName(host))));
}

void CWinCredSecretStore::Remove(const RpcEndpoint& host, QObject* context, SecretCallback done)
{
    SecretResult result{SecretStatus::Ok, {}, {}};
    if (!CredDeleteW(Wide(TargetName(host)).c_str(), CRED_TYPE_GENERIC, 0)) {
        const DWORD code = GetLastError();
        if (code != ERROR_NOT_FOUND)
            result = Failure(QStringLiteral("forget the password"), code);
    }
    Answer(context, std::move(done), std::move(result));
}

} // namespace kestrova
