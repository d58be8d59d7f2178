#pragma once

// A real client's data folder attached to a project of its own before the
// client starts: client_state.xml naming a project on a loopback URL (no
// server answers there) with two applications, cpu_app and gpu_app, the
// second with a version of the GPU plan class "cuda"; the account file
// without which the client drops the project; and the project's folder.
// Run and network modes are "never": the client starts no task and
// opens no connection.

#include "appconfig/projects.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace kestrova::test {

inline const QString kTestProjectUrl = QStringLiteral("http://127.0.0.1:1/test_project/");
inline const QString kTestProjectName = QStringLiteral("Kestrova Test Project");

inline const QByteArray kTestProjectState = R"(<client_state>
<user_run_request>3</user_run_request>
<user_gpu_request>3</user_gpu_request>
<user_network_request>3</user_network_request>
<project><master_url>http://127.0.0.1:1/test_project/</master_url><project_name>Kestrova Test Project</project_name>
<dont_request_more_work/></project>
<app><name>cpu_app</name></app>
<app><name>gpu_app</name></app>
<app_version><app_name>cpu_app</app_name><version_num>100</version_num><platform>x86_64-pc-linux-gnu</platform></app_version>
<app_version><app_name>gpu_app</app_name><version_num>100</version_num><platform>x86_64-pc-linux-gnu</platform>
<plan_class>cuda</plan_class><coproc><type>NVIDIA</type><count>1</count></coproc></app_version>
</client_state>
)";

// The project's folder in `dataFolder`.
inline QString TestProjectFolder(const QString& dataFolder)
{
    return dataFolder + QStringLiteral("/projects/") + ProjectFolderName(kTestProjectUrl);
}

// Writes the state, the account and the project's folder into
// `dataFolder`; false when one of them could not be written.
inline bool AttachTestProject(const QString& dataFolder)
{
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    return write(dataFolder + QStringLiteral("/client_state.xml"), kTestProjectState)
        && write(dataFolder + QStringLiteral("/account_") + ProjectFolderName(kTestProjectUrl) + QStringLiteral(".xml"),
                 "<account>\n<master_url>" + kTestProjectUrl.toUtf8()
                     + "</master_url>\n<authenticator>0123456789abcdef</authenticator>\n</account>\n")
        && QDir().mkpath(TestProjectFolder(dataFolder));
}

} // namespace kestrova::test
