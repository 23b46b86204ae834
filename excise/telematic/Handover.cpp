#include "excise/telematic/Handover.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <filesystem>
#include <system_error>

#include "config/Settings.h"
#include "excise/telematic/TrackFiles.h"
#include "runtime/Frame.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"

namespace excise {

namespace {

// The agency's hosts: its telematic service in the test and in the real environment, and its
// public web site.
const QString kTestHost = QStringLiteral("telematicoprova.agenziadogane.it");
const QString kRealHost = QStringLiteral("telematico.agenziadogane.it");
const QString kPublicSite = QStringLiteral("https://www.adm.gov.it/");
const QString kUploadPage =
    QStringLiteral("/TelematicoInvioFileWEB/GestireInvioFileServlet?UC=1&SC=1&ST=1");

ProgramStarter& installedStarter() {
    static ProgramStarter starter;
    return starter;
}

bool startDetached(const QString& program, const QStringList& arguments, const QString& folder) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(folder);
    return process.startDetached();
}

std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Moves src over dst; false, with src where it was, when it cannot.
bool moveFile(const QString& src, const QString& dst) {
    std::error_code ec;
    std::filesystem::rename(fsPath(src), fsPath(dst), ec);
    if (!ec) return true;
    // Another file system: copy, and delete the original only once the copy is whole.
    if (!std::filesystem::copy_file(fsPath(src), fsPath(dst),
                                    std::filesystem::copy_options::overwrite_existing, ec)) {
        return false;
    }
    return QFile::remove(src);
}

// Every file of folder into folder/fatto/, under its own name and replacing an earlier one of
// that name there; a file that cannot be moved stays.
void moveEarlierFiles(const QString& folder) {
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    if (files.isEmpty()) return;
    const QString done = findFolder(folder, kDoneFolder);
    if (!QDir().mkpath(done)) return;
    for (const QFileInfo& file : files)
        moveFile(file.absoluteFilePath(), QDir(done).filePath(file.fileName()));
}

// A copy of src as dst, replacing it; a partial copy is removed, so the signing program never
// finds half a file.
bool copyOver(const QString& src, const QString& dst) {
    std::error_code ec;
    if (std::filesystem::copy_file(fsPath(src), fsPath(dst),
                                   std::filesystem::copy_options::overwrite_existing, ec)) {
        return true;
    }
    QFile::remove(dst);
    return false;
}

void handOver(const QString& file, const QString& signingFolder) {
    moveEarlierFiles(findFolder(signingFolder, kToSignFolder));
    moveEarlierFiles(findFolder(signingFolder, kSignedFolder));
    const QString toSign = findFolder(signingFolder, kToSignFolder);
    const QString target = QDir(toSign).filePath(QFileInfo(file).fileName());
    if (!QDir().mkpath(toSign) || !copyOver(file, target)) {
        rt::ui().alert(QStringLiteral("Impossibile copiare il tracciato ") +
                       QDir::toNativeSeparators(file) + QStringLiteral("\nnella cartella ") +
                       QDir::toNativeSeparators(toSign) + QStringLiteral(" !"));
    }
    for (const char* name : {"ACTION.LOG", "OUT.TXT"})
        QFile::remove(config::findFile(signingFolder, QString::fromLatin1(name)));
}

const QString kWhereSigningIsSet = QStringLiteral(
    "Il programma si indica in Utility → Configurazione,\npagina \"Invio "
    "Telematico\", campo \"Programma Firma e Verifica\".");

void openPage(const QString& address) {
    if (!rt::frame().openDocument(address))
        rt::ui().alert(QStringLiteral("Nessun programma disponibile per aprire l'indirizzo ") +
                       address + QStringLiteral(" !"));
}

}  // namespace

void setProgramStarter(ProgramStarter starter) {
    installedStarter() = std::move(starter);
}

bool OPEN_FIRMA(const QString& path) {
    const QString program = rt::alltrim(
        config::setting(QStringLiteral("C_FIVER"), QString(50, QLatin1Char(' '))).text());
    const QFileInfo info(program);
    if (program.isEmpty() || !info.isFile() || !info.isExecutable()) {
        // The message says where the path is set: the user can mend it without a manual.
        QString text = QStringLiteral("Impossibile trovare il programma Firma e Verifica !\n\n");
        if (!program.isEmpty()) text += program + QStringLiteral("\n\n");
        rt::ui().alert(text + kWhereSigningIsSet);
        return true;
    }
    // The absolute path: a bare name would be looked for along PATH, which is not the program
    // the user chose.
    const QString signingFolder = info.absolutePath();
    if (!path.isEmpty()) handOver(path, signingFolder);
    const ProgramStarter& starter = installedStarter();
    const bool started = starter ? starter(info.absoluteFilePath(), {}, signingFolder)
                                 : startDetached(info.absoluteFilePath(), {}, signingFolder);
    if (!started)
        rt::ui().alert(QStringLiteral("Impossibile avviare il programma Firma e Verifica !\n\n") +
                       program);
    return true;
}

QString ediAddress(int environment) {
    if (environment == 1) return QStringLiteral("https://") + kTestHost + kUploadPage;
    if (environment == 2) return QStringLiteral("https://") + kRealHost + kUploadPage;
    return kPublicSite;
}

QString emcsAddress(int environment) {
    if (environment == 1) return QStringLiteral("https://") + kTestHost + QLatin1Char('/');
    if (environment == 2) return QStringLiteral("https://") + kRealHost + QLatin1Char('/');
    return kPublicSite;
}

void OPEN_EDI(int environment) {
    openPage(ediAddress(environment));
}

void OPEN_EMCS(int environment) {
    openPage(emcsAddress(environment));
}

}  // namespace excise
