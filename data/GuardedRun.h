#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The runs that rewrite whole tables (the regenerations, the year-end closing) are done with
// every other workstation out of the program, and are whole or not at all.
//
// Every running program holds a shared lock on the presence file of its program folder
// (beside CONFIG.LCK) from its start to its end. A guarded run takes it exclusive for its
// whole length, so it starts only when no other workstation has the program open, and none
// can start meanwhile. Before its first change it copies every file it will write into the
// folder RIPRISTINO of the data folder and then leaves a marker there: a failure (a write
// error, a full disk) puts the copies back and says so; a run stopped half-way (the process
// killed, the machine off) is put back by the next start before any table opens.
//
//     data::GuardedRun guard(QStringLiteral("Rigenerazione Registri Accise"));
//     if (!guard) return;                                      // told: others are in
//     if (!guard.protect({QStringLiteral("MOVIME"), ...})) return;   // told: nothing changed
//     guard.run([&] { ... return true; });                     // put back and told on failure
namespace data {

inline const QString kPresenceFile = QStringLiteral("PRESENZA.LCK");
inline const QString kRestoreFolder = QStringLiteral("RIPRISTINO");
inline const QString kOthersInText =
    QStringLiteral("Uscire dal programma su tutte le altre postazioni e riprovare.");

// At start, before any table opens: puts back what a guarded run stopped half-way left (the
// user is told), then holds the presence file shared until the process ends. false when a
// stopped run's copies are there but another workstation is in (the user was told to have
// everyone leave; the program must not go on).
bool startPresence();
// Lets the presence file go (tests; the end of the process does it too).
void endPresence();

class GuardedRun {
  public:
    // Takes the presence file exclusive; when another workstation has the program open the
    // user is told kOthersInText under the title and the run must not go on.
    explicit GuardedRun(const QString& title);
    // A run protected and not finished (an exception went through) is put back.
    ~GuardedRun();
    GuardedRun(const GuardedRun&) = delete;
    GuardedRun& operator=(const GuardedRun&) = delete;
    explicit operator bool() const { return held_; }

    // Closes every table and copies the files the run will write: the table files (DBF, FPT,
    // CDX) of `tables` and the other files named, all in the data folder; then leaves the
    // marker. A file that is not there is removed again when the run is put back, and so is
    // each of `folders` (sub-folders of the data folder the run makes, none of them there
    // yet). false when a copy could not be made (the user was told; nothing changed).
    bool protect(const QStringList& tables, const QStringList& files = {},
                 const QStringList& folders = {});
    // Runs the work: on a failure (an exception) every table is closed, the copies are put
    // back and the user is told; the answer is then false. Otherwise the work's answer (false
    // for a run that stopped by its own choice, whose changes stand).
    bool run(const std::function<bool()>& work);

  private:
    void finish();
    bool putBack();
    QString title_;
    bool held_ = false;
    bool protected_ = false;
};

// Puts back the copies of a run stopped half-way in the data folder, when its marker is there;
// true when there was one. Runs with every table closed.
bool putBackStoppedRun();

}  // namespace data
