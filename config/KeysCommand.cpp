#include "config/KeysCommand.h"

#include <QDir>
#include <QFileInfo>

#include "config/Keys.h"
#include "runtime/Failure.h"
#include "runtime/Globals.h"

namespace config {

namespace {

const QString kUsage = QStringLiteral(
    "Uso: quilmar-chiavi chiave [--sostituisci] [CARTELLA]\n"
    "     quilmar-chiavi codice [CARTELLA]\n"
    "     quilmar-chiavi rigenera [CARTELLA]   (codice delle rigenerazioni, 6 caratteri)\n"
    "     quilmar-chiavi chiusura [CARTELLA]   (codice della chiusura gestione, 6 caratteri)\n"
    "CARTELLA è la cartella del programma (quella corrente se manca); la chiave o il codice\n"
    "si leggono dallo standard input.\n");

// Stands in for the program folder while the command runs.
class ProgramFolder {
  public:
    explicit ProgramFolder(const QString& folder) : old_(rt::PRG_DIR) {
        rt::PRG_DIR = QDir(folder.isEmpty() ? QDir::currentPath() : folder).absolutePath();
    }
    ~ProgramFolder() { rt::PRG_DIR = old_; }

  private:
    QString old_;
};

QString readSecret(QTextStream& in, QTextStream& out, const QString& prompt) {
    out << prompt;
    out.flush();
    QString line = in.readLine();
    out << "\n";
    return line;
}

int setKey(bool replace, QTextStream& in, QTextStream& out, QTextStream& err) {
    if (cipherKeySet() && !replace) {
        err << "La chiave è già impostata in " << keysPath()
            << ". Con --sostituisci la si cambia, ma le password cifrate con la chiave attuale "
               "non saranno più leggibili.\n";
        return 1;
    }
    QString key = readSecret(in, out, QStringLiteral("Chiave (12 caratteri): "));
    if (!setCipherKey(key)) {
        err << "La chiave deve avere 12 caratteri senza spazi.\n";
        return 1;
    }
    out << "Chiave registrata in " << keysPath() << ".\n";
    return 0;
}

int setCode(QTextStream& in, QTextStream& out, QTextStream& err) {
    QString code = readSecret(in, out, QStringLiteral("Codice di accesso: "));
    if (!setAccessCode(code)) {
        err << "Il codice di accesso non può essere vuoto.\n";
        return 1;
    }
    out << "Codice di accesso registrato in " << keysPath() << ".\n";
    return 0;
}

int setRun(RunCode which, QTextStream& in, QTextStream& out, QTextStream& err) {
    const QString code = readSecret(in, out, QStringLiteral("Codice (6 caratteri): "));
    if (!setRunCode(which, code)) {
        err << "Il codice deve avere 6 caratteri senza spazi.\n";
        return 1;
    }
    out << "Codice registrato in " << keysPath() << ".\n";
    return 0;
}

}  // namespace

int keysCommand(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err) {
    QStringList rest = args;
    bool replace = rest.removeAll(QStringLiteral("--sostituisci")) > 0;
    const QString what = rest.value(0);
    const bool run = what == "rigenera" || what == "chiusura";
    if (rest.size() > 2 || (what != "chiave" && what != "codice" && !run) ||
        (replace && what != "chiave")) {
        err << kUsage;
        return 2;
    }
    const QString folder = rest.value(1);
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        err << "La cartella " << folder << " non esiste.\n";
        return 1;
    }
    ProgramFolder programFolder(folder);
    try {
        if (run)
            return setRun(what == "rigenera" ? RunCode::Regeneration : RunCode::Closing, in, out,
                          err);
        return what == "chiave" ? setKey(replace, in, out, err) : setCode(in, out, err);
    } catch (const rt::Failure& f) {
        err << f.info().description << "\n";
        return 1;
    }
}

}  // namespace config
