#pragma once
#include <QFile>
#include <QString>
#include <string>
#include <string_view>

// Where the telematic files live and how they are written. Every file is written whole under a
// temporary name beside its final one and renamed over it only once all its bytes are on disk,
// so a failed or stopped write never leaves a half file under a name the signing program or
// the agency would take, and an earlier file of that name stays as it was.
namespace excise {

// The register and correction files' folder, and the IE818 files' one.
inline const QString kTrackFolder = QStringLiteral("TRACK");
inline const QString kTrack818Folder = QStringLiteral("TRACK818");

// The sub-folder of parent named name, in whatever case it exists there (folders copied from a
// Windows workstation may spell it otherwise); parent/name when there is none.
QString findFolder(const QString& parent, const QString& name);

// The folder name under the program folder (PRG_DIR, the current folder when that is not set),
// with a trailing separator. A folder copied from another system may spell the name in other
// cases: the existing folder is used then.
QString trackFolder(const QString& name);
// The same, created when missing; empty when it cannot be created.
QString makeTrackFolder(const QString& name);

// The text with every TAB, CR and LF written as a blank: inside a field they would split the
// record where the agency reads the next field or record.
QString singleLine(QString text);

// Writes bytes as the whole file at path, replacing an earlier file only when every byte was
// written. Empty on success, otherwise the reason (Italian, naming the file); the earlier file
// and the folder are then as they were.
QString writeTrackFile(const QString& path, const std::string& bytes);

// A telematic file written in pieces under a temporary name beside its final one ("final name"
// + "." + six letters, which no listing of the track folders takes for a file of theirs), read
// back there, and renamed over the final name only when it is accepted. Until commit() an
// earlier file of the final name stays as it was; a file not committed is removed when the
// object goes. Every method that can fail gives the reason (Italian, naming the file), empty on
// success; after a failure nothing more is written.
class PendingTrackFile {
  public:
    explicit PendingTrackFile(QString finalPath);
    ~PendingTrackFile();
    PendingTrackFile(const PendingTrackFile&) = delete;
    PendingTrackFile& operator=(const PendingTrackFile&) = delete;

    QString open();
    // Kept in a buffer of 64 KiB and written when it is full, so memory does not grow with the
    // file.
    QString write(std::string_view bytes);
    // Writes what is buffered, puts the file on disk and closes it: it can then be read back.
    QString finish();
    // Replaces the final name with the finished file in one step.
    QString commit();
    // Removes the temporary file; the final name is not touched.
    void discard();

    const QString& finalPath() const { return final_; }
    const QString& temporaryPath() const { return temporary_; }

  private:
    QString reason(const QString& error) const;
    QString flush();

    QString final_;
    QString temporary_;
    QFile file_;
    std::string buffer_;
    QString failed_;
    bool committed_ = false;
};

}  // namespace excise
